#include "EmuCtlCommands.h"

#include "EmuAspiControl.h"
#include "ScenarioText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One line of the help: the verbs it covers, how they are called, and what
// they do (further lines after '\n'). A usage error shows its verb's line.
struct VerbUsage {
    // One row can cover several verbs, as "unplug plug" does; FindVerb matches whole words of this
    // list.
    const char* verbs;  // space-separated
    const char* synopsis;
    const char* what;
};
// Help lists the rows in this order; a verb RunEmuCommand accepts but this table lacks would get
// "unknown command" whenever its arguments are wrong.
const VerbUsage kVerbs[] = {
    {"show", "show", "the scenario, one \"name: value\" a line"},
    {"log", "log [count]", "the command log (the last count entries)"},
    {"clear-log", "clear-log", "empties the command log"},
    {"reset", "reset", "a scanner fresh from the factory, present"},
    {"unplug plug", "unplug | plug",
     "takes the scanner off the bus, brings it back: switched\noff and on, it starts the main firmware of its flash"},
    {"model", "model <TX-K480II|TX-K480|K-480>", "the USB ids and listing name it comes back under"},
    {"usb-ids", "usb-ids <vendor> <product>", "USB ids (hex) of its arrival announcements"},
    {"local-name", "local-name <name | ->", "its name in the device list (-: the current model's)"},
    {"identity", "identity <vendor> <product> <revision>", "what INQUIRY answers"},
    {"devices", "devices none|scanner", "the device list: empty, or the one emulated scanner"},
    {"add-device", "add-device <internal-name> <local-name> [create-fails]",
     "lists one more device (the first replaces the\nscanner); create-fails: listed, but not openable"},
    {"listings", "listings", "how many device lists every process asked for"},
    {"interface-type-fails", "interface-type-fails [on|off]",
     "the driver cannot tell its interface type (without\non or off: whether it is set)"},
    {"lock-fails", "lock-fails [on|off]",
     "locking the scanner fails at once, as while another\nprogram holds it (without on or off: whether set)"},
    {"aspi-bus", "aspi-bus <support> <adapter>:<target> <missing> async|sync",
     "the ASPI library's bus: its support answer (hex, the\nlow byte counts the adapters), where the scanner\n"
     "answers, the adapters gone (hex, bit n: adapter n),\nand whether requests complete on another thread"},
    {"silent", "silent on|off", "the scanner on a removable drive takes commands and\nnever answers them"},
    {"fault", "fault <target> <key>/<asc>/<ascq> [count <n>] [after <n>]",
     "the next n commands of the target fail with this\nsense (hex), after n such commands have run;\n"
     "targets: any, 28 (an operation code), vendor:55,\nvendor:80:00AE, read:8C:01, write:8C:00"},
    {"leave", "leave <target> after <n>",
     "the scanner leaves the bus, as when unplugged,\nright after the n-th command of the target ran"},
    {"clear-faults", "clear-faults", "drops every planned fault and leaving"},
    {"feeder", "feeder <sheets>", "sheets waiting in the feeder"},
    {"sheets", "sheets <kind>[/<length>] ...",
     "the feeder's first sheets: document, pattern,\nchart, regist-chart (length in 1/1200 inch)"},
    {"feed", "feed <documents> [card]", "documents pass: the counters move on"},
    {"ad", "ad <reading> ...", "A/D readings (32 hex digits each), one per read"},
    {"sequence", "sequence <item> <value> ...",
     "values (hex) reads of sensorStatus, analogData or\nmotorSpeed answer in turn, the last one staying"},
    {"hold", "hold on|off", "a restarting scanner stays off the bus until off"},
    {"restart-time", "restart-time <ms>", "how long a restart keeps it off the bus"},
    {"key", "key <event bits>", "a button press (hex) for the next key-buffer read"},
    {"key-held", "key-held on|off", "a button held down"},
    {"help", "help", "this list"},
};

const char kUsageHead[] = "usage: emuctl <command> [arguments]";
const size_t kWhatColumn = 36;

bool Covers(const VerbUsage& v, const std::string& verb)
{
    // Padding both sides with spaces makes the search match whole words only: "plug" finds " plug
    // " in " unplug plug ", while "fault" does not match inside "clear-faults".
    const std::string list = std::string(" ") + v.verbs + " ";
    return !verb.empty() && list.find(" " + verb + " ") != std::string::npos;
}

