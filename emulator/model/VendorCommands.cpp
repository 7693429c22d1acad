#include "VendorCommands.h"

#include "ByteStream.h"
#include "DevicePages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace txemu {

namespace {

const VendorItemDef Items[] = {
    {"mainMotor", 3},        // speed u16, flag bits; speed 0: stopped
    {"pickMotor", 3},        // likewise
    {"pickMotorStep", 8},    // last run (0x11) or halt (0x12) order
    {"flatBedMotor", 3},     // on u16, flag bits
    {"switches", 1},         // clutch 1, shutter 2, flapper 4
    {"led", 5},              // byte 0 LED bits, byte 2 extra
    {"sensorStatus", 4},
    {"adConverter", 16},     // byte 3: double-feed sensor level
    {"analogData", 128},
    {"dfdParameters", 64},
    {"dfdMode", 1},
    {"resist", 4},           // two u16
    {"imprinterResist", 4},
    {"feedSensorLevel", 2},
    {"scaling", 2},
    {"controlPage", ControlPage::Size},
    {"infraredDfd", 1},
    {"cardMovement", 1},
    {"dummyResolution", 2},
    {"dummyScan", DummyScanPage::Size},
    {"adjustData", AnalogPage::Size},
    {"lightAdjust", LightAdjPage::Size},
    {"status", StatusPage::Size},
    {"shadingBusy", 1},      // status reads left that report shading busy
    {"imprinterStatus", 10},
    {"imprinterFlush", 1},   // last flush mask
    {"paperOut", 4},         // sheets sent out, u32
    {"scanMode30", sizeof TxCdb::DefineAddScanModeData},
    {"scanMode32", sizeof TxCdb::DefineScanModeData},
    {"scanMode34", sizeof TxCdb::DefineImprinterScanModeData},
    {"scanMode36", sizeof TxCdb::DefineFilterScanModeData},
};

using ItemBytes = std::vector<uint8_t>;

// Every vendor command is refused by the boot program as unknown.
template <CommandHandler H>
ScsiResponse MainFirmwareOnly(DeviceState& device, const ScsiCommand& cmd)
{
    if (IsBootProgram(device.identity))
        return sense::InvalidOpcode();
    return H(device, cmd);
}

ScsiResponse InvalidParameterField()
{
    return ScsiResponse::Check(sense::IllegalRequest, 0x26, 0x00);
}

uint32_t Length24(const ScsiCommand& cmd)
{
    return DevicePage::GetUInt24(cmd.cdb, TxCdb::VendorLength);
}

uint32_t Qualifier(const ScsiCommand& cmd)
{
    return DevicePage::GetWord(cmd.cdb, TxCdb::VendorQualifier);
}

ScsiResponse AnswerItem(const ItemBytes& item, uint32_t length)
{
    if (length != item.size())
        return sense::InvalidCdbField();
    return ScsiResponse::Data(item);
}

// A parameter list of exactly `length` bytes, which must be the item's size.
ScsiResponse TakeItem(ItemBytes& item, const ScsiCommand& cmd, uint32_t length)
{
    if (length != item.size() || cmd.dataOutLength < length)
        return sense::ParameterListLength();
    std::memcpy(item.data(), cmd.dataOut, length);
    return ScsiResponse::Good();
}

// ---- plain registers and pages -------------------------------------------

template <const char* Name>
ScsiResponse ReadNamed(DeviceState& device, const ScsiCommand& cmd)
{
    return AnswerItem(device.vendor.Item(Name), Length24(cmd));
}

template <const char* Name>
ScsiResponse WriteNamed(DeviceState& device, const ScsiCommand& cmd)
{
    return TakeItem(device.vendor.Item(Name), cmd, Length24(cmd));
}

extern const char kMainMotor[] = "mainMotor";
extern const char kLed[] = "led";
extern const char kSensorStatus[] = "sensorStatus";
extern const char kAdConverter[] = "adConverter";
extern const char kAnalogData[] = "analogData";
extern const char kDfdParameters[] = "dfdParameters";
extern const char kFeedSensorLevel[] = "feedSensorLevel";
extern const char kScaling[] = "scaling";
extern const char kControlPage[] = "controlPage";
extern const char kDummyResolution[] = "dummyResolution";
extern const char kLightAdjust[] = "lightAdjust";
extern const char kImprinterStatus[] = "imprinterStatus";

// The next value of the item's planned sequence, if it has one, into out.
void TakeNextInSequence(VendorState& v, const char* name, ItemBytes& out)
{
    auto it = v.sequences.find(name);
    if (it == v.sequences.end() || it->second.size != out.size())
        return;
    VendorState::Sequence& seq = it->second;
    size_t count = seq.values.size() / seq.size;
    if (count == 0)
        return;
    if (seq.next >= count)
        seq.next = (uint32_t)(count - 1);
    std::copy(seq.values.begin() + (std::ptrdiff_t)(seq.next * seq.size),
              seq.values.begin() + (std::ptrdiff_t)((seq.next + 1) * seq.size), out.begin());
    if (seq.next + 1 < count)
        ++seq.next;
}

template <const char* Name>
ScsiResponse ReadSequenced(DeviceState& device, const ScsiCommand& cmd)
{
    ItemBytes& item = device.vendor.Item(Name);
    TakeNextInSequence(device.vendor, Name, item);
    return AnswerItem(item, Length24(cmd));
}

// The next reading of the planned sequence becomes the A/D item.
ScsiResponse ReadAdConverter(DeviceState& device, const ScsiCommand& cmd)
{
    VendorState& v = device.vendor;
    ItemBytes& item = v.Item(kAdConverter);
    const size_t readings = v.adSequence.size() / AdReadingSize;
    if (readings) {
        if (v.adNext >= readings)
            v.adNext = 0;
        std::copy(v.adSequence.begin() + (std::ptrdiff_t)(v.adNext * AdReadingSize),
                  v.adSequence.begin() + (std::ptrdiff_t)((v.adNext + 1) * AdReadingSize), item.begin());
        v.adNext = (uint32_t)((v.adNext + 1) % readings);
    }
    return AnswerItem(item, Length24(cmd));
}

// ---- motors, switches --------------------------------------------------

ScsiResponse PickMotor(DeviceState& device, const ScsiCommand& cmd)
{
    VendorState& v = device.vendor;
    uint32_t length = Length24(cmd);
    if (length == v.Item("pickMotor").size())
        return TakeItem(v.Item("pickMotor"), cmd, length);
    ItemBytes& step = v.Item("pickMotorStep");
    if (length != step.size() || cmd.dataOutLength < length)
        return sense::ParameterListLength();
    uint8_t order = cmd.dataOut[0];
    if (order != 0x11 && order != 0x12)
        return InvalidParameterField();
    std::memcpy(step.data(), cmd.dataOut, length);
    // A run turns the motor at the given speed; a halt stops it.
    ItemBytes& motor = v.Item("pickMotor");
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
    if (length == v.Item("flatBedMotor").size())
        return TakeItem(v.Item("flatBedMotor"), cmd, length);
    if (length != 1 || cmd.dataOutLength < 1)
        return sense::ParameterListLength();
    if (cmd.dataOut[0] & ~0x07)
        return InvalidParameterField();
    v.Item("switches")[0] = cmd.dataOut[0];
    return ScsiResponse::Good();
}

ScsiResponse WriteLed(DeviceState& device, const ScsiCommand& cmd)
{
    uint32_t length = Length24(cmd);
    if (length == 5 && cmd.dataOutLength >= 5 && (cmd.dataOut[0] & 0x88))
        return InvalidParameterField();
    return TakeItem(device.vendor.Item(kLed), cmd, length);
}

// ---- double feed, registration ---------------------------------------------

ScsiResponse SetDfdMode(DeviceState& device, const ScsiCommand& cmd)
{
    if (Length24(cmd) != 1 || cmd.dataOutLength < 1)
        return sense::ParameterListLength();
    if (cmd.dataOut[0] > 1)
        return InvalidParameterField();
    device.vendor.Item("dfdMode")[0] = cmd.dataOut[0];
    return ScsiResponse::Good();
}

// Qualifier 0: the document registration sensor; 1: the imprinter's.
ItemBytes* ResistItem(DeviceState& device, const ScsiCommand& cmd)
{
    switch (Qualifier(cmd)) {
    case 0:
        return &device.vendor.Item("resist");
    case 1:
        return &device.vendor.Item("imprinterResist");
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

// A write names one item; the page answers every item as a u16.
ScsiResponse WriteControl(DeviceState& device, const ScsiCommand& cmd)
{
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
    for (const auto& m : Map) {
        if (m.code == cmd.dataOut[ControlPage::ItemCode]) {
            DevicePage::SetWord(device.vendor.Item(kControlPage).data(), m.offset,
                                cmd.dataOut[ControlPage::ItemValue]);
            return ScsiResponse::Good();
        }
    }
    return InvalidParameterField();
}

// ---- kind-and-code parameters ----------------------------------------------

struct Parameter {
    uint32_t code;
    DataDirection direction;
    const char* item;  // null: measured, not stored
};
const Parameter Parameters[] = {
    {TxCdb::ParamGetInfraredDfd, DataDirection::In, "infraredDfd"},
    {TxCdb::ParamSetInfraredDfd, DataDirection::Out, "infraredDfd"},
    {TxCdb::ParamGetDummyScan, DataDirection::In, "dummyScan"},
    {TxCdb::ParamSetDummyScan, DataDirection::Out, "dummyScan"},
    {TxCdb::ParamGetCardMovement, DataDirection::In, "cardMovement"},
    {TxCdb::ParamSetCardMovement, DataDirection::Out, "cardMovement"},
    {TxCdb::ParamGetMotorSpeed, DataDirection::In, nullptr},
};

ScsiResponse KindAndCode(DeviceState& device, const ScsiCommand& cmd)
{
    uint32_t code = DevicePage::GetUInt24(cmd.cdb, TxCdb::VendorCode);
    for (const Parameter& p : Parameters) {
        if (p.code != code)
            continue;
        if (!p.item) {
            // The measured speed of the main motor: what it was told to run.
            ItemBytes speed(2);
            std::memcpy(speed.data(), device.vendor.Item(kMainMotor).data(), 2);
            TakeNextInSequence(device.vendor, "motorSpeed", speed);
            return AnswerItem(speed, Length24(cmd));
        }
        ItemBytes& item = device.vendor.Item(p.item);
        return p.direction == DataDirection::In ? AnswerItem(item, Length24(cmd)) : TakeItem(item, cmd, Length24(cmd));
    }
    return sense::InvalidCdbField();
}

// ---- analog page (E0, E1), imprinter -------------------------------------

ScsiResponse ReadAnalogPage(DeviceState& device, const ScsiCommand& cmd)
{
    if (Qualifier(cmd) != 3)
        return sense::InvalidCdbField();
    return AnswerItem(device.vendor.Item("adjustData"), Length24(cmd));
}

ScsiResponse WriteAnalogPage(DeviceState& device, const ScsiCommand& cmd)
{
    if (Qualifier(cmd) != 3)
        return sense::InvalidCdbField();
    return TakeItem(device.vendor.Item("adjustData"), cmd, Length24(cmd));
}

ScsiResponse ImprinterFlush(DeviceState& device, const ScsiCommand& cmd)
{
    if (Length24(cmd) != 1 || cmd.dataOutLength < 1)
        return sense::ParameterListLength();
    if (cmd.dataOut[0] & 0x80)
        return InvalidParameterField();
    device.vendor.Item("imprinterFlush")[0] = cmd.dataOut[0];
    return ScsiResponse::Good();
}

// ---- shading, status, paper out ------------------------------------------

const uint8_t ShadingStatusReads = 2;

ScsiResponse StartShading(DeviceState& device, const ScsiCommand&)
{
    device.vendor.Item("shadingBusy")[0] = ShadingStatusReads;
    return ScsiResponse::Good();
}

ScsiResponse GetStatus(DeviceState& device, const ScsiCommand& cmd)
{
    if (cmd.cdb[4] != StatusPage::Size)
        return sense::InvalidCdbField();
    ItemBytes page = device.vendor.Item("status");
    uint8_t& busy = device.vendor.Item("shadingBusy")[0];
    uint32_t status = DevicePage::GetDword(page.data(), StatusPage::Status) & ~StatusPage::ShadingBusy;
    if (busy) {
        status |= StatusPage::ShadingBusy;
        --busy;
    }
    DevicePage::SetDword(page.data(), StatusPage::Status, status);
    return ScsiResponse::Data(page);
}

ScsiResponse VendorE9(DeviceState& device, const ScsiCommand& cmd)
{
    if (Qualifier(cmd) != TxCdb::E9QualifierPaperOut)
        return sense::InvalidCdbField();
    uint32_t length = Length24(cmd);
    if (length != 4 || cmd.dataOutLength < length)
        return sense::ParameterListLength();
    ItemBytes& count = device.vendor.Item("paperOut");
    DevicePage::SetDword(count.data(), 0, DevicePage::GetDword(count.data(), 0) + 1);
    return ScsiResponse::Good();
}

// ---- scan-mode pages ------------------------------------------------------

ItemBytes* ScanModeItem(DeviceState& device, uint8_t page)
{
    char name[16];
    std::snprintf(name, sizeof name, "scanMode%02X", page);
    return FindVendorItem(device.vendor, name);
}

ScsiResponse SenseScanMode(DeviceState& device, const ScsiCommand& cmd)
{
    ItemBytes* item = ScanModeItem(device, cmd.cdb[TxCdb::ScanModePage]);
    if (!item || cmd.cdb[1] != TxCdb::SenseScanMode[1])
        return sense::InvalidCdbField();
    ItemBytes data = *item;
    data.resize(std::min<size_t>(data.size(), cmd.cdb[TxCdb::ScanModeListLength]));
    return ScsiResponse::Data(std::move(data));
}

ScsiResponse SelectScanMode(DeviceState& device, const ScsiCommand& cmd)
{
    if (cmd.cdb[1] != TxCdb::SelectScanMode[1])
        return sense::InvalidCdbField();
    size_t length = cmd.cdb[TxCdb::ScanModeListLength];
    if (length < TxCdb::ModePageLength + 1 || cmd.dataOutLength < length)
        return sense::ParameterListLength();
    ItemBytes* item = ScanModeItem(device, cmd.dataOut[TxCdb::ModePageCode]);
    if (!item || cmd.dataOut[TxCdb::ModePageLength] != item->size() - (TxCdb::ModePageLength + 1))
        return InvalidParameterField();
    if (length != item->size())
        return sense::ParameterListLength();
    std::memcpy(item->data(), cmd.dataOut, length);
    return ScsiResponse::Good();
}

// ---- registration --------------------------------------------------------

void Vendor(CommandTable& table, uint8_t subcode, CommandHandler handler, DataDirection direction)
{
    table.AddVendor(TxCdb::VendorFamily, subcode, {handler, 10, direction});
}

void SetWord(ItemBytes& item, size_t offset, uint32_t value)
{
    DevicePage::SetWord(item.data(), offset, value);
}

}  // namespace

VendorState::VendorState()
{
    for (const VendorItemDef& d : Items)
        items[d.name] = ItemBytes(d.size, 0);

    ItemBytes& ad = Item(kAdConverter);
    const uint8_t adValues[16] = {0x82, 0x7F, 0x80, 0x64, 0x9A, 0x98, 0x30, 0x2E,
                                  0x81, 0x7E, 0x55, 0x56, 0x10, 0x0F, 0xC8, 0xC6};
    std::copy(adValues, adValues + 16, ad.begin());
    ItemBytes& analog = Item(kAnalogData);
    for (size_t i = 0; i < analog.size(); ++i)
        analog[i] = (uint8_t)(0x60 + (i * 7) % 0x40);

    ItemBytes& dfd = Item(kDfdParameters);
    SetWord(dfd, 0, 0x0200);  // target level
    SetWord(dfd, 2, 0x0050);  // thickness
    SetWord(dfd, 4, 0x0001);  // paper
    SetWord(dfd, 6, 0x0300);  // receive light
    SetWord(Item("resist"), 0, 0x0100);
    SetWord(Item("resist"), 2, 0x0200);
    SetWord(Item("imprinterResist"), 0, 0x0110);
    SetWord(Item("imprinterResist"), 2, 0x0210);
    SetWord(Item(kFeedSensorLevel), 0, 0x0180);
    SetWord(Item(kScaling), 0, 0x8000);
    SetWord(Item(kDummyResolution), 0, 200);

    ItemBytes& control = Item(kControlPage);
    SetWord(control, ControlPage::RegistSlice, 0x80);
    SetWord(control, ControlPage::CardRegistSlice, 0x80);
    SetWord(control, ControlPage::CardApproachVoltage, 0xA0);
    SetWord(control, ControlPage::CurrentLimit, 0x40);
    SetWord(control, ControlPage::RegistTarget, 0xC0);
    SetWord(control, ControlPage::CardApproachTarget, 0xC0);

    // The analog values of an adjusted unit.
    ItemBytes& a = Item("adjustData");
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
    ItemBytes& l = Item(kLightAdjust);
    const uint16_t grayLED[6] = {620, 600, 580, 610, 590, 570};
    for (size_t i = 0; i < 6; ++i)
        SetWord(l, LP::GrayFrontLED + 2 * i, grayLED[i]);
    l[LP::GrayGainFront] = l[LP::GrayGainBack] = 15;
    l[LP::GrayOffsetFront] = l[LP::GrayOffsetBack] = 3;
    for (size_t i = 0; i < 6; ++i)
        SetWord(l, LP::RedDropFrontLED + 2 * i, 700 + 10 * (uint32_t)i);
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

    Item("scanMode30").assign(std::begin(TxCdb::DefineAddScanModeData), std::end(TxCdb::DefineAddScanModeData));
    Item("scanMode32").assign(std::begin(TxCdb::DefineScanModeData), std::end(TxCdb::DefineScanModeData));
    Item("scanMode34").assign(std::begin(TxCdb::DefineImprinterScanModeData),
                              std::end(TxCdb::DefineImprinterScanModeData));
    Item("scanMode36").assign(std::begin(TxCdb::DefineFilterScanModeData),
                              std::end(TxCdb::DefineFilterScanModeData));
}

const VendorItemDef* VendorItems(size_t* count)
{
    *count = sizeof Items / sizeof Items[0];
    return Items;
}

std::vector<uint8_t>* FindVendorItem(VendorState& vendor, const char* name)
{
    if (!name)
        return nullptr;
    auto it = vendor.items.find(name);
    return it == vendor.items.end() ? nullptr : &it->second;
}

void SetAdSequence(VendorState& vendor, const uint8_t* readings, size_t count)
{
    vendor.adSequence.assign(readings, readings + (readings ? count * AdReadingSize : 0));
    vendor.adNext = 0;
}

bool SetVendorSequence(VendorState& vendor, const char* name, const uint8_t* values, size_t size, size_t count)
{
    if (!name || size == 0 || (count && !values))
        return false;
    size_t expected = 2;  // "motorSpeed"
    if (std::strcmp(name, "motorSpeed") != 0) {
        if (std::strcmp(name, kSensorStatus) != 0 && std::strcmp(name, kAnalogData) != 0)
            return false;
        expected = vendor.Item(name).size();
    }
    if (size != expected)
        return false;
    if (count == 0) {
        vendor.sequences.erase(name);
        return true;
    }
    VendorState::Sequence& seq = vendor.sequences[name];
    seq.values.assign(values, values + size * count);
    seq.size = (uint32_t)size;
    seq.next = 0;
    return true;
}

void PutVendorState(ByteWriter& w, const VendorState& vendor)
{
    w.U32((uint32_t)vendor.items.size());
    for (const auto& item : vendor.items) {
        w.Text(item.first);
        w.Blob(item.second);
    }
    w.Blob(vendor.adSequence);
    w.U32(vendor.adNext);
    w.U32((uint32_t)vendor.sequences.size());
    for (const auto& seq : vendor.sequences) {
        w.Text(seq.first);
        w.U32(seq.second.size);
        w.Blob(seq.second.values);
        w.U32(seq.second.next);
    }
}

bool GetVendorState(ByteReader& r, VendorState* vendor)
{
    VendorState v;
    uint32_t n = r.U32();
    if (n != v.items.size())
        return false;
    for (uint32_t i = 0; i < n && r.Ok(); ++i) {
        std::string name = r.Text();
        std::vector<uint8_t> bytes = r.Blob();
        auto it = v.items.find(name);
        if (it == v.items.end() || it->second.size() != bytes.size())
            return false;
        it->second = std::move(bytes);
    }
    v.adSequence = r.Blob();
    v.adNext = r.U32();
    uint32_t sequences = r.U32();
    for (uint32_t i = 0; i < sequences && r.Ok(); ++i) {
        std::string name = r.Text();
        VendorState::Sequence seq;
        seq.size = r.U32();
        seq.values = r.Blob();
        seq.next = r.U32();
        if (seq.size == 0 || seq.values.size() % seq.size != 0)
            return false;
        v.sequences[name] = std::move(seq);
    }
    if (!r.Ok() || v.adSequence.size() % AdReadingSize != 0)
        return false;
    *vendor = std::move(v);
    return true;
}

void AddVendorCommands(CommandTable& table)
{
    const DataDirection In = DataDirection::In, Out = DataDirection::Out, None = DataDirection::None;
    Vendor(table, 0x50, MainFirmwareOnly<WriteNamed<kMainMotor>>, Out);
    Vendor(table, 0x5E, MainFirmwareOnly<PickMotor>, Out);
    Vendor(table, 0x5F, MainFirmwareOnly<FlatBedOrSwitches>, Out);
    Vendor(table, 0x53, MainFirmwareOnly<WriteLed>, Out);
    Vendor(table, 0x52, MainFirmwareOnly<ReadSequenced<kSensorStatus>>, In);
    Vendor(table, 0x55, MainFirmwareOnly<ReadAdConverter>, In);
    Vendor(table, 0x29, MainFirmwareOnly<ReadSequenced<kAnalogData>>, In);
    Vendor(table, 0x20, MainFirmwareOnly<ReadNamed<kDfdParameters>>, In);
    Vendor(table, 0x21, MainFirmwareOnly<WriteNamed<kDfdParameters>>, Out);
    Vendor(table, 0xC9, MainFirmwareOnly<SetDfdMode>, Out);
    Vendor(table, 0x47, MainFirmwareOnly<GetResist>, In);
    Vendor(table, 0x48, MainFirmwareOnly<SetResist>, Out);
    Vendor(table, 0x4D, MainFirmwareOnly<ReadNamed<kFeedSensorLevel>>, In);
    Vendor(table, 0x4E, MainFirmwareOnly<WriteNamed<kFeedSensorLevel>>, Out);
    Vendor(table, 0x43, MainFirmwareOnly<ReadNamed<kScaling>>, In);
    Vendor(table, 0x44, MainFirmwareOnly<WriteNamed<kScaling>>, Out);
    Vendor(table, 0xAE, MainFirmwareOnly<ReadNamed<kControlPage>>, In);
    Vendor(table, 0xAF, MainFirmwareOnly<WriteControl>, Out);
    Vendor(table, 0x4B, MainFirmwareOnly<ReadNamed<kDummyResolution>>, In);
    Vendor(table, 0x4C, MainFirmwareOnly<WriteNamed<kDummyResolution>>, Out);
    Vendor(table, 0x1E, MainFirmwareOnly<ReadNamed<kLightAdjust>>, In);
    Vendor(table, 0x1F, MainFirmwareOnly<WriteNamed<kLightAdjust>>, Out);
    Vendor(table, 0xD6, MainFirmwareOnly<ReadNamed<kImprinterStatus>>, In);
    Vendor(table, 0xCC, MainFirmwareOnly<ImprinterFlush>, Out);
    for (const Parameter& p : Parameters)
        table.AddVendorCode(TxCdb::VendorFamily, TxCdb::ParameterKind, p.code,
                            {MainFirmwareOnly<KindAndCode>, 10, p.direction});
    table.Add(0xE0, {MainFirmwareOnly<ReadAnalogPage>, 10, In});
    table.Add(0xE1, {MainFirmwareOnly<WriteAnalogPage>, 10, Out});
    table.Add(0xC2, {MainFirmwareOnly<StartShading>, 6, None});
    table.Add(0xC5, {MainFirmwareOnly<GetStatus>, 6, In});
    table.Add(0xE9, {MainFirmwareOnly<VendorE9>, 10, Out});
    table.Add(0xD5, {MainFirmwareOnly<SenseScanMode>, 6, In});
    table.Add(0xD6, {MainFirmwareOnly<SelectScanMode>, 6, Out});
}

}  // namespace txemu
