// Which vendor commands swallow device errors and which pass them on, the
// boot program's refusals, and the device's answer to malformed blocks.
#include "VendorFixture.h"
#include "SenseCodes.h"

#include <functional>

namespace {

// One row of the parameterised failure test: the name becomes the test's suffix, and the opcode
// picks which block the emulator fails next. The flag says whether the command must absorb the
// error or let a CCmdError reach the test, and the call runs the command and may check its
// outputs.
struct FailCase {
    const char* name;
    int opcode;  // of the block made to fail
    bool swallowed;
    std::function<void(CScanner&)> call;
};

// Some commands appear twice with different opcodes, so each block of a multi-block command is
// failed in turn. CmdUpdateScanMode is failed at 0xD5 and then at 0xD6. PaperOut and CmdPaperOut
// both fail at 0xE9 but expect opposite outcomes.
const FailCase FailCases[] = {
    {"UpdateScanModeSense", 0xD5, true, [](CScanner& s) { s.CmdUpdateScanMode(); }},
    {"UpdateScanModeSelect", 0xD6, true, [](CScanner& s) { s.CmdUpdateScanMode(); }},
    {"ReadControlPage", 0xFF, true,
     [](CScanner& s) {
         CByteArray a;
         // The non-zero seed byte shows the page was rewritten. After the failed read the array
         // must hold 64 zero bytes, not the seed.
         a.Add(0x55);
         s.CmdReadControlPage(a);
         EXPECT_EQ(64, a.GetSize());
         for (INT_PTR i = 0; i < a.GetSize(); ++i)
             EXPECT_EQ(0, a[i]) << "a failed read leaves the page zeroed";
     }},
    {"SetControlValue04", 0xFF, true, [](CScanner& s) { s.SetControlValue04(1); }},
    {"SetRegistSensorSliceLevel", 0xFF, true, [](CScanner& s) { s.SetRegistSensorSliceLevel(1); }},
    {"SetControlValue22", 0xFF, true, [](CScanner& s) { s.SetControlValue22(1); }},
    {"SetCardApproachSensorVoltage", 0xFF, true, [](CScanner& s) { s.SetCardApproachSensorVoltage(1); }},
    {"SetRegistSensorTarget", 0xFF, true, [](CScanner& s) { s.SetRegistSensorTarget(1); }},
    {"SetCardApproachSensorTarget", 0xFF, true, [](CScanner& s) { s.SetCardApproachSensorTarget(1); }},
    {"GetDummyScanResolution", 0xFF, true, [](CScanner& s) { EXPECT_EQ(0, s.GetDummyScanResolution()); }},
    {"SetDummyScanResolution", 0xFF, true, [](CScanner& s) { s.SetDummyScanResolution(300); }},
    {"GetDummyScanSetting", 0xFF, true,
     [](CScanner& s) {
         // Each output starts at a distinct value, so the checks below can tell which outputs the
         // command wrote and which it left alone.
         int mode = 7, res = 8, colour = 9, medium = 10;
         s.CmdGetDummyScanSetting(mode, res, colour, medium);
         EXPECT_EQ(8, res) << "the failed resolution read keeps the caller's value";
         EXPECT_EQ(0, mode) << "the page read still ran";
     }},
    {"SetDummyScanSetting", 0xFF, true, [](CScanner& s) { s.CmdSetDummyScanSetting(1, 300, 1, 1); }},
    {"ReadLightAdjustDataQuiet", 0xFF, true, [](CScanner& s) { EXPECT_EQ(TRUE, s.ReadLightAdjustDataQuiet()); }},
    {"PaperOut", 0xE9, true, [](CScanner& s) { EXPECT_EQ(FALSE, s.PaperOut()); }},
    // Everything else passes the device's error on.
    {"MainMotorStart", 0xFF, false, [](CScanner& s) { s.CmdMainMotorStart(100, 0, 0); }},
    {"SetLED", 0xFF, false, [](CScanner& s) { s.CmdSetLED(1, 1, 1, 1, 1, 1, 0); }},
    {"ReadSensorStatus", 0xFF, false,
     [](CScanner& s) {
         CByteArray a;
         s.CmdReadSensorStatus(a);
     }},
    {"GetScalingAdjust", 0xFF, false, [](CScanner& s) { s.CmdGetScalingAdjust(); }},
    {"GetInfraredDfd", 0xFF, false, [](CScanner& s) { s.CmdGetInfraredDfd(); }},
    {"ReadLightAdjustData", 0xFF, false, [](CScanner& s) { s.CmdReadLightAdjustData(); }},
    {"SaveLightAdjustData", 0xFF, false, [](CScanner& s) { s.CmdSaveLightAdjustData(); }},
    {"ReadAdjustData", 0xE0, false, [](CScanner& s) { s.CmdReadAdjustData(); }},
    {"WriteAdjustData", 0xE1, false, [](CScanner& s) { s.CmdWriteAdjustData(); }},
    {"DefineScanMode", 0xD6, false, [](CScanner& s) { s.CmdDefineScanMode(); }},
    {"GetStatus", 0xC5, false, [](CScanner& s) { s.CmdGetStatus(); }},
    {"StartShading", 0xC2, false, [](CScanner& s) { s.CmdStartShading(); }},
    {"CmdPaperOut", 0xE9, false, [](CScanner& s) { s.CmdPaperOut(); }},
};

class VendorFailTest : public VendorTest, public testing::WithParamInterface<FailCase> {};

TEST_P(VendorFailTest, DeviceErrorIsSwallowedOrPassedOn)
{
    const FailCase& c = GetParam();
    // The next block with this opcode fails with sense key 3, ASC 0x11 and ASCQ 0. This is the
    // same sense the passed-on error is checked against below.
    FailNext(emu, c.opcode, 3, 0x11, 0x00);
    // CatchCmdError returns null when the call completes without throwing. Otherwise it returns
    // the caught error for the checks below.
    std::unique_ptr<CCmdError> e = CatchCmdError([&] { c.call(*scanner); });
    if (c.swallowed) {
        EXPECT_FALSE(e) << "the error should have been swallowed";
    } else {
        // ASSERT stops the case here because `e` is dereferenced on the next line.
        ASSERT_TRUE(e) << "the error should reach the caller";
        EXPECT_TRUE(e->IsSense(SENSE_UNRECOVERED_READ_ERROR));
    }
    // Exactly one logged block must have failed. This shows the planned failure was used by this
    // call. A swallowed case cannot pass just because the opcode was never sent, and no later
    // block failed as well.
    size_t failed = 0;
    for (const ScannerCommand& cmd : Commands())
        failed += !cmd.entry.good;
    EXPECT_EQ(1u, failed) << "the planned failure was not reached";
}

INSTANTIATE_TEST_SUITE_P(Vendor, VendorFailTest, testing::ValuesIn(FailCases),
                         [](const testing::TestParamInfo<FailCase>& i) { return std::string(i.param.name); });

TEST_F(VendorTest, UpdateScanModeStopsAfterAFailedSense)
{
    // FailNext's default sense applies here: key 5, ASC 0x24.
    FailNext(emu, 0xD5);
    scanner->CmdUpdateScanMode();
    // Zero 0xD6 blocks shows the command stopped after the failed 0xD5 read.
    EXPECT_EQ(0u, CountOpcode(0xD6)) << "nothing is selected from a page that was not read";
}

TEST_F(VendorTest, BootProgramRefusesVendorCommands)
{
    // With this identity the emulator answers as the boot program. Every listed call must then
    // throw with SENSE_INVALID_OPERATION_CODE, and the stream label names the call that did not.
    ASSERT_TRUE(emu.SetIdentity("TARVO", "TX-K480II", "1.0B"));
    const std::vector<std::function<void()>> calls = {
        [&] { scanner->CmdMainMotorStop(); },
        [&] {
            CByteArray a;
            scanner->CmdReadSensorStatus(a);
        },
        [&] { scanner->CmdGetInfraredDfd(); },
        [&] { scanner->CmdReadAdjustData(); },
        [&] { scanner->CmdGetStatus(); },
        [&] { scanner->CmdPaperOut(); },
        [&] { scanner->CmdDefineScanMode(); },
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        std::unique_ptr<CCmdError> e = CatchCmdError(calls[i]);
        ASSERT_TRUE(e) << "call " << i;
        EXPECT_TRUE(e->IsSense(SENSE_INVALID_OPERATION_CODE)) << "call " << i;
    }
}

// Blocks the tool never sends, straight through the dispatcher.
struct BadBlock {
    // cdb is sent as given. An empty dataOut makes the block a read of readLength bytes. asc is
    // the expected additional sense code, paired with sense key 5 and ASCQ 0.
    const char* name;
    std::vector<BYTE> cdb;
    std::vector<BYTE> dataOut;  // empty: a data-in block of `readLength`
    DWORD readLength;
    int asc;
};

// For example, ControlItemUnknown writes 64 bytes: 0x99 and 1, followed by 62 zeros from Padded.
// StatusWrongLength reads 4 bytes, and the device must refuse that length with ASC 0x24.
const BadBlock BadBlocks[] = {
    {"ReadWithWrongLength", Bytes({0xFF, 0, 0x52, 0, 0, 0, 0, 0, 8, 0}), {}, 8, 0x24},
    {"UnknownSubCode", Bytes({0xFF, 0, 0x01, 0, 0, 0, 0, 0, 4, 0}), {}, 4, 0x24},
    {"UnknownParameterCode", Bytes({0xFF, 0, 0x80, 0, 0, 0x99, 0, 0, 1, 0}), {}, 1, 0x24},
    {"DfdParametersShort", Bytes({0xFF, 0, 0x21, 0, 0, 0, 0, 0, 0x20, 0}), std::vector<BYTE>(32, 1), 0, 0x1A},
    {"SwitchBeyondItsBits", Bytes({0xFF, 0, 0x5F, 0, 0, 0, 0, 0, 1, 0}), Bytes({0x08}), 0, 0x26},
    {"ControlItemUnknown", Bytes({0xFF, 0, 0xAF, 0, 0, 0, 0, 0, 0x40, 0}), Padded(Bytes({0x99, 1}), 64),
     0, 0x26},
    {"ControlStartWithAnItem", Bytes({0xFF, 0, 0xAF, 0, 0, 0, 0, 0, 1, 0}), Bytes({0x41}), 0, 0x26},
    {"ControlPageShort", Bytes({0xFF, 0, 0xAF, 0, 0, 0, 0, 0, 2, 0}), Bytes({0x41, 1}), 0, 0x1A},
    {"ResistQualifierUnknown", Bytes({0xFF, 0, 0x47, 0, 0, 2, 0, 0, 4, 0}), {}, 4, 0x24},
    {"AnalogPageWrongQualifier", Bytes({0xE0, 0, 0, 0, 0, 1, 0, 0, 0x28, 0}), {}, 0x28, 0x24},
    {"E9UnknownQualifier", Bytes({0xE9, 0, 0, 0, 0, 7, 0, 0, 4, 0}), Bytes({0, 0, 0, 0}), 0, 0x24},
    {"ScanModeUnknownPage", Bytes({0xD6, 0x10, 0, 0, 0x14, 0}), Padded(Bytes({0, 0, 0, 0, 0x3F, 0x0E}), 20),
     0, 0x26},
    {"ScanModeListTooShort", Bytes({0xD6, 0x10, 0, 0, 0x10, 0}), Padded(Bytes({0, 0, 0, 0, 0x32, 0x0E}), 16),
     0, 0x1A},
    {"SenseUnknownPage", Bytes({0xD5, 0x10, 0x31, 0, 0x14, 0}), {}, 0x14, 0x24},
    {"StatusWrongLength", Bytes({0xC5, 0, 0, 0, 4, 0}), {}, 4, 0x24},
};

class VendorBadBlockTest : public VendorTest, public testing::WithParamInterface<BadBlock> {};

TEST_P(VendorBadBlockTest, DeviceAnswersIllegalRequest)
{
    const BadBlock& b = GetParam();
    CMsgBuffer cdb;
    cdb.SetData(b.cdb.data(), (INT_PTR)b.cdb.size());
    // The buffer has at least one byte, so `in.data()` points at storage even when readLength is
    // 0.
    std::vector<BYTE> in(b.readLength ? b.readLength : 1);
    std::unique_ptr<CCmdError> e = CatchCmdError([&] {
        // Empty dataOut chooses the read path. Otherwise the whole dataOut vector is written, and
        // readLength goes unused.
        if (b.dataOut.empty())
            scanner->ReadRawDispatch(cdb, in.data(), b.readLength);
        else
            scanner->WriteRawDispatch(cdb, b.dataOut.data(), (DWORD)b.dataOut.size());
    });
    ASSERT_TRUE(e);
    // If the check fails, the message prints the sense key and ASC that arrived, in hex.
    EXPECT_TRUE(e->IsSense(5, b.asc, 0)) << std::hex << e->GetSenseKey() << "/" << e->GetASC();
    // The device still works.
    CByteArray a;
    // This call is not wrapped in CatchCmdError. If the malformed block left the device unusable,
    // the thrown error escapes and the test fails.
    scanner->CmdReadSensorStatus(a);
}

INSTANTIATE_TEST_SUITE_P(Vendor, VendorBadBlockTest, testing::ValuesIn(BadBlocks),
                         [](const testing::TestParamInfo<BadBlock>& i) { return std::string(i.param.name); });

TEST_F(VendorTest, ParameterLengthBeyondTheBlockIsRefusedBeforeSending)
{
    BYTE b = 0;
    // The length 0x1000000 is larger than the block can carry.
    std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->CmdGetParameter(0x80, 0x50, &b, 0x1000000); });
    EXPECT_TRUE(e);
    // An empty command log shows the refusal happened before any block reached the emulator.
    EXPECT_TRUE(Commands().empty());
}

} // namespace