const VerbUsage* FindVerb(const std::string& verb)
{
    // The first covering row wins; each verb appears in only one row.
    for (const VerbUsage& v : kVerbs) {
        if (Covers(v, verb))
            return &v;
    }
    return nullptr;
}

std::string HelpText()
{
    std::string text = std::string(kUsageHead) + "\n";
    for (const VerbUsage& v : kVerbs) {
        // Two spaces indent the synopsis, so "  show" is six characters and 30 spaces follow it; "
        // aspi-bus <support> ..." is longer than 36 characters, so its description starts on the
        // next line.
        std::string line = std::string("  ") + v.synopsis;
        // A synopsis too long for its column puts what it does below it.
        line += line.size() < kWhatColumn ? std::string(kWhatColumn - line.size(), ' ')
                                          : "\n" + std::string(kWhatColumn, ' ');
        // Each '\n' in the description continues it on a new line indented to the same column.
        for (const char* p = v.what; *p; ++p)
            line += *p == '\n' ? "\n" + std::string(kWhatColumn, ' ') : std::string(1, *p);
        text += line + "\n";
    }
    return text;
}


bool ParseNumber(const std::string& text, int base, unsigned long max, unsigned long* value)
{
    // Signs are refused outright because strtoul would accept a leading minus and negate the
    // value.
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    char* end = nullptr;
    // With base 16, strtoul also takes a "0x" prefix, so "0x1F" and "1F" both give 31.
    const unsigned long v = strtoul(text.c_str(), &end, base);
    // Trailing characters, such as the "x" of "12x", make the whole text invalid; *value is
    // written only on success.
    if (*end != '\0' || v > max)
        return false;
    *value = v;
    return true;
}

bool ParseOnOff(const std::string& text, BOOL* on)
{
    // Only the exact lowercase words count.
    if (text == "on" || text == "off") {
        *on = text == "on";
        return true;
    }
    return false;
}

bool ParseHexBytes(const std::string& text, std::vector<BYTE>& bytes)
{
    // Needs whole pairs of digits: "0A1B" gives 0A 1B, while "" or "0A1" is refused; bytes are
    // appended to whatever the vector already holds.
    if (text.empty() || text.size() % 2)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        unsigned long b = 0;
        if (!ParseNumber(text.substr(i, 2), 16, 0xFF, &b))
            return false;
        bytes.push_back((BYTE)b);
    }
    return true;
}

// "02/04/00"
bool ParseSense(const std::string& text, BYTE* key, BYTE* asc, BYTE* ascq)
{
    // a and b are the two slash positions; with no first slash, b stays npos too. "02/04/00" gives
    // a = 2 and b = 5, so key 02, asc 04 and ascq 00; the key takes one hex digit at most.
    const size_t a = text.find('/'), b = a == std::string::npos ? a : text.find('/', a + 1);
    unsigned long k = 0, c = 0, q = 0;
    if (b == std::string::npos || !ParseNumber(text.substr(0, a), 16, 0xF, &k) ||
        !ParseNumber(text.substr(a + 1, b - a - 1), 16, 0xFF, &c) || !ParseNumber(text.substr(b + 1), 16, 0xFF, &q))
        return false;
    *key = (BYTE)k;
    *asc = (BYTE)c;
    *ascq = (BYTE)q;
    return true;
}

std::string SenseText(BYTE key, BYTE asc, BYTE ascq)
{
    char text[16];
    // Two hex digits each, in the form ParseSense reads back.
    snprintf(text, sizeof text, "%02X/%02X/%02X", key, asc, ascq);
    return text;
}

std::string UsbIdsText(WORD vendorId, WORD productId)
{
    char text[16];
    snprintf(text, sizeof text, "%04X %04X", vendorId, productId);
    return text;
}

std::string Hex(const BYTE* p, size_t n)
{
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        // Only the first byte goes without a leading space: {0x01, 0xAB} prints "01 AB".
        snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
        s += b;
    }
    return s;
}

