/*
 * Turns the shared scanner state into readable "name: value" lines and converts fault targets,
 * model names and sheet kinds between text and their stored forms. DescribeScenario reads a
 * ScannerState and never changes it, building each line through Line with Hex and YesNo.
 * FaultTargetText and ParseFaultTarget are inverses for every target the parser accepts, packing
 * the vendor, vendor-parameter and page-transfer flags into one int as ScannerState.h lays out.
 * The model and sheet tables are searched in order, and the position of a sheet name in
 * kSheetNames is its kind value.
 */
#include "ScenarioText.h"

#include "DevicePages.h"
#include "UsbIds.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace txemu {

namespace {

// The index of each name is the sheet kind it stands for, so the order must not change.
const char* const kSheetNames[] = {"document", "pattern", "chart", "regist-chart"};

const ModelIdentity kModels[] = {
    {"TX-K480II", UsbIds::VendorTarvo, UsbIds::ProductTxK480II, nullptr},
    {"TX-K480", UsbIds::VendorTarvo, UsbIds::ProductTxK480, "TARVO TX-K480 USB"},
    {"K-480", UsbIds::VendorTarvo, UsbIds::ProductK480, "TARVO K-480 USB"},
};

// The value is zero-padded to at least `digits` digits, and a wider value prints in full, so
// Hex(0x5, 2) gives "05".
std::string Hex(unsigned value, int digits)
{
    char b[16];
    snprintf(b, sizeof b, "%0*X", digits, value);
    return b;
}

std::string YesNo(bool b)
{
    return b ? "yes" : "no";
}

// A hex number of at most `digits` digits making up the whole text.
bool ParseHex(const std::string& text, int digits, unsigned* value)
{
    // The length limit is what rejects values wider than the field: "100" fails with two digits
    // before strtoul ever sees it.
    if (text.empty() || (int)text.size() > digits)
        return false;
    char* end = nullptr;
    unsigned long v = strtoul(text.c_str(), &end, 16);
    // Signs are refused by hand because strtoul would accept "-1" and wrap it to a large value.
    if (*end != '\0' || text[0] == '-' || text[0] == '+')
        return false;
    *value = (unsigned)v;
    return true;
}

// Always returns at least one part, and an empty part for adjacent or trailing separators, so
// "vendor:" gives {"vendor", ""} and callers may index parts[0] unchecked.
std::vector<std::string> Split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        size_t at = text.find(sep, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return parts;
        from = at + 1;
    }
}

void Line(std::string& out, const char* name, const std::string& value)
{
    out += name;
    out += ": ";
    out += value;
    out += "\n";
}

}  // namespace

const ModelIdentity* FindModel(const std::string& name)
{
    for (const ModelIdentity& m : kModels) {
        if (name == m.name)
            return &m;
    }
    return nullptr;
}

// Only the two known vendor ids give a model name, and the product id alone picks the row.
std::string ModelName(const BusState& bus)
{
    // The distributor's units carry the maker's product ids under its own
    // vendor id: the product id tells the model.
    if (bus.vendorId != UsbIds::VendorTarvo && bus.vendorId != UsbIds::VendorDistributor)
        return "unknown";
    for (const ModelIdentity& m : kModels) {
        if (bus.productId == m.productId)
            return m.name;
    }
    // K-480II is recognised here but has no kModels row, so FindModel cannot find it by this name.
    return bus.productId == UsbIds::ProductK480II ? "K-480II" : "unknown";
}

const char* SheetKindName(uint8_t kind)
{
    // Any kind past the table, including one read from stored state, prints as "unknown" instead
    // of indexing out of range.
    return kind < sizeof kSheetNames / sizeof kSheetNames[0] ? kSheetNames[kind] : "unknown";
}

bool ParseSheetKind(const std::string& text, uint8_t* kind)
{
    for (size_t i = 0; i < sizeof kSheetNames / sizeof kSheetNames[0]; ++i) {
        if (text == kSheetNames[i]) {
            *kind = (uint8_t)i;
            return true;
        }
    }
    return false;
}

// The flags are tested widest first because the narrower fields overlap VendorFaultFlag: a
// parameter code such as 0x01AE or a page data type has bit 8 set, and testing VendorFaultFlag
// first would misread it.
std::string FaultTargetText(int opcode)
{
    if (opcode < 0)
        return "any";
    if (opcode & TransferPageFaultFlag) {
        const unsigned op = (opcode >> 16) & 0xFF;
        // An operation byte that is neither READ(10) nor WRITE(10) prints as "?", which
        // ParseFaultTarget does not accept back.
        return std::string(op == DevicePage::Transfer10::OpWrite ? "write:" : op == DevicePage::Transfer10::OpRead ? "read:" : "?:") +
               Hex((opcode >> 8) & 0xFF, 2) + ":" + Hex(opcode & 0xFF, 2);
    }
    if (opcode & VendorParameterFaultFlag)
        return "vendor:" + Hex((opcode >> 16) & 0xFF, 2) + ":" + Hex(opcode & 0xFFFF, 4);
    if (opcode & VendorFaultFlag)
        return "vendor:" + Hex(opcode & 0xFF, 2);
    return Hex(opcode & 0xFF, 2);
}

