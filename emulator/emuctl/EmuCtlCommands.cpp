#include "EmuCtlCommands.h"

#include "EmuAspiControl.h"
#include "ScenarioText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char kUsageHead[] = "usage: emuctl <command> [arguments]";
const size_t kWhatColumn = 36;

// A handler's answer when the arguments fit none of its forms: the verb's
// usage line under "wrong arguments".
const int kWrongArguments = -1;

struct Command;
typedef int (*VerbHandler)(Command& c);

// One line of the help: the verbs it covers, how they are called, what they
// do (further lines after '\n'), and the handler that runs them.
struct Verb {
    const char* verbs;  // space-separated
    const char* synopsis;
    const char* what;
    VerbHandler run;
};

const Verb* FindVerb(const std::string& verb);
std::string HelpText();

bool ParseNumber(const std::string& text, int base, unsigned long max, unsigned long* value)
{
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    char* end = nullptr;
    const unsigned long v = strtoul(text.c_str(), &end, base);
    if (*end != '\0' || v > max)
        return false;
    *value = v;
    return true;
}

bool ParseOnOff(const std::string& text, BOOL* on)
{
    if (text == "on" || text == "off") {
        *on = text == "on";
        return true;
    }
    return false;
}

bool ParseHexBytes(const std::string& text, std::vector<BYTE>& bytes)
{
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
        snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
        s += b;
    }
    return s;
}

std::string LogLine(DWORD index, const EmuLogEntry& e)
{
    static const char* const kinds[] = {"?", "escape", "create", "release", "lock", "unlock"};
    char line[256];
    const char* kind = e.kind < 6 ? kinds[e.kind] : "?";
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
    const Verb* v = FindVerb(verb);
    err += "emuctl: " + what + "\n";
    err += v ? std::string("usage: emuctl ") + v->synopsis + "\n"
             : std::string(kUsageHead) + " (emuctl help lists every command)\n";
    return 2;
}

// One command line as its handler sees it.
struct Command {
    CEmuControl& emu;
    const std::vector<std::string>& args;
    std::string& out;
    std::string& err;
    const std::string& cmd;
    size_t n;  // arguments after the verb

    const std::string& arg(size_t i) const { return args[i]; }
    int usage(const std::string& what) { return Usage(err, cmd, cmd + ": " + what); }
    // What a command that changes the scenario did, in one line.
    int done(const std::string& what)
    {
        out += what + "\n";
        return 0;
    }
    int refused(const std::string& why)
    {
        err += "emuctl: " + why + "\n";
        return 1;
    }
};

int VerbHelp(Command& c)
{
    if (c.n != 0)
        return kWrongArguments;
    c.out += HelpText();
    return 0;
}

int VerbShow(Command& c)
{
    if (c.n != 0)
        return kWrongArguments;
    std::string text(c.emu.DescribeScenario(nullptr, 0), '\0');
    c.emu.DescribeScenario(&text[0], (DWORD)text.size());
    text.resize(text.size() - 1);
    c.out += text;
    return 0;
}

int VerbLog(Command& c)
{
    if (c.n > 1)
        return kWrongArguments;
    const DWORD count = c.emu.GetLogCount();
    DWORD first = 0;
    if (c.n == 1) {
        unsigned long a = 0;
        if (!ParseNumber(c.arg(1), 10, 0xFFFFFFFFul, &a))
            return c.usage("a count of entries");
        first = a < count ? count - (DWORD)a : 0;
    }
    for (DWORD i = first; i < count; ++i) {
        EmuLogEntry e;
        if (c.emu.GetLogEntry(i, &e))
            c.out += LogLine(i, e);
    }
    return 0;
}

int VerbClearLog(Command& c)
{
    if (c.n != 0)
        return kWrongArguments;
    c.emu.ClearLog();
    return c.done("log cleared");
}

int VerbReset(Command& c)
{
    if (c.n != 0)
        return kWrongArguments;
    c.emu.Reset();
    return c.done("reset: a scanner fresh from the factory, plugged in");
}

int VerbPlug(Command& c)
{
    if (c.n != 0)
        return kWrongArguments;
    c.emu.SetPresent(c.cmd == "plug");
    return c.done(c.cmd == "plug" ? "plugged in" : "unplugged");
}

int VerbModel(Command& c)
{
    if (c.n != 1)
        return kWrongArguments;
    const txemu::ModelIdentity* m = txemu::FindModel(c.arg(1));
    if (!m)
        return c.usage("TX-K480II, TX-K480 or K-480");
    c.emu.SetUsbIds(m->vendorId, m->productId);
    c.emu.SetLocalName(m->localName);
    return c.done("model " + c.arg(1) + ": USB ids " + UsbIdsText(m->vendorId, m->productId) + ", listed as " +
                  (m->localName ? "\"" + std::string(m->localName) + "\"" : std::string("the stand-in's own name")));
}