std::string LogLine(DWORD index, const EmuLogEntry& e)
{
    static const char* const kinds[] = {"?", "escape", "create", "release", "lock", "unlock"};
    char line[256];
    // Kinds beyond the table print as "?".
    const char* kind = e.kind < 6 ? kinds[e.kind] : "?";
    // Escape code 1 entries carry a CDB, shown as at most 16 bytes along with the data length and
    // either "good" or the sense; every other entry shows its code, value and result.
    if (e.kind == EMU_LOG_ESCAPE && e.escapeCode == 1) {
        char verdict[32];
        if (e.good)
            snprintf(verdict, sizeof verdict, "good");
        else
            snprintf(verdict, sizeof verdict, "sense %02X/%02X/%02X", e.senseKey, e.asc, e.ascq);
        snprintf(line, sizeof line, "%lu %s cdb %s data %lu %s thread %lu\n", (unsigned long)index, kind,
                 Hex(e.cdb, e.cdbLength < 16 ? e.cdbLength : 16).c_str(), (unsigned long)e.dataLength, verdict,
                 (unsigned long)e.threadId);
    } else {
        snprintf(line, sizeof line, "%lu %s code %lu value %lu result 0x%08lX thread %lu\n", (unsigned long)index,
                 kind, (unsigned long)e.escapeCode, (unsigned long)e.value, (unsigned long)e.result,
                 (unsigned long)e.threadId);
    }
    return line;
}

std::wstring Wide(const std::string& text)
{
    // With length -1 the count includes the terminating null: "abc" gives n = 4, and the resize
    // drops that null; a failed conversion leaves n at 0 and an empty result.
    const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out((size_t)(n > 0 ? n : 1), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &out[0], n);
    out.resize(out.size() - 1);
    return out;
}

// The error, then the usage line of the verb it concerns only: the whole
// list is `emuctl help`.
int Usage(std::string& err, const std::string& verb, const std::string& what)
{
    // An unknown or empty verb gets the general usage line, which points to help.
    const VerbUsage* v = FindVerb(verb);
    err += "emuctl: " + what + "\n";
    err += v ? std::string("usage: emuctl ") + v->synopsis + "\n"
             : std::string(kUsageHead) + " (emuctl help lists every command)\n";
    // 2 is the exit code main passes on for a usage error.
    return 2;
}

// What a command that changes the scenario did, in one line.
int Done(std::string& out, const std::string& what)
{
    out += what + "\n";
    return 0;
}

}  // namespace