// For example, "vendor:80:00AE" gives VendorParameterFaultFlag | 0x80 << 16 | 0x00AE, and
// "read:8C:01" gives TransferPageFaultFlag | OpRead << 16 | 0x8C << 8 | 0x01. On false, *opcode is
// left as it was.
bool ParseFaultTarget(const std::string& text, int* opcode)
{
    if (text == "any") {
        *opcode = -1;
        return true;
    }
    const std::vector<std::string> parts = Split(text, ':');
    unsigned a = 0, b = 0;
    // A bare operation code is at most two hex digits, so it never reaches the flag bits.
    if (parts.size() == 1 && ParseHex(parts[0], 2, &a)) {
        *opcode = (int)a;
        return true;
    }
    if (parts[0] == "vendor" && parts.size() == 2 && ParseHex(parts[1], 2, &a)) {
        *opcode = VendorFaultFlag | (int)a;
        return true;
    }
    if (parts[0] == "vendor" && parts.size() == 3 && ParseHex(parts[1], 2, &a) && ParseHex(parts[2], 4, &b)) {
        *opcode = VendorParameterFaultFlag | (int)(a << 16) | (int)b;
        return true;
    }
    if ((parts[0] == "read" || parts[0] == "write") && parts.size() == 3 && ParseHex(parts[1], 2, &a) &&
        ParseHex(parts[2], 2, &b)) {
        const unsigned op = parts[0] == "read" ? DevicePage::Transfer10::OpRead : DevicePage::Transfer10::OpWrite;
        *opcode = TransferPageFaultFlag | (int)(op << 16) | (int)(a << 8) | (int)b;
        return true;
    }
    return false;
}

std::string DescribeScenario(const ScannerState& state)
{
    const DeviceState& d = state.device;
    std::string out;
    Line(out, "present", YesNo(d.present));
    Line(out, "model", ModelName(d.bus));
    Line(out, "identity", d.identity.vendor + " " + d.identity.product + " " + d.identity.revision);
    Line(out, "usb-ids", Hex(d.bus.vendorId, 4) + " " + Hex(d.bus.productId, 4));
    Line(out, "local-name", d.bus.localName.empty() ? std::string("(current model)") : d.bus.localName);
    Line(out, "arrival-name", d.bus.lowerCaseName ? "lower case" : "upper case");
    Line(out, "presence-changes", std::to_string(d.bus.presenceChanges));
    Line(out, "devices", d.bus.scripted ? std::to_string(d.bus.listed.size()) + " listed" : std::string("(the scanner)"));
    for (const ListedDevice& l : d.bus.listed)
        Line(out, "device", l.internalName + " \"" + l.localName + "\"" + (l.createFails ? " create-fails" : ""));
    Line(out, "listings", std::to_string(d.bus.listings));
    Line(out, "interface-type-fails", d.bus.interfaceTypeFails ? "on" : "off");
    Line(out, "lock-fails", d.bus.lockFails ? "on" : "off");
    Line(out, "lock-holder",
         d.bus.lockHolderPid ? std::to_string(d.bus.lockHolderPid) + " " + d.bus.lockHolderProgram : std::string("none"));
    const ScsiBusState& scsi = d.scsiBus;
    Line(out, "aspi-bus",
         "support " + Hex(scsi.supportInfo, 4) + " scanner " + std::to_string(scsi.adapter) + ":" +
             std::to_string(scsi.target) + " missing " + Hex(scsi.missingAdapters, 8) + (scsi.async ? " async" : " sync"));
    Line(out, "restart-time", std::to_string(d.flash.restartTimeMs));
    Line(out, "restarting", YesNo(d.flash.backAtMs != 0));
    Line(out, "hold", d.flash.holdAway ? "on" : "off");
    Line(out, "feeder", std::to_string(d.scan.feederSheets));
    Line(out, "sheet-in-path", YesNo(d.scan.sheetInPath));
    std::string sheets;
    for (const Sheet& s : d.scan.page.topSheets)
        sheets += (sheets.empty() ? "" : " ") + std::string(SheetKindName(s.kind)) + "/" + std::to_string(s.length);
    Line(out, "sheets", sheets.empty() ? std::string("(documents)") : sheets);
    // A leaving fault has no sense and no count of its own, so only its skip is shown.
    for (const InjectedFault& f : state.faults) {
        if (f.leave) {
            Line(out, "leave", FaultTargetText(f.opcode) + " after " + std::to_string(f.skip));
            continue;
        }
        Line(out, "fault",
             FaultTargetText(f.opcode) + " " + Hex(f.sense.key, 2) + "/" + Hex(f.sense.asc, 2) + "/" + Hex(f.sense.ascq, 2) +
                 " count " + std::to_string(f.count) + " after " + std::to_string(f.skip));
    }
    // Readings are 16 bytes each, and a trailing partial reading is not counted.
    const size_t adCount = d.vendor.adSequence.size() / 16;
    Line(out, "ad-sequence",
         adCount ? std::to_string(adCount) + " readings, next " + std::to_string(d.vendor.adNext) : std::string("(none)"));
    for (const auto& seq : d.vendor.sequences) {
        // A sequence whose value size is 0 is reported as holding no values, which also avoids
        // dividing by zero.
        const size_t n = seq.second.size ? seq.second.values.size() / seq.second.size : 0;
        Line(out, ("sequence " + seq.first).c_str(), std::to_string(n) + " values, next " + std::to_string(seq.second.next));
    }
    Line(out, "key-held", YesNo(d.diagnostics.keyHeld));
    Line(out, "silent", YesNo(d.silent));
    // Three hex digits, so no error prints as "000".
    Line(out, "hardware-error", Hex(d.diagnostics.hardwareError, 3));
    return out;
}

}  // namespace txemu