int VerbUsbIds(Command& c)
{
    if (c.n != 2)
        return kWrongArguments;
    unsigned long a = 0, b = 0;
    if (!ParseNumber(c.arg(1), 16, 0xFFFF, &a) || !ParseNumber(c.arg(2), 16, 0xFFFF, &b))
        return c.usage("two hex numbers of up to four digits");
    c.emu.SetUsbIds((WORD)a, (WORD)b);
    return c.done("USB ids " + UsbIdsText((WORD)a, (WORD)b));
}

int VerbLocalName(Command& c)
{
    if (c.n != 1)
        return kWrongArguments;
    if (!c.emu.SetLocalName(c.arg(1) == "-" ? nullptr : c.arg(1).c_str()))
        return c.refused("local-name: too long");
    return c.done(c.arg(1) == "-" ? std::string("listed under the current model's name")
                                  : "listed as \"" + c.arg(1) + "\"");
}

int VerbIdentity(Command& c)
{
    if (c.n != 3)
        return kWrongArguments;
    if (!c.emu.SetIdentity(c.arg(1).c_str(), c.arg(2).c_str(), c.arg(3).c_str()))
        return c.refused("identity: a field longer than INQUIRY holds (8, 16, 4)");
    return c.done("INQUIRY answers " + c.arg(1) + " " + c.arg(2) + " " + c.arg(3));
}

int VerbDevices(Command& c)
{
    if (c.n != 1 || (c.arg(1) != "none" && c.arg(1) != "scanner"))
        return kWrongArguments;
    if (c.arg(1) == "none")
        c.emu.ClearDevices();
    else
        c.emu.ListScanner();
    return c.done(c.arg(1) == "none" ? "device list emptied" : "device list: the scanner");
}

int VerbAddDevice(Command& c)
{
    if (!(c.n == 2 || (c.n == 3 && c.arg(3) == "create-fails")))
        return kWrongArguments;
    if (!c.emu.AddDevice(Wide(c.arg(1)).c_str(), Wide(c.arg(2)).c_str(), c.n == 3 ? EMU_DEVICE_CREATE_FAILS : 0))
        return c.refused("add-device: a name missing or too long, or the list full");
    return c.done("device listed: " + c.arg(1) + " \"" + c.arg(2) + "\"" + (c.n == 3 ? ", refuses to open" : ""));
}

int VerbListings(Command& c)
{
    if (c.n != 0)
        return kWrongArguments;
    c.out += std::to_string((unsigned long)c.emu.GetListingCount()) + "\n";
    return 0;
}

// interface-type-fails and lock-fails: set, or without on or off tell.
int VerbBusFault(Command& c)
{
    BOOL on = FALSE;
    if (c.n > 1 || (c.n == 1 && !ParseOnOff(c.arg(1), &on)))
        return kWrongArguments;
    const bool lock = c.cmd == "lock-fails";
    if (c.n == 1) {
        (lock ? c.emu.SetLockFails : c.emu.SetInterfaceTypeFails)(on);
        return c.done(c.cmd + " " + c.arg(1));
    }
    BOOL interfaceTypeFails = FALSE, lockFails = FALSE;
    c.emu.GetBusFaults(&interfaceTypeFails, &lockFails);
    c.out += (lock ? lockFails : interfaceTypeFails) ? "on\n" : "off\n";
    return 0;
}

int VerbAspiBus(Command& c)
{
    if (c.n != 4)
        return kWrongArguments;
    const size_t colon = c.arg(2).find(':');
    unsigned long support = 0, adapter = 0, target = 0, missing = 0;
    if (!ParseNumber(c.arg(1), 16, 0xFFFF, &support) || colon == std::string::npos ||
        !ParseNumber(c.arg(2).substr(0, colon), 10, 255, &adapter) ||
        !ParseNumber(c.arg(2).substr(colon + 1), 10, 255, &target) ||
        !ParseNumber(c.arg(3), 16, 0xFFFFFFFFul, &missing) || (c.arg(4) != "async" && c.arg(4) != "sync"))
        return c.usage("<support> <adapter>:<target> <missing> async|sync, as 0104 2:5 0 async");
    static CEmuAspiControl aspi;
    if (!aspi.Load(false))
        return c.refused("no emulated ASPI library (WNASPI32.dll stand-in) in this prefix's system folder");
    aspi.SetSupportInfo((DWORD)support);
    aspi.SetLocation((int)adapter, (int)target);
    aspi.SetMissingAdapters((DWORD)missing);
    aspi.SetAsync(c.arg(4) == "async");
    return c.done("ASPI bus: support " + c.arg(1) + ", scanner at " + c.arg(2) + ", adapters gone " + c.arg(3) + ", " +
                  (c.arg(4) == "async" ? "requests complete on another thread" : "requests complete at once"));
}

