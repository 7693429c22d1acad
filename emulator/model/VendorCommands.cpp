/*
 * Emulates the scanner's vendor-specific SCSI commands on a VendorState that holds one byte vector
 * per vendor item, each sized from the Items table. Handlers read the 24-bit length and the 16-bit
 * qualifier from the CDB. They then either answer an item's bytes or overwrite them from the
 * data-out buffer, and lengths must match the item exactly. A few handlers add side effects: a
 * pick-motor run or halt, a shading-busy countdown, a paper-out count. Sequences planned through
 * SetVendorSequence and SetAdSequence feed successive readings to some read commands, and
 * AddVendorCommands registers every handler behind MainFirmwareOnly.
 */
#include "VendorCommands.h"

#include "DevicePages.h"
#include "ScanCommands.h"

#include <algorithm>
#include <cstring>

namespace txemu {

namespace {

// The data length a block template carries in byte 8.
constexpr size_t Length8(const unsigned char (&block)[10])
{
    // Templates are fixed 10-byte arrays whose byte 8 is the data length, so the item sizes below
    // follow the command templates. Being constexpr, it can size entries of the static table.
    return block[8];
}

// The sub-code (byte 2) of an FF-family template.
constexpr uint8_t SubCode(const unsigned char (&block)[10])
{
    // The key under which AddVendorCommands registers each FF-family handler in the vendor table.
    return block[TxCdb::VendorSubCode];
}

using VI = VendorItem;
// One definition per item: its name, by which the control interface finds it, and its byte size.
// The VendorState constructor allocates every item at this size, and AnswerItem and TakeItem then
// demand exactly that length.
const VendorItemDef Items[] = {
    {VI::MainMotor, "mainMotor", Length8(TxCdb::MainMotor)},        // speed u16, flag bits; speed 0: stopped
    {VI::PickMotor, "pickMotor", Length8(TxCdb::PickMotor)},        // likewise
    {VI::PickMotorStep, "pickMotorStep", Length8(TxCdb::PickMotorStep)},  // last run (0x11) or halt (0x12)
    {VI::FlatBedMotor, "flatBedMotor", Length8(TxCdb::FlatBedMotor)},     // on u16, flag bits
    {VI::Switches, "switches", Length8(TxCdb::SetSwitch)},          // clutch 1, shutter 2, flapper 4
    {VI::Led, "led", Length8(TxCdb::SetLED)},                       // byte 0 LED bits, byte 2 extra
    {VI::SensorStatus, "sensorStatus", Length8(TxCdb::ReadSensorStatus)},
    {VI::AdConverter, "adConverter", Length8(TxCdb::ReadADConverter)},  // byte 3: double-feed sensor level
    {VI::AnalogData, "analogData", Length8(TxCdb::ReadAnalogData)},
    {VI::DfdParameters, "dfdParameters", Length8(TxCdb::ReadDfdParameters)},
    {VI::DfdMode, "dfdMode", Length8(TxCdb::SetDfdMode)},
    {VI::Resist, "resist", Length8(TxCdb::GetResistData)},          // two u16
    {VI::ImprinterResist, "imprinterResist", Length8(TxCdb::GetResistData)},
    {VI::FeedSensorLevel, "feedSensorLevel", Length8(TxCdb::GetFeedSensorLevel)},
    {VI::Scaling, "scaling", Length8(TxCdb::GetScalingAdjust)},
    {VI::ControlPage, "controlPage", ControlPage::Size},
    {VI::InfraredDfd, "infraredDfd", 1},
    {VI::CardMovement, "cardMovement", 1},
    {VI::DummyResolution, "dummyResolution", Length8(TxCdb::GetDummyScanResolution)},
    {VI::DummyScan, "dummyScan", DummyScanPage::Size},
    {VI::AdjustData, "adjustData", AnalogPage::Size},
    {VI::LightAdjust, "lightAdjust", LightAdjPage::Size},
    {VI::Status, "status", StatusPage::Size},
    {VI::ShadingBusy, "shadingBusy", 1},      // status reads left that report shading busy
    {VI::ImprinterStatus, "imprinterStatus", Length8(TxCdb::ReadImprinterStatus)},
    {VI::ImprinterFlush, "imprinterFlush", Length8(TxCdb::ImprinterFlush)},  // last flush mask
    {VI::PaperOut, "paperOut", 4},           // sheets sent out, u32
    {VI::ScanMode30, "scanMode30", sizeof TxCdb::DefineAddScanModeData},
    {VI::ScanMode32, "scanMode32", sizeof TxCdb::DefineScanModeData},
    {VI::ScanMode34, "scanMode34", sizeof TxCdb::DefineImprinterScanModeData},
    {VI::ScanMode36, "scanMode36", sizeof TxCdb::DefineFilterScanModeData},
    {VI::DelayData, "delay", TxCdb::DelayDataSize},  // one count per scan mode
    {VI::DfdWave, "dfdWave", TxCdb::DfdWaveSize},     // the last double-feed sensor wave
};
// Adding a VendorItem without a table entry fails to compile. Only the count is checked, not that
// each id appears exactly once.
static_assert(sizeof Items / sizeof Items[0] == VendorItemCount, "one definition per vendor item");

using ItemBytes = std::vector<uint8_t>;

// Every vendor command is refused by the boot program as unknown.
template <CommandHandler H>
ScsiResponse MainFirmwareOnly(DeviceState& device, const ScsiCommand& cmd)
{
    // Every handler registered below is wrapped in this check, so under the boot identity none of
    // them touches the vendor state.
    if (IsBootProgram(device.identity))
        return sense::InvalidOpcode();
    return H(device, cmd);
}

ScsiResponse InvalidParameterField()
{
    // Illegal request with additional sense 26h/00h, the SCSI code for an invalid field in the
    // parameter list. It is used when the data-out bytes, rather than the CDB, hold a bad value.
    return ScsiResponse::Check(sense::IllegalRequest, 0x26, 0x00);
}

uint32_t Length24(const ScsiCommand& cmd)
{
    // The same 24-bit field serves as the allocation length for reads and as the parameter list
    // length for writes.
    return DevicePage::GetUInt24(cmd.cdb, TxCdb::VendorLength);
}

uint32_t Qualifier(const ScsiCommand& cmd)
{
    // Selects among variants of one command: the resist sensor, analog page 3, the E9 paper-out
    // request.
    return DevicePage::GetWord(cmd.cdb, TxCdb::VendorQualifier);
}

ScsiResponse AnswerItem(const ItemBytes& item, uint32_t length)
{
    // A shorter or longer allocation length is refused rather than truncated, unlike
    // SenseScanMode, which truncates.
    if (length != item.size())
        return sense::InvalidCdbField();
    return ScsiResponse::Data(item);
}

// A parameter list of exactly `length` bytes, which must be the item's size.
ScsiResponse TakeItem(ItemBytes& item, const ScsiCommand& cmd, uint32_t length)
{
    // Both the declared length and the bytes actually supplied are checked before copying, so a
    // failed write leaves the item unchanged.
    if (length != item.size() || cmd.dataOutLength < length)
        return sense::ParameterListLength();
    std::memcpy(item.data(), cmd.dataOut, length);
    return ScsiResponse::Good();
}

// ---- plain registers and pages -------------------------------------------

template <VendorItem Id>
ScsiResponse ReadItem(DeviceState& device, const ScsiCommand& cmd)
{
    return AnswerItem(device.vendor.Item(Id), Length24(cmd));
}

template <VendorItem Id>
ScsiResponse WriteItem(DeviceState& device, const ScsiCommand& cmd)
{
    return TakeItem(device.vendor.Item(Id), cmd, Length24(cmd));
}


// The next value of the item's planned sequence, if it has one, into out.
void TakeNextInSequence(VendorState& v, const char* name, ItemBytes& out)
{
    // With no sequence, or one whose value size differs from the item, out keeps its bytes, and
    // the stored value is what gets answered.
    auto it = v.sequences.find(name);
    if (it == v.sequences.end() || it->second.size != out.size())
        return;
    VendorState::Sequence& seq = it->second;
    // Only whole values count; trailing bytes that do not fill a value are ignored.
    size_t count = seq.values.size() / seq.size;
    if (count == 0)
        return;
    // Keeps the index in range for state whose next ran past the end.
    if (seq.next >= count)
        seq.next = (uint32_t)(count - 1);
    std::copy(seq.values.begin() + (std::ptrdiff_t)(seq.next * seq.size),
              seq.values.begin() + (std::ptrdiff_t)((seq.next + 1) * seq.size), out.begin());
    // The sequence does not wrap: once its last value is reached, that value repeats. Three values
    // A, B, C give A, B, C, C, C.
    if (seq.next + 1 < count)
        ++seq.next;
}

// Sequences are planned through the control interface, by the item's name.
const char* VendorItemName(VendorItem id)
{
    // Linear search by id. An unknown id yields the empty name, which matches no planned sequence.
    for (const VendorItemDef& d : Items)
        if (d.id == id)
            return d.name;
    return "";
}

template <VendorItem Id>
ScsiResponse ReadSequenced(DeviceState& device, const ScsiCommand& cmd)
{
    ItemBytes& item = device.vendor.Item(Id);
    // The value is written into the item itself, so it remains the item's value for later reads
    // and for the control interface after the sequence is exhausted.
    TakeNextInSequence(device.vendor, VendorItemName(Id), item);
    return AnswerItem(item, Length24(cmd));
}

// The next reading of the planned sequence becomes the A/D item.
ScsiResponse ReadAdConverter(DeviceState& device, const ScsiCommand& cmd)
{
    VendorState& v = device.vendor;
    ItemBytes& item = v.Item(VendorItem::AdConverter);
    // Each reading is AdReadingSize bytes; with no planned readings the item is answered
    // unchanged.
    const size_t readings = v.adSequence.size() / AdReadingSize;
    if (readings) {
        if (v.adNext >= readings)
            v.adNext = 0;
        // One reading is copied over the start of the item; any bytes after it keep their previous
        // values.
        std::copy(v.adSequence.begin() + (std::ptrdiff_t)(v.adNext * AdReadingSize),
                  v.adSequence.begin() + (std::ptrdiff_t)((v.adNext + 1) * AdReadingSize), item.begin());
        // Unlike TakeNextInSequence, this wraps: with three readings adNext runs 0, 1, 2, 0. An
        // out-of-range index restarts at 0.
        v.adNext = (uint32_t)((v.adNext + 1) % readings);
    }
    return AnswerItem(item, Length24(cmd));
}

// ---- motors, switches --------------------------------------------------

ScsiResponse PickMotor(DeviceState& device, const ScsiCommand& cmd)
{
    VendorState& v = device.vendor;
    uint32_t length = Length24(cmd);
    // The length picks the form. A length equal to the pick-motor item size writes that register
    // directly; any other length must be the step size.
    if (length == v.Item(VI::PickMotor).size())
        return TakeItem(v.Item(VI::PickMotor), cmd, length);
    ItemBytes& step = v.Item(VI::PickMotorStep);
    if (length != step.size() || cmd.dataOutLength < length)
        return sense::ParameterListLength();
    uint8_t order = cmd.dataOut[0];
    // Only run (0x11) and halt (0x12) are accepted. The order is checked before anything is
    // copied, so a refusal leaves both items unchanged.
    if (order != 0x11 && order != 0x12)
        return InvalidParameterField();
    std::memcpy(step.data(), cmd.dataOut, length);
    // A run turns the motor at the given speed; a halt stops it.
    ItemBytes& motor = v.Item(VI::PickMotor);
    // Both orders zero every motor byte, flag bits included. Only a run then copies data bytes 2
    // and 3 into the speed word at motor bytes 0 and 1.
    std::fill(motor.begin(), motor.end(), 0);
    if (order == 0x11) {
        motor[0] = cmd.dataOut[2];
        motor[1] = cmd.dataOut[3];
    }
    return ScsiResponse::Good();
}

// FF 5F drives the flat-bed motor with three bytes and the switches with one.
ScsiResponse FlatBedOrSwitches(DeviceState& device, const ScsiCommand& cmd)
{
    VendorState& v = device.vendor;
    uint32_t length = Length24(cmd);
    // The three-byte form writes the whole flat-bed item; any other length must be the one-byte
    // switch form.
    if (length == v.Item(VI::FlatBedMotor).size())
        return TakeItem(v.Item(VI::FlatBedMotor), cmd, length);
    if (length != Length8(TxCdb::SetSwitch) || cmd.dataOutLength < length)
        return sense::ParameterListLength();
    // Only bits 0 to 2 (clutch, shutter, flapper) are allowed. For example, 0x05 sets clutch and
    // flapper, and 0x08 is refused.
    if (cmd.dataOut[0] & ~0x07)
        return InvalidParameterField();
    // Only byte 0 is stored, so a refused value leaves the switches as they were.
    v.Item(VI::Switches)[0] = cmd.dataOut[0];
    return ScsiResponse::Good();
}

ScsiResponse WriteLed(DeviceState& device, const ScsiCommand& cmd)
{
    uint32_t length = Length24(cmd);
    // Bits 0x80 and 0x08 of byte 0 are refused. The bit test runs only when the length is right
    // and data is present; otherwise TakeItem reports the length error. For example, 0x81 is
    // refused and 0x77 accepted.
    if (length == Length8(TxCdb::SetLED) && cmd.dataOutLength >= length && (cmd.dataOut[0] & 0x88))
        return InvalidParameterField();
    return TakeItem(device.vendor.Item(VI::Led), cmd, length);
}

// ---- double feed, registration ---------------------------------------------

ScsiResponse SetDfdMode(DeviceState& device, const ScsiCommand& cmd)
{
    // The mode is one byte and must be 0 or 1.
    if (Length24(cmd) != Length8(TxCdb::SetDfdMode) || cmd.dataOutLength < Length8(TxCdb::SetDfdMode))
        return sense::ParameterListLength();
    if (cmd.dataOut[0] > 1)
        return InvalidParameterField();
    device.vendor.Item(VI::DfdMode)[0] = cmd.dataOut[0];
    return ScsiResponse::Good();
}

// Qualifier 0: the document registration sensor; 1: the imprinter's.
ItemBytes* ResistItem(DeviceState& device, const ScsiCommand& cmd)
{
    // Any other qualifier yields null, which both GetResist and SetResist answer as an invalid CDB
    // field.
    switch (Qualifier(cmd)) {
    case 0:
        return &device.vendor.Item(VI::Resist);
    case 1:
        return &device.vendor.Item(VI::ImprinterResist);
    }
    return nullptr;
}

ScsiResponse GetResist(DeviceState& device, const ScsiCommand& cmd)
{
    ItemBytes* item = ResistItem(device, cmd);
    return item ? AnswerItem(*item, Length24(cmd)) : sense::InvalidCdbField();
}

ScsiResponse SetResist(DeviceState& device, const ScsiCommand& cmd)
{
    ItemBytes* item = ResistItem(device, cmd);
    return item ? TakeItem(*item, cmd, Length24(cmd)) : sense::InvalidCdbField();
}

// ---- control page ----------------------------------------------------------

// A write names one item; the page answers every item as a u16. The
// firmware's own sensor levelling leaves the stored values as they are.
ScsiResponse WriteControl(DeviceState& device, const ScsiCommand& cmd)
{
    // A write whose length equals StartLevelling is a levelling request, not a page write. It is
    // tested before the page-size check, accepts only a zero data byte and stores nothing.
    if (Length24(cmd) == ControlPage::StartLevelling && cmd.dataOutLength >= 1)
        return cmd.dataOut[0] == 0 ? ScsiResponse::Good() : InvalidParameterField();
    if (Length24(cmd) != ControlPage::Size || cmd.dataOutLength < ControlPage::Size)
        return sense::ParameterListLength();
    static const struct {
        uint8_t code;
        size_t offset;
    } Map[] = {
        {ControlPage::ItemCurrentLimit, ControlPage::CurrentLimit},
        {ControlPage::ItemRegistSlice, ControlPage::RegistSlice},
        {ControlPage::ItemCardRegistSlice, ControlPage::CardRegistSlice},
        {ControlPage::ItemCardApproachVoltage, ControlPage::CardApproachVoltage},
        {ControlPage::ItemRegistTarget, ControlPage::RegistTarget},
        {ControlPage::ItemCardApproachTarget, ControlPage::CardApproachTarget},
    };
    // The item code picks the word offset in the page. Only the single byte at ItemValue is
    // written, so values above 255 cannot be set here. An unknown code leaves the page unchanged.
    for (const auto& m : Map) {
        if (m.code == cmd.dataOut[ControlPage::ItemCode]) {
            DevicePage::SetWord(device.vendor.Item(VI::ControlPage).data(), m.offset,
                                cmd.dataOut[ControlPage::ItemValue]);
            return ScsiResponse::Good();
        }
    }
    return InvalidParameterField();
}

// ---- kind-and-code parameters ----------------------------------------------

struct Parameter {
    // Matched against the 24-bit code in the CDB's VendorCode field.
    uint32_t code;
    // Decides between answering and taking the item, and is also the direction each code is
    // registered with.
    DataDirection direction;
    VendorItem item;  // Count: measured, not stored
};
// Serves both dispatch in KindAndCode and registration in AddVendorCommands, so an entry added
// here is routed and handled at once.
const Parameter Parameters[] = {
    {TxCdb::ParamGetInfraredDfd, DataDirection::In, VI::InfraredDfd},
    {TxCdb::ParamSetInfraredDfd, DataDirection::Out, VI::InfraredDfd},
    {TxCdb::ParamGetDummyScan, DataDirection::In, VI::DummyScan},
    {TxCdb::ParamSetDummyScan, DataDirection::Out, VI::DummyScan},
    {TxCdb::ParamGetCardMovement, DataDirection::In, VI::CardMovement},
    {TxCdb::ParamSetCardMovement, DataDirection::Out, VI::CardMovement},
    {TxCdb::ParamGetMotorSpeed, DataDirection::In, VI::Count},
    {TxCdb::ParamGetDfdWave, DataDirection::In, VI::DfdWave},
};

ScsiResponse KindAndCode(DeviceState& device, const ScsiCommand& cmd)
{
    // All parameter codes share one handler, so the code is read again from the CDB to find its
    // entry.
    uint32_t code = DevicePage::GetUInt24(cmd.cdb, TxCdb::VendorCode);
    for (const Parameter& p : Parameters) {
        if (p.code != code)
            continue;
        if (p.item == VI::Count) {
            // The measured speed of the main motor: what it was told to run.
            ItemBytes speed(2);
            std::memcpy(speed.data(), device.vendor.Item(VI::MainMotor).data(), 2);
            TakeNextInSequence(device.vendor, "motorSpeed", speed);
            return AnswerItem(speed, Length24(cmd));
        }
        ItemBytes& item = device.vendor.Item(p.item);
        // Direction decides whether the entry's item is answered or overwritten, with the same
        // exact-length rules as the plain registers.
        return p.direction == DataDirection::In ? AnswerItem(item, Length24(cmd)) : TakeItem(item, cmd, Length24(cmd));
    }
    return sense::InvalidCdbField();
}

// ---- analog page (E0, E1), imprinter -------------------------------------

ScsiResponse ReadAnalogPage(DeviceState& device, const ScsiCommand& cmd)
{
    // Only qualifier 3 selects the adjust-data page; any other is an invalid CDB field.
    if (Qualifier(cmd) != 3)
        return sense::InvalidCdbField();
    return AnswerItem(device.vendor.Item(VI::AdjustData), Length24(cmd));
}

ScsiResponse WriteAnalogPage(DeviceState& device, const ScsiCommand& cmd)
{
    if (Qualifier(cmd) != 3)
        return sense::InvalidCdbField();
    return TakeItem(device.vendor.Item(VI::AdjustData), cmd, Length24(cmd));
}

ScsiResponse ImprinterFlush(DeviceState& device, const ScsiCommand& cmd)
{
    // The flush mask is one byte with bit 7 refused. Only the accepted byte is stored, as the last
    // mask.
    if (Length24(cmd) != Length8(TxCdb::ImprinterFlush) || cmd.dataOutLength < Length8(TxCdb::ImprinterFlush))
        return sense::ParameterListLength();
    if (cmd.dataOut[0] & 0x80)
        return InvalidParameterField();
    device.vendor.Item(VI::ImprinterFlush)[0] = cmd.dataOut[0];
    return ScsiResponse::Good();
}

// ---- shading, status, paper out ------------------------------------------

const uint8_t ShadingStatusReads = 2;

// Arms a countdown of ShadingStatusReads (2): the next two GetStatus calls report shading busy and
// the third does not. Calling it again restarts the count at 2.
ScsiResponse StartShading(DeviceState& device, const ScsiCommand&)
{
    device.vendor.Item(VI::ShadingBusy)[0] = ShadingStatusReads;
    return ScsiResponse::Good();
}

ScsiResponse GetStatus(DeviceState& device, const ScsiCommand& cmd)
{
    // The allocation length in byte 4 must equal the status page size exactly.
    if (cmd.cdb[4] != StatusPage::Size)
        return sense::InvalidCdbField();
    // A copy, so the busy bit goes only into the answer. The bit is cleared first, so a busy bit
    // stored in the page never shows once the countdown is spent.
    ItemBytes page = device.vendor.Item(VI::Status);
    uint8_t& busy = device.vendor.Item(VI::ShadingBusy)[0];
    uint32_t status = DevicePage::GetDword(page.data(), StatusPage::Status) & ~StatusPage::ShadingBusy;
    if (busy) {
        status |= StatusPage::ShadingBusy;
        // Each status read consumes one busy report.
        --busy;
    }
    DevicePage::SetDword(page.data(), StatusPage::Status, status);
    return ScsiResponse::Data(page);
}

ScsiResponse VendorE9(DeviceState& device, const ScsiCommand& cmd)
{
    // Only the paper-out qualifier is accepted. The data-out buffer must hold 4 bytes, but its
    // contents are ignored.
    if (Qualifier(cmd) != TxCdb::E9QualifierPaperOut)
        return sense::InvalidCdbField();
    uint32_t length = Length24(cmd);
    ItemBytes& count = device.vendor.Item(VI::PaperOut);
    if (length != count.size() || cmd.dataOutLength < length)
        return sense::ParameterListLength();
    // Counts sheets sent out, then hands the held sheet to EjectHeldSheet.
    DevicePage::SetDword(count.data(), 0, DevicePage::GetDword(count.data(), 0) + 1);
    EjectHeldSheet(device);
    return ScsiResponse::Good();
}

// ---- scan-mode pages ------------------------------------------------------

// The page a scan-mode code names (the templates' page codes), or null.
ItemBytes* ScanModeItem(DeviceState& device, uint8_t page)
{
    // Page codes are read from each template's ModePageCode byte, so the lookup follows the
    // templates.
    static const struct {
        unsigned char code;
        VendorItem item;
    } Pages[] = {
        {TxCdb::DefineAddScanModeData[TxCdb::ModePageCode], VI::ScanMode30},
        {TxCdb::DefineScanModeData[TxCdb::ModePageCode], VI::ScanMode32},
        {TxCdb::DefineImprinterScanModeData[TxCdb::ModePageCode], VI::ScanMode34},
        {TxCdb::DefineFilterScanModeData[TxCdb::ModePageCode], VI::ScanMode36},
    };
    for (const auto& p : Pages)
        if (p.code == page)
            return &device.vendor.Item(p.item);
    return nullptr;
}

ScsiResponse SenseScanMode(DeviceState& device, const ScsiCommand& cmd)
{
    ItemBytes* item = ScanModeItem(device, cmd.cdb[TxCdb::ScanModePage]);
    // Byte 1 must equal the template's byte 1, and the page code must name one of the four pages.
    if (!item || cmd.cdb[1] != TxCdb::SenseScanMode[1])
        return sense::InvalidCdbField();
    ItemBytes data = *item;
    // Truncated to the requested list length, never padded. A request for 8 bytes gets the first
    // 8, and a request longer than the page gets the whole page.
    data.resize(std::min<size_t>(data.size(), cmd.cdb[TxCdb::ScanModeListLength]));
    return ScsiResponse::Data(std::move(data));
}

ScsiResponse SelectScanMode(DeviceState& device, const ScsiCommand& cmd)
{
    if (cmd.cdb[1] != TxCdb::SelectScanMode[1])
        return sense::InvalidCdbField();
    size_t length = cmd.cdb[TxCdb::ScanModeListLength];
    // At least ModePageLength + 1 bytes are needed before the code and length bytes can be read.
    if (length < TxCdb::ModePageLength + 1 || cmd.dataOutLength < length)
        return sense::ParameterListLength();
    ItemBytes* item = ScanModeItem(device, cmd.dataOut[TxCdb::ModePageCode]);
    // The page's own length byte must count the bytes after it: the item size minus
    // (ModePageLength + 1).
    if (!item || cmd.dataOut[TxCdb::ModePageLength] != item->size() - (TxCdb::ModePageLength + 1))
        return InvalidParameterField();
    // The whole page, header bytes included, must arrive in one write of exactly the item's size.
    if (length != item->size())
        return sense::ParameterListLength();
    std::memcpy(item->data(), cmd.dataOut, length);
    return ScsiResponse::Good();
}

// ---- registration --------------------------------------------------------

void Vendor(CommandTable& table, uint8_t subcode, CommandHandler handler, DataDirection direction)
{
    // Every FF-family command is registered with a 10-byte CDB.
    table.AddVendor(TxCdb::VendorFamily, subcode, {handler, 10, direction});
}

void SetWord(ItemBytes& item, size_t offset, uint32_t value)
{
    DevicePage::SetWord(item.data(), offset, value);
}

}  // namespace

VendorState::VendorState()
{
    // Sizes are fixed here, and every later exact-length check depends on them. The lines below
    // only set default values inside them.
    for (const VendorItemDef& d : Items)
        Item(d.id).assign(d.size, 0);

    ItemBytes& ad = Item(VI::AdConverter);
    const uint8_t adValues[16] = {0x82, 0x7F, 0x80, 0x64, 0x9A, 0x98, 0x30, 0x2E,
                                  0x81, 0x7E, 0x55, 0x56, 0x10, 0x0F, 0xC8, 0xC6};
    // Sixteen fixed bytes become the default reading at the front of the A/D item.
    std::copy(adValues, adValues + 16, ad.begin());
    ItemBytes& analog = Item(VI::AnalogData);
    // A repeating ramp: byte i is 0x60 + (i * 7) mod 0x40. i = 0 gives 0x60, i = 1 gives 0x67, i =
    // 10 gives 0x66; values stay within 0x60 to 0x9F.
    for (size_t i = 0; i < analog.size(); ++i)
        analog[i] = (uint8_t)(0x60 + (i * 7) % 0x40);

    ItemBytes& dfd = Item(VI::DfdParameters);
    SetWord(dfd, 0, 0x0200);  // target level
    SetWord(dfd, 2, 0x0050);  // thickness
    SetWord(dfd, 4, 0x0001);  // paper
    SetWord(dfd, 6, 0x0300);  // receive light
    SetWord(Item(VI::Resist), 0, 0x0100);
    SetWord(Item(VI::Resist), 2, 0x0200);
    SetWord(Item(VI::ImprinterResist), 0, 0x0110);
    SetWord(Item(VI::ImprinterResist), 2, 0x0210);
    SetWord(Item(VI::FeedSensorLevel), 0, 0x0180);
    SetWord(Item(VI::Scaling), 0, 0x8000);
    SetWord(Item(VI::DummyResolution), 0, 200);

    ItemBytes& control = Item(VI::ControlPage);
    SetWord(control, ControlPage::RegistSlice, 0x80);
    SetWord(control, ControlPage::CardRegistSlice, 0x80);
    SetWord(control, ControlPage::CardApproachVoltage, 0xA0);
    SetWord(control, ControlPage::CurrentLimit, 0x40);
    SetWord(control, ControlPage::RegistTarget, 0xC0);
    SetWord(control, ControlPage::CardApproachTarget, 0xC0);

    // The analog values of an adjusted unit.
    ItemBytes& a = Item(VI::AdjustData);
    // Each side's gain takes three bytes of 15 and its offset three bytes of 3. Each LED block
    // holds three words: 620, 600, 580.
    for (size_t side : {AnalogPage::FrontGain, AnalogPage::BackGain})
        std::fill(a.begin() + (std::ptrdiff_t)side, a.begin() + (std::ptrdiff_t)side + 3, 15);
    for (size_t side : {AnalogPage::FrontOffset, AnalogPage::BackOffset})
        std::fill(a.begin() + (std::ptrdiff_t)side, a.begin() + (std::ptrdiff_t)side + 3, 3);
    for (size_t side : {AnalogPage::FrontLED, AnalogPage::BackLED}) {
        SetWord(a, side, 620);
        SetWord(a, side + 2, 600);
        SetWord(a, side + 4, 580);
    }

    typedef LightAdjPage LP;
    ItemBytes& l = Item(VI::LightAdjust);
    const uint16_t grayLED[6] = {620, 600, 580, 610, 590, 570};
    for (size_t i = 0; i < 6; ++i)
        SetWord(l, LP::GrayFrontLED + 2 * i, grayLED[i]);
    l[LP::GrayGainFront] = l[LP::GrayGainBack] = 15;
    l[LP::GrayOffsetFront] = l[LP::GrayOffsetBack] = 3;
    // The drop LED words rise by 10 from 700, giving 700 to 750 over six words.
    for (size_t i = 0; i < 6; ++i)
        SetWord(l, LP::RedDropFrontLED + 2 * i, 700 + 10 * (uint32_t)i);
    // Three drop entries DropStride bytes apart share gain 16 and offset 3.
    for (size_t i = 0; i < 3; ++i) {
        l[LP::DropGainFront + LP::DropStride * i] = 16;
        l[LP::DropOffsetFront + LP::DropStride * i] = 3;
    }
    SetWord(l, LP::RedEmphFrontLED, 640);
    SetWord(l, LP::RedEmphFrontLED + 2, 300);
    SetWord(l, LP::RedEmphFrontLED + 4, 280);
    l[LP::RedEmphGainFront] = 17;
    l[LP::RedEmphOffsetFront] = 4;
    for (size_t i = 0; i < 3; ++i)
        SetWord(l, LP::EmbossFrontLED + 2 * i, 600);
    l[LP::EmbossGainFront] = 14;
    l[LP::EmbossOffsetFront] = 3;
    l[LP::GrayYGFront] = 0x20;
    l[LP::GrayYGBack] = 0x21;
    l[LP::RedEmphYGFront] = 0x18;

    // The scan-mode pages start as copies of their templates. SenseScanMode therefore answers the
    // templates until SelectScanMode replaces a page.
    Item(VI::ScanMode30).assign(std::begin(TxCdb::DefineAddScanModeData), std::end(TxCdb::DefineAddScanModeData));
    Item(VI::ScanMode32).assign(std::begin(TxCdb::DefineScanModeData), std::end(TxCdb::DefineScanModeData));
    Item(VI::ScanMode34).assign(std::begin(TxCdb::DefineImprinterScanModeData),
                              std::end(TxCdb::DefineImprinterScanModeData));
    Item(VI::ScanMode36).assign(std::begin(TxCdb::DefineFilterScanModeData),
                              std::end(TxCdb::DefineFilterScanModeData));

    // Colour 150, 200, 300, 600 dpi, gray 300, 600 dpi.
    const uint8_t delays[TxCdb::DelayDataSize] = {16, 12, 8, 4, 6, 3};
    Item(VI::DelayData).assign(std::begin(delays), std::end(delays));
    // A sheet's echo: a burst that rings down around the sensor's rest level.
    ItemBytes& wave = Item(VI::DfdWave);
    for (size_t i = 0; i < wave.size(); ++i) {
        // The swing decays linearly from 96 at i = 0 toward 0 at i = 1024. tri is a triangle of
        // period 32, and each sample is 128 + swing * tri / 8. i = 0 gives 32; i = 8 gives 128; i
        // = 16 gives 128 + 94 = 222.
        const int swing = (int)(96 * (1024 - i) / 1024);
        const int phase = (int)(i % 32);
        const int tri = phase < 16 ? phase - 8 : 24 - phase;  // -8..8
        wave[i] = (uint8_t)(128 + swing * tri / 8);
    }
}

const VendorItemDef* VendorItems(size_t* count)
{
    *count = sizeof Items / sizeof Items[0];
    // The table itself and its entry count, for listing every item by name.
    return Items;
}

std::vector<uint8_t>* FindVendorItem(VendorState& vendor, const char* name)
{
    // A null or unknown name yields null.
    if (!name)
        return nullptr;
    for (const VendorItemDef& d : Items)
        if (std::strcmp(d.name, name) == 0)
            return &vendor.Item(d.id);
    return nullptr;
}

void SetAdSequence(VendorState& vendor, const uint8_t* readings, size_t count)
{
    // Null readings, or a count of 0, leave an empty sequence, after which reads answer the item's
    // last value. Either way the next read starts at the first reading.
    vendor.adSequence.assign(readings, readings + (readings ? count * AdReadingSize : 0));
    vendor.adNext = 0;
}

bool SetVendorSequence(VendorState& vendor, const char* name, const uint8_t* values, size_t size, size_t count)
{
    // Only three names take sequences. "motorSpeed" needs 2-byte values; sensorStatus and
    // analogData need values of their item's size.
    if (!name || size == 0 || (count && !values))
        return false;
    size_t expected = 2;  // "motorSpeed"
    if (std::strcmp(name, "motorSpeed") != 0) {
        if (std::strcmp(name, VendorItemName(VI::SensorStatus)) != 0 &&
            std::strcmp(name, VendorItemName(VI::AnalogData)) != 0)
            return false;
        // Not null here, since the name has just matched one of the two table names.
        expected = FindVendorItem(vendor, name)->size();
    }
    if (size != expected)
        return false;
    // A count of 0 removes the plan, so reads answer the stored item again.
    if (count == 0) {
        vendor.sequences.erase(name);
        return true;
    }
    // Creates the entry when absent; the values are replaced and playback restarts at the first.
    VendorState::Sequence& seq = vendor.sequences[name];
    seq.values.assign(values, values + size * count);
    seq.size = (uint32_t)size;
    seq.next = 0;
    return true;
}

void AddVendorCommands(CommandTable& table)
{
    const DataDirection In = DataDirection::In, Out = DataDirection::Out, None = DataDirection::None;
    // Each FF sub-code maps to one handler, every one wrapped in MainFirmwareOnly.
    Vendor(table, SubCode(TxCdb::MainMotor), MainFirmwareOnly<WriteItem<VI::MainMotor>>, Out);
    Vendor(table, SubCode(TxCdb::PickMotor), MainFirmwareOnly<PickMotor>, Out);
    Vendor(table, SubCode(TxCdb::FlatBedMotor), MainFirmwareOnly<FlatBedOrSwitches>, Out);
    Vendor(table, SubCode(TxCdb::SetLED), MainFirmwareOnly<WriteLed>, Out);
    Vendor(table, SubCode(TxCdb::ReadSensorStatus), MainFirmwareOnly<ReadSequenced<VI::SensorStatus>>, In);
    Vendor(table, SubCode(TxCdb::ReadADConverter), MainFirmwareOnly<ReadAdConverter>, In);
    Vendor(table, SubCode(TxCdb::ReadAnalogData), MainFirmwareOnly<ReadSequenced<VI::AnalogData>>, In);
    Vendor(table, SubCode(TxCdb::ReadDfdParameters), MainFirmwareOnly<ReadItem<VI::DfdParameters>>, In);
    Vendor(table, SubCode(TxCdb::WriteDfdParameters), MainFirmwareOnly<WriteItem<VI::DfdParameters>>, Out);
    Vendor(table, SubCode(TxCdb::SetDfdMode), MainFirmwareOnly<SetDfdMode>, Out);
    Vendor(table, SubCode(TxCdb::GetResistData), MainFirmwareOnly<GetResist>, In);
    Vendor(table, SubCode(TxCdb::SetResistData), MainFirmwareOnly<SetResist>, Out);
    Vendor(table, SubCode(TxCdb::GetFeedSensorLevel), MainFirmwareOnly<ReadItem<VI::FeedSensorLevel>>, In);
    Vendor(table, SubCode(TxCdb::SetFeedSensorLevel), MainFirmwareOnly<WriteItem<VI::FeedSensorLevel>>, Out);
    Vendor(table, SubCode(TxCdb::GetScalingAdjust), MainFirmwareOnly<ReadItem<VI::Scaling>>, In);
    Vendor(table, SubCode(TxCdb::SetScalingAdjust), MainFirmwareOnly<WriteItem<VI::Scaling>>, Out);
    Vendor(table, SubCode(TxCdb::ReadControlPage), MainFirmwareOnly<ReadItem<VI::ControlPage>>, In);
    Vendor(table, SubCode(TxCdb::WriteControlPage), MainFirmwareOnly<WriteControl>, Out);
    Vendor(table, SubCode(TxCdb::GetDummyScanResolution), MainFirmwareOnly<ReadItem<VI::DummyResolution>>, In);
    Vendor(table, SubCode(TxCdb::SetDummyScanResolution), MainFirmwareOnly<WriteItem<VI::DummyResolution>>, Out);
    Vendor(table, SubCode(TxCdb::ReadLightAdjustData), MainFirmwareOnly<ReadItem<VI::LightAdjust>>, In);
    Vendor(table, SubCode(TxCdb::SaveLightAdjustData), MainFirmwareOnly<WriteItem<VI::LightAdjust>>, Out);
    Vendor(table, SubCode(TxCdb::ReadImprinterStatus), MainFirmwareOnly<ReadItem<VI::ImprinterStatus>>, In);
    Vendor(table, SubCode(TxCdb::ImprinterFlush), MainFirmwareOnly<ImprinterFlush>, Out);
    Vendor(table, SubCode(TxCdb::ReadDelayData), MainFirmwareOnly<ReadItem<VI::DelayData>>, In);
    Vendor(table, SubCode(TxCdb::WriteDelayData), MainFirmwareOnly<WriteItem<VI::DelayData>>, Out);
    // Each parameter code is registered separately under the parameter kind, all sharing
    // KindAndCode, which tells them apart.
    for (const Parameter& p : Parameters)
        table.AddVendorCode(TxCdb::VendorFamily, TxCdb::ParameterKind, p.code,
                            {MainFirmwareOnly<KindAndCode>, 10, p.direction});
    // Commands outside the FF family are registered by opcode, with the CDB length of their
    // template.
    table.Add(TxCdb::ReadAdjustData[0], {MainFirmwareOnly<ReadAnalogPage>, sizeof TxCdb::ReadAdjustData, In});
    table.Add(TxCdb::WriteAdjustData[0], {MainFirmwareOnly<WriteAnalogPage>, sizeof TxCdb::WriteAdjustData, Out});
    table.Add(TxCdb::StartShading[0], {MainFirmwareOnly<StartShading>, sizeof TxCdb::StartShading, None});
    table.Add(TxCdb::GetStatus[0], {MainFirmwareOnly<GetStatus>, sizeof TxCdb::GetStatus, In});
    table.Add(TxCdb::VendorE9[0], {MainFirmwareOnly<VendorE9>, sizeof TxCdb::VendorE9, Out});
    table.Add(TxCdb::SenseScanMode[0], {MainFirmwareOnly<SenseScanMode>, sizeof TxCdb::SenseScanMode, In});
    table.Add(TxCdb::SelectScanMode[0], {MainFirmwareOnly<SelectScanMode>, sizeof TxCdb::SelectScanMode, Out});
}

}  // namespace txemu
