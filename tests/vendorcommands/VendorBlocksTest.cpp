// Every vendor command's blocks and data as the device received them, and
// where the device's answer lands.
#include "VendorFixture.h"
#include "SenseCodes.h"

#include <functional>

namespace {

typedef std::vector<BYTE> Bytes_;

// Builds a 10-byte FF block with the sub-code in byte 2, the optional bytes 4 and 5, and the
// length in byte 8: Ff(0x50, 3) gives FF 00 50 00 00 00 00 00 03 00.
Bytes_ Ff(int sub, int length, int b4 = 0, int b5 = 0)
{
    return Bytes({0xFF, 0, sub, 0, b4, b5, 0, 0, length, 0});
}

// An FF 80 parameter block with the parameter code in byte 5. The length fits only in byte 8, so
// the 1024-byte wave read below writes its block out in full.
Bytes_ Param(int code, int length)
{
    return Bytes({0xFF, 0, 0x80, 0, 0, code, 0, 0, length, 0});
}

// ---- commands that send data ----------------------------------------------

struct SendCase {
    const char* name;
    std::function<void(CScanner&)> call;
    std::vector<Bytes_> cdbs;  // every block, in order
    Bytes_ data;               // what the last block sent
};

// A 64-byte control page with the code in byte 0, the value in byte 1 and zeros after, matching
// the 0x40 length of FF AF.
Bytes_ Control(int code, int value)
{
    Bytes_ d(64, 0);
    d[0] = (BYTE)code;
    d[1] = (BYTE)value;
    return d;
}

// Motor speeds go out big-endian, followed by a flag byte: 0x1234 with TRUE, FALSE sends 12 34 02,
// and 100 with FALSE, TRUE sends 00 64 01. The pick run puts 300 (0x012C) in bytes 2 and 3; the
// halt puts 200 (0xC8) there. A nonzero DFD mode such as 5 is sent as 1, and a flush of 0xFF is
// sent as 0x7F. Dummy-scan settings and paper-out each take two blocks, and only the last block's
// data is compared.
const SendCase SendCases[] = {
    {"MainMotorStart", [](CScanner& s) { s.CmdMainMotorStart(0x1234, TRUE, FALSE); }, {Ff(0x50, 3)},
     Bytes({0x12, 0x34, 0x02})},
    {"MainMotorStartFlagB", [](CScanner& s) { s.CmdMainMotorStart(100, FALSE, TRUE); }, {Ff(0x50, 3)},
     Bytes({0x00, 0x64, 0x01})},
    {"MainMotorStop", [](CScanner& s) { s.CmdMainMotorStop(); }, {Ff(0x50, 3)}, Bytes({0, 0, 0})},
    {"PickMotorRun", [](CScanner& s) { s.CmdPickMotorRun(300, 5, 1); }, {Ff(0x5E, 8)},
     Bytes({0x11, 0, 0x01, 0x2C, 0x00, 0x05, 0, 0x00})},
    {"PickMotorHalt", [](CScanner& s) { s.CmdPickMotorHalt(200, 0, 0); }, {Ff(0x5E, 8)},
     Bytes({0x12, 0x00, 0x00, 0xC8, 0x00, 0x00, 0x00, 0x01})},
    {"PickMotorStart", [](CScanner& s) { s.CmdPickMotorStart(0x0102, TRUE, TRUE); }, {Ff(0x5E, 3)},
     Bytes({0x01, 0x02, 0x03})},
    {"PickMotorStop", [](CScanner& s) { s.CmdPickMotorStop(); }, {Ff(0x5E, 3)}, Bytes({0, 0, 0})},
    {"FlatBedMotorStartA", [](CScanner& s) { s.CmdFlatBedMotorStart(TRUE, FALSE); }, {Ff(0x5F, 3)},
     Bytes({0, 1, 1})},
    {"FlatBedMotorStartB", [](CScanner& s) { s.CmdFlatBedMotorStart(FALSE, TRUE); }, {Ff(0x5F, 3)},
     Bytes({0, 1, 2})},
    {"FlatBedMotorStop", [](CScanner& s) { s.CmdFlatBedMotorStop(); }, {Ff(0x5F, 3)}, Bytes({0, 0, 0})},
    {"LedBackBlue", [](CScanner& s) { s.CmdSetLED(0, 0, 0, 0, 0, 1, 0); }, {Ff(0x53, 5)}, Bytes({0x01, 0, 0, 0, 0})},
    {"LedFrontRedBackRed", [](CScanner& s) { s.CmdSetLED(1, 0, 0, 1, 0, 0, 0); }, {Ff(0x53, 5)},
     Bytes({0x44, 0, 0, 0, 0})},
    {"LedAllWithExtra", [](CScanner& s) { s.CmdSetLED(1, 2, 3, 4, 5, 6, 7); }, {Ff(0x53, 5)},
     Bytes({0x77, 0, 1, 0, 0})},
    {"LedFrontGreenBlueBackGreen", [](CScanner& s) { s.CmdSetLED(0, 1, 1, 0, 1, 0, 0); }, {Ff(0x53, 5)},
     Bytes({0x32, 0, 0, 0, 0})},
    {"WriteDfdParametersLong",
     [](CScanner& s) {
         // 70 bytes are given but the block length is 0x40, so only the first 64 bytes (1 to 64)
         // reach the device.
         CByteArray b;
         for (int i = 0; i < 70; ++i)
             b.Add((BYTE)(i + 1));
         s.CmdWriteDfdParameters(b);
     },
     {Ff(0x21, 0x40)},
     [] {
         Bytes_ d;
         for (int i = 0; i < 64; ++i)
             d.push_back((BYTE)(i + 1));
         return d;
     }()},
    {"WriteDfdParametersShort",
     [](CScanner& s) {
         // Three bytes are sent as a full 64-byte block, padded with zeros.
         CByteArray b;
         b.Add(9);
         b.Add(8);
         b.Add(7);
         s.CmdWriteDfdParameters(b);
     },
     {Ff(0x21, 0x40)},
     Padded(Bytes({9, 8, 7}), 64)},
    {"SetDfdParameters", [](CScanner& s) { s.SetDfdParameters(1, 0x0203, 0xFFFF, 0x1234); }, {Ff(0x21, 0x40)},
     Padded(Bytes({0, 1, 2, 3, 0xFF, 0xFF, 0x12, 0x34}), 64)},
    {"SetDfdModeOn", [](CScanner& s) { s.CmdSetDfdMode(5); }, {Ff(0xC9, 1)}, Bytes({1})},
    {"SetDfdModeOff", [](CScanner& s) { s.CmdSetDfdMode(FALSE); }, {Ff(0xC9, 1)}, Bytes({0})},
    {"SetResistData", [](CScanner& s) { s.CmdSetResistData(0x0102, 0x0304); }, {Ff(0x48, 4)},
     Bytes({1, 2, 3, 4})},
    {"SetImprinterResistData", [](CScanner& s) { s.CmdSetImprinterResistData(0x0A0B, 0x0C0D); },
     {Ff(0x48, 4, 0, 1)}, Bytes({0x0A, 0x0B, 0x0C, 0x0D})},
    {"SetFeedSensorLevel", [](CScanner& s) { s.CmdSetFeedSensorLevel(0x1FF); }, {Ff(0x4E, 2)}, Bytes({1, 0xFF})},
    {"SetScalingAdjust", [](CScanner& s) { s.CmdSetScalingAdjust(0x7F80); }, {Ff(0x44, 2)}, Bytes({0x7F, 0x80})},
    {"SetControlValue04", [](CScanner& s) { s.SetControlValue04(0x33); }, {Ff(0xAF, 0x40)}, Control(0x04, 0x33)},
    {"SetRegistSensorSliceLevel", [](CScanner& s) { s.SetRegistSensorSliceLevel(0x90); }, {Ff(0xAF, 0x40)},
     Control(0x21, 0x90)},
    {"SetControlValue22", [](CScanner& s) { s.SetControlValue22(7); }, {Ff(0xAF, 0x40)}, Control(0x22, 7)},
    {"SetCardApproachSensorVoltage", [](CScanner& s) { s.SetCardApproachSensorVoltage(0xA5); }, {Ff(0xAF, 0x40)},
     Control(0x23, 0xA5)},
    {"SetRegistSensorTarget", [](CScanner& s) { s.SetRegistSensorTarget(0xC1); }, {Ff(0xAF, 0x40)},
     Control(0x41, 0xC1)},
    {"SetCardApproachSensorTarget", [](CScanner& s) { s.SetCardApproachSensorTarget(0xC2); }, {Ff(0xAF, 0x40)},
     Control(0x43, 0xC2)},
    {"SetInfraredDfd", [](CScanner& s) { s.CmdSetInfraredDfd(5); }, {Param(0x51, 1)}, Bytes({5})},
    {"SetParameterCardMovement",
     [](CScanner& s) {
         // Code 0xAD is written through FF 80 with one data byte.
         BYTE b = 1;
         s.CmdSetParameter(0x80, 0xAD, &b, 1);
     },
     {Param(0xAD, 1)}, Bytes({1})},
    {"SetDummyScanResolution", [](CScanner& s) { s.SetDummyScanResolution(600); }, {Ff(0x4C, 2)},
     Bytes({0x02, 0x58})},
    {"SetDummyScanSetting", [](CScanner& s) { s.CmdSetDummyScanSetting(1, 300, 1, 0); },
     {Ff(0x4C, 2), Param(0x8D, 0x20)}, Padded(Bytes({1, 0, 1}), 32)},
    {"SetDummyScanSettingCard", [](CScanner& s) { s.CmdSetDummyScanSetting(0, 200, 0, 1); },
     {Ff(0x4C, 2), Param(0x8D, 0x20)}, Padded(Bytes({0, 1, 0}), 32)},
    {"ImprinterFlush", [](CScanner& s) { s.CmdImprinterFlush(0xFF); }, {Ff(0xCC, 1)}, Bytes({0x7F})},
    {"StartShading", [](CScanner& s) { s.CmdStartShading(); }, {Bytes({0xC2, 0, 0, 0, 0, 0})}, Bytes_()},
    {"VendorE9",
     [](CScanner& s) {
         // The first argument, 3, appears in byte 5 of the E9 block, and the length byte is the
         // array's size of 4.
         CByteArray b;
         b.Add(0xAB);
         b.Add(0xCD);
         b.Add(0xEF);
         b.Add(0x01);
         s.CmdVendorE9(3, b);
     },
     {Bytes({0xE9, 0, 0, 0, 0, 3, 0, 0, 4, 0})}, Bytes({0xAB, 0xCD, 0xEF, 0x01})},
    {"CmdPaperOut", [](CScanner& s) { s.CmdPaperOut(); }, {Bytes({0xE9, 0, 0, 0, 0, 3, 0, 0, 4, 0})},
     Bytes({0, 0, 0, 0})},
    {"PaperOut", [](CScanner& s) { EXPECT_EQ(TRUE, s.PaperOut()); },
     {Ff(0xCF, 0x18), Bytes({0xE9, 0, 0, 0, 0, 3, 0, 0, 4, 0})}, Bytes({0, 0, 0, 0})},
    {"WriteDelayData",
     [](CScanner& s) {
         // The block length of 6 matches the six values given.
         const BYTE d[CScanner::DelayDataSize] = {9, 8, 7, 6, 5, 255};
         s.CmdWriteDelayData(d);
     },
     {Ff(0xB1, 6)}, Bytes({9, 8, 7, 6, 5, 255})},
};

class VendorSendTest : public VendorTest, public testing::WithParamInterface<SendCase> {};

// Every block must match in order and be accepted by the device; only the last block's data is
// compared.
TEST_P(VendorSendTest, BlocksAndDataReachTheDevice)
{
    const SendCase& c = GetParam();
    c.call(*scanner);
    std::vector<ScannerCommand> cmds = Commands();
    ASSERT_EQ(c.cdbs.size(), cmds.size());
    for (size_t i = 0; i < cmds.size(); ++i) {
        EXPECT_EQ(c.cdbs[i], cmds[i].Cdb()) << "block " << i;
        EXPECT_TRUE(cmds[i].entry.good) << "block " << i << " refused: " << (int)cmds[i].entry.senseKey << "/"
                                        << std::hex << (int)cmds[i].entry.asc;
    }
    EXPECT_EQ(c.data, DataOut(cmds.back()));
}

INSTANTIATE_TEST_SUITE_P(Vendor, VendorSendTest, testing::ValuesIn(SendCases),
                         [](const testing::TestParamInfo<SendCase>& i) { return std::string(i.param.name); });

// ---- commands that read ----------------------------------------------------

typedef std::vector<long> Results;

// Widens each byte to long so that answers of any width can be compared in one vector.
Results ArrayResult(const CByteArray& a)
{
    Results r;
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        r.push_back(a[i]);
    return r;
}

Results BytesResult(const Bytes_& b)
{
    return Results(b.begin(), b.end());
}

// The item is loaded with bytes before the call; expected holds what the call returns or fills in.
struct ReadCase {
    const char* name;
    const char* item;  // scripted with `bytes` first
    Bytes_ bytes;
    std::vector<Bytes_> cdbs;
    std::function<Results(CScanner&)> call;
    Results expected;
};

const Bytes_ Seq16 = Pattern(16, 0x10);
const Bytes_ Seq64 = Pattern(64, 0x20);
const Bytes_ Seq128 = Pattern(128, 0x30);

// Two-byte answers are read big-endian and unsigned, so F3 04 gives 0xF304 and 01 90 gives 400.
// The motor speed comes from the first two of three bytes, 01 2C giving 300, and the DFD sensor
// level is byte 3 of the 16-byte AD page. The imprinter cases pair TRUE, TRUE with bit 0x80 of
// byte 2 and bit 0x20 of byte 3 clear and all other bits set, and FALSE, FALSE with only those
// bits set. The status answer splits into two big-endian DWORDs, 0x81000005 and 0x109, and the
// call without a pointer returns the same first word.
const ReadCase ReadCases[] = {
    {"SensorStatus", "sensorStatus", Bytes({0x12, 0x34, 0x56, 0x78}), {Ff(0x52, 4)},
     [](CScanner& s) {
         CByteArray a;
         s.CmdReadSensorStatus(a);
         return ArrayResult(a);
     },
     {0x12, 0x34, 0x56, 0x78}},
    {"ADConverter", "adConverter", Seq16, {Ff(0x55, 0x10)},
     [](CScanner& s) {
         CByteArray a;
         s.CmdReadADConverter(a);
         return ArrayResult(a);
     },
     BytesResult(Seq16)},
    {"DfdSensorLevel", "adConverter", Padded(Bytes({1, 2, 3, 0xE7}), 16), {Ff(0x55, 0x10)},
     [](CScanner& s) { return Results{s.GetDfdSensorLevel()}; }, {0xE7}},
    {"AnalogData", "analogData", Seq128, {Ff(0x29, 0x80)},
     [](CScanner& s) {
         CByteArray a;
         s.CmdReadAnalogData(a);
         return ArrayResult(a);
     },
     BytesResult(Seq128)},
    {"DfdParameters", "dfdParameters", Seq64, {Ff(0x20, 0x40)},
     [](CScanner& s) {
         CByteArray a;
         a.SetSize(3);  // resized to the page
         s.CmdReadDfdParameters(a);
         return ArrayResult(a);
     },
     BytesResult(Seq64)},
    {"ResistData", "resist", Bytes({0x01, 0x02, 0xF3, 0x04}), {Ff(0x47, 4)},
     [](CScanner& s) {
         int a = -1, b = -1;
         s.CmdGetResistData(a, b);
         return Results{a, b};
     },
     {0x0102, 0xF304}},
    {"ImprinterResistData", "imprinterResist", Bytes({0x05, 0x06, 0x07, 0x08}), {Ff(0x47, 4, 0, 1)},
     [](CScanner& s) {
         int a = -1, b = -1;
         s.CmdGetImprinterResistData(a, b);
         return Results{a, b};
     },
     {0x0506, 0x0708}},
    {"FeedSensorLevel", "feedSensorLevel", Bytes({0xAB, 0xCD}), {Ff(0x4D, 2)},
     [](CScanner& s) { return Results{s.CmdGetFeedSensorLevel()}; }, {0xABCD}},
    {"ScalingAdjust", "scaling", Bytes({0x80, 0x12}), {Ff(0x43, 2)},
     [](CScanner& s) { return Results{s.CmdGetScalingAdjust()}; }, {0x8012}},
    {"ControlPage", "controlPage", Seq64, {Ff(0xAE, 0x40)},
     [](CScanner& s) {
         CByteArray a;
         s.CmdReadControlPage(a);
         return ArrayResult(a);
     },
     BytesResult(Seq64)},
    {"InfraredDfd", "infraredDfd", Bytes({0x9C}), {Param(0x50, 1)},
     [](CScanner& s) { return Results{s.CmdGetInfraredDfd()}; }, {0x9C}},
    {"MotorSpeed", "mainMotor", Bytes({0x01, 0x2C, 0x00}), {Param(0xAE, 2)},
     [](CScanner& s) { return Results{s.CmdGetMotorSpeed()}; }, {300}},
    {"GetParameterCardMovement", "cardMovement", Bytes({0x01}), {Param(0xAC, 1)},
     [](CScanner& s) {
         // Prefilled with 0xEE so that a byte the read leaves untouched would show.
         BYTE b = 0xEE;
         s.CmdGetParameter(0x80, 0xAC, &b, 1);
         return Results{b};
     },
     {1}},
    {"DelayData", "delay", Bytes({16, 12, 8, 4, 6, 3}), {Ff(0xB0, 6)},
     [](CScanner& s) {
         BYTE d[CScanner::DelayDataSize] = {};
         s.CmdReadDelayData(d);
         return Results(d, d + CScanner::DelayDataSize);
     },
     {16, 12, 8, 4, 6, 3}},
    {"DfdWave", "dfdWave", Pattern(1024, 0x40), {Bytes({0xFF, 0, 0x80, 0, 0, 0xFF, 0, 0x04, 0x00, 0})},
     [](CScanner& s) {
         // Prefilled with 0xEE so that any part of the 1024 bytes the read does not fill would
         // show.
         Bytes_ wave(1024, 0xEE);
         s.CmdGetParameter(0x80, 0xFF, wave.data(), (DWORD)wave.size());
         return BytesResult(wave);
     },
     BytesResult(Pattern(1024, 0x40))},
    {"DummyScanResolution", "dummyResolution", Bytes({0x01, 0x90}), {Ff(0x4B, 2)},
     [](CScanner& s) { return Results{s.GetDummyScanResolution()}; }, {400}},
    {"DummyScanSetting", "dummyScan", Padded(Bytes({1, 1, 0, 9}), 32), {Ff(0x4B, 2), Param(0x8C, 0x20)},
     [](CScanner& s) {
         int mode = -1, res = -1, colour = -1, medium = -1;
         s.CmdGetDummyScanSetting(mode, res, colour, medium);
         return Results{mode, res, colour, medium};
     },
     {1, 200, 0, 1}},
    {"ImprinterStatusBothClear", "imprinterStatus", Padded(Bytes({0xFF, 0xFF, 0x7F, 0xDF}), 10), {Ff(0xD6, 0x0A)},
     [](CScanner& s) {
         BOOL a = -1, b = -1;
         s.CmdReadImprinterStatus(a, b);
         return Results{a, b};
     },
     {TRUE, TRUE}},
    {"ImprinterStatusBothSet", "imprinterStatus", Padded(Bytes({0, 0, 0x80, 0x20}), 10), {Ff(0xD6, 0x0A)},
     [](CScanner& s) {
         BOOL a = -1, b = -1;
         s.CmdReadImprinterStatus(a, b);
         return Results{a, b};
     },
     {FALSE, FALSE}},
    {"Status", "status", Bytes({0x81, 0x00, 0x00, 0x05, 0x00, 0x00, 0x01, 0x09}), {Bytes({0xC5, 0, 0, 0, 8, 0})},
     [](CScanner& s) {
         DWORD second = 0;
         DWORD first = s.CmdGetStatus(&second);
         return Results{(long)first, (long)second, (long)s.CmdGetStatus()};
     },
     {(long)0x81000005, 0x109, (long)0x81000005}},
};

class VendorReadTest : public VendorTest, public testing::WithParamInterface<ReadCase> {};

// Only the expected leading blocks are checked, so a read may send further blocks after them.
TEST_P(VendorReadTest, AnswerLandsWhereTheCallerLooks)
{
    const ReadCase& c = GetParam();
    SetItem(c.item, c.bytes);
    Results got = c.call(*scanner);
    EXPECT_EQ(c.expected, got);
    std::vector<ScannerCommand> cmds = Commands();
    ASSERT_LE(c.cdbs.size(), cmds.size());
    for (size_t i = 0; i < c.cdbs.size(); ++i) {
        EXPECT_EQ(c.cdbs[i], cmds[i].Cdb()) << "block " << i;
        EXPECT_TRUE(cmds[i].entry.good) << "block " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Vendor, VendorReadTest, testing::ValuesIn(ReadCases),
                         [](const testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.name); });

// ---- what the device keeps -------------------------------------------------

TEST_F(VendorTest, DeviceKeepsWhatWasWrittenAndAnswersItBack)
{
    // After each write, the device's stored state must answer back the same values. The main motor
    // at 250 with both flags stores 00 FA 03, and the pick run at 180 stores 00 B4 00.
    scanner->CmdMainMotorStart(250, TRUE, TRUE);
    scanner->CmdPickMotorRun(180, 2, 0);
    scanner->CmdSetLED(1, 0, 1, 0, 1, 0, 1);
    scanner->SetDfdParameters(10, 20, 30, 40);
    scanner->CmdSetResistData(0x111, 0x222);
    scanner->CmdSetFeedSensorLevel(0x0345);
    scanner->CmdSetScalingAdjust(0x7FF0);
    scanner->SetRegistSensorTarget(0xB7);
    scanner->CmdSetInfraredDfd(3);
    scanner->CmdSetDummyScanSetting(1, 300, 1, 1);

    EXPECT_EQ(Bytes({0x00, 0xFA, 0x03}), Item("mainMotor"));
    EXPECT_EQ(Bytes({0x00, 0xB4, 0x00}), Item("pickMotor")) << "a run order turns the pick motor";
    EXPECT_EQ(Bytes({0x52, 0, 1, 0, 0}), Item("led"));
    EXPECT_EQ(250, scanner->CmdGetMotorSpeed());

    CByteArray dfd;
    scanner->CmdReadDfdParameters(dfd);
    EXPECT_EQ(Padded(Bytes({0, 10, 0, 20, 0, 30, 0, 40}), 64), Bytes_(dfd.GetData(), dfd.GetData() + 64));
    int a = 0, b = 0;
    scanner->CmdGetResistData(a, b);
    EXPECT_EQ(0x111, a);
    EXPECT_EQ(0x222, b);
    EXPECT_EQ(0x0345, scanner->CmdGetFeedSensorLevel());
    EXPECT_EQ(0x7FF0, scanner->CmdGetScalingAdjust());
    CByteArray control;
    scanner->CmdReadControlPage(control);
    // The registration target comes back big-endian at control-page offsets 18 and 19.
    EXPECT_EQ(0x00B7, control[18] << 8 | control[19]) << "registration target at offset 18";
    EXPECT_EQ(3, scanner->CmdGetInfraredDfd());
    int mode = 0, res = 0, colour = 0, medium = 0;
    scanner->CmdGetDummyScanSetting(mode, res, colour, medium);
    EXPECT_EQ((std::vector<int>{1, 300, 1, 1}), (std::vector<int>{mode, res, colour, medium}));

    // Stopping the main motor and halting the pick motor zero both stores, and the speed then
    // reads 0.
    scanner->CmdMainMotorStop();
    scanner->CmdPickMotorHalt(180, 0, 0);
    EXPECT_EQ(Bytes({0, 0, 0}), Item("mainMotor"));
    EXPECT_EQ(Bytes({0, 0, 0}), Item("pickMotor"));
    EXPECT_EQ(0, scanner->CmdGetMotorSpeed());
}

TEST_F(VendorTest, DeviceShadingIsBusyForAWhileAfterItStarts)
{
    // Bit 0x2000000 of the status is the busy flag; it must be clear before shading, set right
    // after it starts, and clear again within at most ten polls.
    EXPECT_EQ(0u, scanner->CmdGetStatus() & 0x2000000);
    scanner->CmdStartShading();
    EXPECT_NE(0u, scanner->CmdGetStatus() & 0x2000000);
    DWORD status = 0;
    for (int i = 0; i < 10 && (status = scanner->CmdGetStatus()) & 0x2000000; ++i) {
    }
    EXPECT_EQ(0u, status & 0x2000000) << "shading never finished";
}

// A successful paper-out counts one sheet in the 4-byte item. An E9 refused with key 2 and ASC
// 0x3A must return FALSE and leave the count at 1.
TEST_F(VendorTest, PaperOutCountsEachSheetAndAnswersZeroWhenRefused)
{
    EXPECT_EQ(TRUE, scanner->PaperOut());
    EXPECT_EQ(Bytes({0, 0, 0, 1}), Item("paperOut"));
    FailNext(emu, 0xE9, 2, 0x3A, 0);
    EXPECT_EQ(FALSE, scanner->PaperOut());
    EXPECT_EQ(Bytes({0, 0, 0, 1}), Item("paperOut"));
}

TEST_F(VendorTest, MotorCheckRunsBothMotorsForTheWaitTime)
{
    // The run must take the 150 ms wait; the 10 ms margin allows for the coarse resolution of
    // GetTickCount. The blocks are: stop both motors, run both at 100 (00 64 00), then stop both
    // again.
    scanner->m_Settings.m_MotorCheckWaitTime = 150;
    DWORD start = GetTickCount();
    scanner->RunMotorCheck();
    DWORD elapsed = GetTickCount() - start;
    EXPECT_GE(elapsed, 140u);

    std::vector<Bytes_> expectCdbs = {Ff(0x50, 3), Ff(0x5E, 3), Ff(0x50, 3), Ff(0x5E, 3), Ff(0x50, 3), Ff(0x5E, 3)};
    std::vector<Bytes_> expectData = {Bytes({0, 0, 0}),    Bytes({0, 0, 0}), Bytes({0, 100, 0}),
                                      Bytes({0, 100, 0}),  Bytes({0, 0, 0}), Bytes({0, 0, 0})};
    std::vector<ScannerCommand> cmds = Commands();
    ASSERT_EQ(expectCdbs.size(), cmds.size());
    for (size_t i = 0; i < cmds.size(); ++i) {
        EXPECT_EQ(expectCdbs[i], cmds[i].Cdb()) << i;
        EXPECT_EQ(expectData[i], DataOut(cmds[i])) << i;
    }

    std::vector<std::string> texts;
    // Each message taken from PeekProgress is deleted here, and only string messages are
    // collected.
    while (CMessage* m = scanner->PeekProgress()) {
        if (auto* s = dynamic_cast<CMessageString*>(m))
            texts.push_back((const char*)*s);
        delete m;
    }
    EXPECT_EQ((std::vector<std::string>{"Motor Check Start.", "Motor Check Hi Speed.", "Motor Check End."}), texts);
}

TEST_F(VendorTest, MotorCheckPassesAMotorFaultOn)
{
    // A zero wait keeps the test short; the sense injected on the FF command must reach the caller
    // as a CCmdError carrying that sense.
    scanner->m_Settings.m_MotorCheckWaitTime = 0;
    emu.InjectSense(0xFF, SENSE_INTERNAL_FAILURE, 1);
    std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->RunMotorCheck(); });
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->IsSense(SENSE_INTERNAL_FAILURE));
}

} // namespace