int VerbSilent(Command& c)
{
    BOOL on = FALSE;
    if (c.n != 1 || !ParseOnOff(c.arg(1), &on))
        return kWrongArguments;
    c.emu.SetSilent(on);
    return c.done("silent " + c.arg(1));
}

int VerbFault(Command& c)
{
    if (c.n < 2)
        return kWrongArguments;
    int target = 0;
    BYTE key = 0, asc = 0, ascq = 0;
    if (!txemu::ParseFaultTarget(c.arg(1), &target))
        return c.usage("unknown target " + c.arg(1));
    if (!ParseSense(c.arg(2), &key, &asc, &ascq))
        return c.usage("a sense key/asc/ascq in hex, as 02/04/00");
    unsigned long count = 1, skip = 0;
    for (size_t i = 3; i < c.args.size(); i += 2) {
        unsigned long* v = c.arg(i) == "count" ? &count : c.arg(i) == "after" ? &skip : nullptr;
        if (!v || i + 1 >= c.args.size() || !ParseNumber(c.arg(i + 1), 10, 0xFFFFFFFFul, v))
            return c.usage("count <n> or after <n>");
    }
    if (count == 0)
        return c.usage("a count of at least 1");
    c.emu.InjectSenseAfter(target, (DWORD)skip, key, asc, ascq, (DWORD)count);
    std::string what = "fault planned: " + txemu::FaultTargetText(target) + " " + SenseText(key, asc, ascq);
    if (count != 1)
        what += " count " + std::to_string(count);
    if (skip)
        what += " after " + std::to_string(skip);
    return c.done(what);
}

int VerbLeave(Command& c)
{
    if (c.n < 1)
        return kWrongArguments;
    int target = 0;
    unsigned long a = 0;
    if (!txemu::ParseFaultTarget(c.arg(1), &target))
        return c.usage("unknown target " + c.arg(1));
    if (c.n != 3 || c.arg(2) != "after" || !ParseNumber(c.arg(3), 10, 0xFFFFFFFFul, &a) || a == 0)
        return c.usage("after <n>, n at least 1");
    c.emu.LeaveAfter(target, (DWORD)a);
    return c.done("leaving planned: after " + std::to_string(a) + " " + txemu::FaultTargetText(target));
}

int VerbClearFaults(Command& c)
{
    if (c.n != 0)
        return kWrongArguments;
    c.emu.ClearFaults();
    return c.done("every planned fault and leaving dropped");
}

int VerbFeeder(Command& c)
{
    if (c.n != 1)
        return kWrongArguments;
    unsigned long a = 0;
    if (!ParseNumber(c.arg(1), 10, 100000, &a))
        return c.usage("a number of sheets");
    c.emu.SetFeederSheets((DWORD)a);
    return c.done("feeder: " + std::to_string(a) + (a == 1 ? " sheet" : " sheets"));
}

int VerbSheets(Command& c)
{
    if (c.n < 1)
        return kWrongArguments;
    std::vector<EmuSheet> sheets;
    std::string names;
    for (size_t i = 1; i < c.args.size(); ++i) {
        const std::string& s = c.arg(i);
        const size_t slash = s.find('/');
        uint8_t kind = 0;
        unsigned long length = 0;
        if (!txemu::ParseSheetKind(s.substr(0, slash), &kind) ||
            (slash != std::string::npos && !ParseNumber(s.substr(slash + 1), 10, 1000000, &length)))
            return c.usage("unknown sheet " + s);
        sheets.push_back({kind, (DWORD)length});
        names += " " + s;
    }
    if (!c.emu.SetSheets(sheets.data(), (DWORD)sheets.size()))
        return c.refused("sheets: refused");
    return c.done("first sheets in the feeder:" + names);
}

int VerbFeed(Command& c)
{
    if (!(c.n == 1 || (c.n == 2 && c.arg(2) == "card")))
        return kWrongArguments;
    unsigned long a = 0;
    if (!ParseNumber(c.arg(1), 10, 1000000, &a))
        return c.usage("a number of documents");
    c.emu.FeedDocuments((DWORD)a, c.n == 2);
    return c.done("fed " + std::to_string(a) + (a == 1 ? " document" : " documents") +
                  (c.n == 2 ? " with a card" : ""));
}