int RunEmuCommand(CEmuControl& emu, const std::vector<std::string>& args, std::string& out, std::string& err)
{
    if (args.empty())
        return Usage(err, "", "no command");
    const std::string& cmd = args[0];
    // n counts the arguments after the verb, and arg(1) is the first of them.
    const size_t n = args.size() - 1;
    auto arg = [&](size_t i) -> const std::string& { return args[i]; };
    // Usage errors name the verb, as in "fault: unknown target x", followed by that verb's
    // synopsis.
    auto usage = [&](const std::string& what) { return Usage(err, cmd, cmd + ": " + what); };
    auto done = [&](const std::string& what) { return Done(out, what); };
    // Scratch numbers shared by the commands below.
    unsigned long a = 0, b = 0;
    BOOL on = FALSE;

    // Each verb is tried with the argument counts it allows; a known verb with any other count
    // falls through to "wrong arguments" at the end.
    if (cmd == "help" && n == 0) {
        out += HelpText();
        return 0;
    }
    if (cmd == "show" && n == 0) {
        if (!emu.DescribeScenario)
            return err += "emuctl: this stand-in cannot describe its scenario\n", 1;
        // The first call, made with no buffer, gives the size including the terminating null,
        // which the resize below removes.
        std::string text(emu.DescribeScenario(nullptr, 0), '\0');
        emu.DescribeScenario(&text[0], (DWORD)text.size());
        text.resize(text.size() - 1);
        out += text;
        return 0;
    }
    if (cmd == "log" && n <= 1) {
        const DWORD count = emu.GetLogCount();
        DWORD first = 0;
        if (n == 1) {
            if (!ParseNumber(arg(1), 10, 0xFFFFFFFFul, &a))
                return usage("a count of entries");
            // Prints the last a entries: with count 10 and a 3, that is entries 7 to 9; an a at or
            // past the log's length prints all of it.
            first = a < count ? count - (DWORD)a : 0;
        }
        for (DWORD i = first; i < count; ++i) {
            EmuLogEntry e;
            // An entry GetLogEntry refuses is skipped, and the printed index stays the log's own.
            if (emu.GetLogEntry(i, &e))
                out += LogLine(i, e);
        }
        return 0;
    }
    if (cmd == "clear-log" && n == 0)
        return emu.ClearLog(), done("log cleared");
    if (cmd == "reset" && n == 0)
        return emu.Reset(), done("reset: a scanner fresh from the factory, plugged in");
    if ((cmd == "unplug" || cmd == "plug") && n == 0)
        return emu.SetPresent(cmd == "plug"), done(cmd == "plug" ? "plugged in" : "unplugged");
    if (cmd == "model" && n == 1) {
        const txemu::ModelIdentity* m = txemu::FindModel(arg(1));
        if (!m)
            return usage("TX-K480II, TX-K480 or K-480");
        // Both functions are checked before either is called, so the ids and the name change
        // together.
        if (!emu.SetUsbIds || !emu.SetLocalName)
            return err += "emuctl: this stand-in has no shared bus identity\n", 1;
        emu.SetUsbIds(m->vendorId, m->productId);
        emu.SetLocalName(m->localName);
        return done("model " + arg(1) + ": USB ids " + UsbIdsText(m->vendorId, m->productId) + ", listed as " +
                    (m->localName ? "\"" + std::string(m->localName) + "\"" : std::string("the stand-in's own name")));
    }
    if (cmd == "usb-ids" && n == 2) {
        if (!ParseNumber(arg(1), 16, 0xFFFF, &a) || !ParseNumber(arg(2), 16, 0xFFFF, &b))
            return usage("two hex numbers of up to four digits");
        if (!emu.SetUsbIds)
            return err += "emuctl: this stand-in has no shared bus identity\n", 1;
        emu.SetUsbIds((WORD)a, (WORD)b);
        return done("USB ids " + UsbIdsText((WORD)a, (WORD)b));
    }
    if (cmd == "local-name" && n == 1) {
        if (!emu.SetLocalName)
            return err += "emuctl: this stand-in has no shared bus identity\n", 1;
        // "-" passes null, meaning the current model's name; a false return means the name was too
        // long.
        if (!emu.SetLocalName(arg(1) == "-" ? nullptr : arg(1).c_str()))
            return err += "emuctl: local-name: too long\n", 1;
        return done(arg(1) == "-" ? std::string("listed under the current model's name")
                                  : "listed as \"" + arg(1) + "\"");
    }
    if (cmd == "identity" && n == 3) {
        if (!emu.SetIdentity(arg(1).c_str(), arg(2).c_str(), arg(3).c_str()))
            return err += "emuctl: identity: a field longer than INQUIRY holds (8, 16, 4)\n", 1;
        return done("INQUIRY answers " + arg(1) + " " + arg(2) + " " + arg(3));
    }
    if (cmd == "devices" && n == 1 && (arg(1) == "none" || arg(1) == "scanner")) {
        if (arg(1) == "none")
            emu.ClearDevices();
        else
            emu.ListScanner();
        return done(arg(1) == "none" ? "device list emptied" : "device list: the scanner");
    }
    if (cmd == "add-device" && (n == 2 || (n == 3 && arg(3) == "create-fails"))) {
        // Names go through the ANSI code page to wide strings; create-fails becomes
        // EMU_DEVICE_CREATE_FAILS.
        if (!emu.AddDevice(Wide(arg(1)).c_str(), Wide(arg(2)).c_str(), n == 3 ? EMU_DEVICE_CREATE_FAILS : 0))
            return err += "emuctl: add-device: a name missing or too long, or the list full\n", 1;
        return done("device listed: " + arg(1) + " \"" + arg(2) + "\"" + (n == 3 ? ", refuses to open" : ""));
    }
    if (cmd == "listings" && n == 0) {
        out += std::to_string((unsigned long)emu.GetListingCount()) + "\n";
        return 0;
    }
    // ParseOnOff runs only when there is one argument; a word other than on or off falls through
    // to a usage error.
    if ((cmd == "interface-type-fails" || cmd == "lock-fails") && n <= 1 && (n == 0 || ParseOnOff(arg(1), &on))) {
        const bool lock = cmd == "lock-fails";
        // With on or off, the command picks the matching setter and reports the setting; with no
        // argument, it reads both bus faults and prints the one asked for.
        if (n == 1)
            return (lock ? emu.SetLockFails : emu.SetInterfaceTypeFails)(on), done(cmd + " " + arg(1));
        if (!emu.GetBusFaults)
            return err += "emuctl: this stand-in cannot tell its bus faults\n", 1;
        BOOL interfaceTypeFails = FALSE, lockFails = FALSE;
        emu.GetBusFaults(&interfaceTypeFails, &lockFails);
        out += (lock ? lockFails : interfaceTypeFails) ? "on\n" : "off\n";
        return 0;
    }
    if (cmd == "aspi-bus" && n == 4) {
        // "2:5" splits at the colon into adapter 2 and target 5, both decimal; support and missing
        // are hex.
        const size_t colon = arg(2).find(':');
        unsigned long support = 0, adapter = 0, target = 0, missing = 0;
        if (!ParseNumber(arg(1), 16, 0xFFFF, &support) || colon == std::string::npos ||
            !ParseNumber(arg(2).substr(0, colon), 10, 255, &adapter) ||
            !ParseNumber(arg(2).substr(colon + 1), 10, 255, &target) || !ParseNumber(arg(3), 16, 0xFFFFFFFFul, &missing) ||
            (arg(4) != "async" && arg(4) != "sync"))
            return usage("<support> <adapter>:<target> <missing> async|sync, as 0104 2:5 0 async");
        static CEmuAspiControl aspi;
        if (!aspi.Load(false))
            return err += "emuctl: no emulated ASPI library (WNASPI32.dll stand-in) in this prefix's system folder\n", 1;
        aspi.SetSupportInfo((DWORD)support);
        aspi.SetLocation((int)adapter, (int)target);
        aspi.SetMissingAdapters((DWORD)missing);
        aspi.SetAsync(arg(4) == "async");
        return done("ASPI bus: support " + arg(1) + ", scanner at " + arg(2) + ", adapters gone " + arg(3) + ", " +
                    (arg(4) == "async" ? "requests complete on another thread" : "requests complete at once"));
    }
    if (cmd == "silent" && n == 1 && ParseOnOff(arg(1), &on)) {
        if (!emu.SetSilent)
            return err += "emuctl: this stand-in cannot silence the scanner\n", 1;
        return emu.SetSilent(on), done("silent " + arg(1));
    }
    if (cmd == "fault" && n >= 2) {
        int target = 0;
        BYTE key = 0, asc = 0, ascq = 0;
        if (!txemu::ParseFaultTarget(arg(1), &target))
            return usage("unknown target " + arg(1));
        if (!ParseSense(arg(2), &key, &asc, &ascq))
            return usage("a sense key/asc/ascq in hex, as 02/04/00");
        unsigned long count = 1, skip = 0;
        // Options come in pairs from the third argument on: "count 2 after 3" sets count 2 and
        // skip 3, and a repeated option keeps its last value. The defaults are count 1 and after
        // 0.
        for (size_t i = 3; i < args.size(); i += 2) {
            unsigned long* v = arg(i) == "count" ? &count : arg(i) == "after" ? &skip : nullptr;
            if (!v || i + 1 >= args.size() || !ParseNumber(arg(i + 1), 10, 0xFFFFFFFFul, v))
                return usage("count <n> or after <n>");
        }
        // A fault that would fail no command is refused.
        if (count == 0)
            return usage("a count of at least 1");
        emu.InjectSenseAfter(target, (DWORD)skip, key, asc, ascq, (DWORD)count);
        std::string what = "fault planned: " + txemu::FaultTargetText(target) + " " + SenseText(key, asc, ascq);
        // The report leaves out the defaults.
        if (count != 1)
            what += " count " + std::to_string(count);
        if (skip)
            what += " after " + std::to_string(skip);
        return done(what);
    }
    if (cmd == "leave" && n >= 1) {
        int target = 0;
        if (!txemu::ParseFaultTarget(arg(1), &target))
            return usage("unknown target " + arg(1));
        // The form must be exactly "after <n>" with n of 1 or more; the target is checked first,
        // so an unknown target is named before a wrong form.
        if (n != 3 || arg(2) != "after" || !ParseNumber(arg(3), 10, 0xFFFFFFFFul, &a) || a == 0)
            return usage("after <n>, n at least 1");
        emu.LeaveAfter(target, (DWORD)a);
        return done("leaving planned: after " + std::to_string(a) + " " + txemu::FaultTargetText(target));
    }
    if (cmd == "clear-faults" && n == 0)
        return emu.ClearFaults(), done("every planned fault and leaving dropped");
    if (cmd == "feeder" && n == 1) {
        if (!ParseNumber(arg(1), 10, 100000, &a))
            return usage("a number of sheets");
        emu.SetFeederSheets((DWORD)a);
        return done("feeder: " + std::to_string(a) + (a == 1 ? " sheet" : " sheets"));
    }
    if (cmd == "sheets" && n >= 1) {
        std::vector<EmuSheet> sheets;
        std::string names;
        for (size_t i = 1; i < args.size(); ++i) {
            const std::string& s = arg(i);
            // Each argument is a kind with an optional /length; without a slash, substr takes the
            // whole text and the length stays 0, so "chart/14000" gives a chart 14000 long.
            const size_t slash = s.find('/');
            uint8_t kind = 0;
            unsigned long length = 0;
            if (!txemu::ParseSheetKind(s.substr(0, slash), &kind) ||
                (slash != std::string::npos && !ParseNumber(s.substr(slash + 1), 10, 1000000, &length)))
                return usage("unknown sheet " + s);
            sheets.push_back({kind, (DWORD)length});
            names += " " + s;
        }
        if (!emu.SetSheets(sheets.data(), (DWORD)sheets.size()))
            return err += "emuctl: sheets: refused\n", 1;
        return done("first sheets in the feeder:" + names);
    }
    if (cmd == "feed" && (n == 1 || (n == 2 && arg(2) == "card"))) {
        if (!ParseNumber(arg(1), 10, 1000000, &a))
            return usage("a number of documents");
        emu.FeedDocuments((DWORD)a, n == 2);
        return done("fed " + std::to_string(a) + (a == 1 ? " document" : " documents") + (n == 2 ? " with a card" : ""));
    }
    if (cmd == "ad" && n >= 1) {
        std::vector<BYTE> all;
        for (size_t i = 1; i < args.size(); ++i) {
            std::vector<BYTE> reading;
            // Each reading must be exactly 16 bytes; the readings are packed end to end and
            // counted as all.size() / 16.
            if (!ParseHexBytes(arg(i), reading) || reading.size() != 16)
                return usage("readings of 32 hex digits");
            all.insert(all.end(), reading.begin(), reading.end());
        }
        if (!emu.SetAdSequence(all.data(), (DWORD)(all.size() / 16)))
            return err += "emuctl: ad: refused\n", 1;
        return done("A/D readings planned: " + std::to_string(n));
    }
    if (cmd == "sequence" && n >= 2) {
        std::vector<BYTE> all;
        size_t size = 0;
        for (size_t i = 2; i < args.size(); ++i) {
            std::vector<BYTE> value;
            if (!ParseHexBytes(arg(i), value) || (size && value.size() != size))
                return usage("values of one size, in hex");
            size = value.size();
            all.insert(all.end(), value.begin(), value.end());
        }
        if (!emu.SetVendorSequence(arg(1).c_str(), all.data(), (DWORD)size, (DWORD)(args.size() - 2)))
            return err += "emuctl: sequence: unknown item or wrong size\n", 1;
        return done(arg(1) + " answers " + std::to_string(n - 1) + (n == 2 ? " value" : " values in turn"));
    }
    if (cmd == "hold" && n == 1 && ParseOnOff(arg(1), &on))
        return emu.HoldAway(on), done(on ? "a restarting scanner stays off the bus" : "hold off");
    if (cmd == "restart-time" && n == 1) {
        // Capped at 3600000 ms, one hour.
        if (!ParseNumber(arg(1), 10, 3600000, &a))
            return usage("milliseconds");
        emu.SetRestartTime((DWORD)a);
        return done("a restart keeps the scanner off the bus for " + std::to_string(a) + " ms");
    }
    if (cmd == "key" && n == 1) {
        // One byte of event bits.
        if (!ParseNumber(arg(1), 16, 0xFF, &a))
            return usage("event bits in hex");
        emu.QueueKeyEvent((BYTE)a);
        return done("button press " + arg(1) + " queued");
    }
    if (cmd == "key-held" && n == 1 && ParseOnOff(arg(1), &on))
        return emu.SetKeyHeld(on), done(on ? "a button held down" : "no button held");
    // A known verb that reaches here had wrong arguments, as with "show extra"; anything else is
    // an unknown command.
    if (!FindVerb(cmd))
        return Usage(err, "", "unknown command: " + cmd);
    return usage("wrong arguments");
}