int VerbAd(Command& c)
{
    if (c.n < 1)
        return kWrongArguments;
    std::vector<BYTE> all;
    for (size_t i = 1; i < c.args.size(); ++i) {
        std::vector<BYTE> reading;
        if (!ParseHexBytes(c.arg(i), reading) || reading.size() != 16)
            return c.usage("readings of 32 hex digits");
        all.insert(all.end(), reading.begin(), reading.end());
    }
    if (!c.emu.SetAdSequence(all.data(), (DWORD)(all.size() / 16)))
        return c.refused("ad: refused");
    return c.done("A/D readings planned: " + std::to_string(c.n));
}

int VerbSequence(Command& c)
{
    if (c.n < 2)
        return kWrongArguments;
    std::vector<BYTE> all;
    size_t size = 0;
    for (size_t i = 2; i < c.args.size(); ++i) {
        std::vector<BYTE> value;
        if (!ParseHexBytes(c.arg(i), value) || (size && value.size() != size))
            return c.usage("values of one size, in hex");
        size = value.size();
        all.insert(all.end(), value.begin(), value.end());
    }
    if (!c.emu.SetVendorSequence(c.arg(1).c_str(), all.data(), (DWORD)size, (DWORD)(c.args.size() - 2)))
        return c.refused("sequence: unknown item or wrong size");
    return c.done(c.arg(1) + " answers " + std::to_string(c.n - 1) + (c.n == 2 ? " value" : " values in turn"));
}

int VerbHold(Command& c)
{
    BOOL on = FALSE;
    if (c.n != 1 || !ParseOnOff(c.arg(1), &on))
        return kWrongArguments;
    c.emu.HoldAway(on);
    return c.done(on ? "a restarting scanner stays off the bus" : "hold off");
}

int VerbRestartTime(Command& c)
{
    if (c.n != 1)
        return kWrongArguments;
    unsigned long a = 0;
    if (!ParseNumber(c.arg(1), 10, 3600000, &a))
        return c.usage("milliseconds");
    c.emu.SetRestartTime((DWORD)a);
    return c.done("a restart keeps the scanner off the bus for " + std::to_string(a) + " ms");
}

int VerbKey(Command& c)
{
    if (c.n != 1)
        return kWrongArguments;
    unsigned long a = 0;
    if (!ParseNumber(c.arg(1), 16, 0xFF, &a))
        return c.usage("event bits in hex");
    c.emu.QueueKeyEvent((BYTE)a);
    return c.done("button press " + c.arg(1) + " queued");
}

int VerbKeyHeld(Command& c)
{
    BOOL on = FALSE;
    if (c.n != 1 || !ParseOnOff(c.arg(1), &on))
        return kWrongArguments;
    c.emu.SetKeyHeld(on);
    return c.done(on ? "a button held down" : "no button held");
}

// The verbs, in the order of the table of controls.
const Verb kVerbs[] = {
#define EMU_VERB(verbs, synopsis, what, Handler) {verbs, synopsis, what, &Verb##Handler},
#define EMU_CONTROL(Name, Result, Params, V) V
#define EMU_COMMAND(V) V
#include "EmuControlTable.h"
#undef EMU_CONTROL
#undef EMU_COMMAND
#undef EMU_VERB
};

bool Covers(const Verb& v, const std::string& verb)
{
    const std::string list = std::string(" ") + v.verbs + " ";
    return !verb.empty() && list.find(" " + verb + " ") != std::string::npos;
}

const Verb* FindVerb(const std::string& verb)
{
    for (const Verb& v : kVerbs) {
        if (Covers(v, verb))
            return &v;
    }
    return nullptr;
}

std::string HelpText()
{
    std::string text = std::string(kUsageHead) + "\n";
    for (const Verb& v : kVerbs) {
        std::string line = std::string("  ") + v.synopsis;
        // A synopsis too long for its column puts what it does below it.
        line += line.size() < kWhatColumn ? std::string(kWhatColumn - line.size(), ' ')
                                          : "\n" + std::string(kWhatColumn, ' ');
        for (const char* p = v.what; *p; ++p)
            line += *p == '\n' ? "\n" + std::string(kWhatColumn, ' ') : std::string(1, *p);
        text += line + "\n";
    }
    return text;
}

}  // namespace

int RunEmuCommand(CEmuControl& emu, const std::vector<std::string>& args, std::string& out, std::string& err)
{
    if (args.empty())
        return Usage(err, "", "no command");
    const std::string& cmd = args[0];
    const Verb* v = FindVerb(cmd);
    if (!v)
        return Usage(err, "", "unknown command: " + cmd);
    Command c{emu, args, out, err, cmd, args.size() - 1};
    const int rc = v->run(c);
    return rc == kWrongArguments ? c.usage("wrong arguments") : rc;
}

