// The blocks and data the standard and scan commands send, as the emulated
// scanner received them, and where their replies land.
#include "StdCommandsFixture.h"
#include "SenseCodes.h"

#include "PassThrough.h"

#include <string>

namespace {

// dataOut is compared only for data-out blocks; dataLength is the transfer length the emulator
// recorded.
struct BlockCase {
    const char* name;
    std::function<void(CScanner&)> call;
    std::vector<BYTE> cdb;
    DWORD mode;
    std::vector<BYTE> dataOut;  // for data-out blocks
    DWORD dataLength;
};

TEST_F(StdCommandsTest, EveryCommandSendsItsBlockAndData)
{
    // In the SCAN cases byte 4 is the length of the window list: 1 byte, or 2 with duplex.
    const std::vector<BlockCase> cases = {
        {"TEST UNIT READY", [](CScanner& s) { s.CmdTestUnitReady(); }, Bytes({0, 0, 0, 0, 0, 0}), PassThroughNoData,
         {}, 0},
        {"quiet TEST UNIT READY", [](CScanner& s) { s.TestUnitReadyQuiet(); }, Bytes({0, 0, 0, 0, 0, 0}),
         PassThroughNoData, {}, 0},
        {"INQUIRY 36", [](CScanner& s) { CByteArray a; s.CmdInquiry(a, 36); },
         Bytes({0x12, 0, 0, 0, 0x24, 0}), PassThroughDataIn, {}, 36},
        {"INQUIRY page F0", [](CScanner& s) { s.CmdInquiryDeviceInfo(); }, Bytes({0x12, 0x01, 0xF0, 0, 0x1E, 0}),
         PassThroughDataIn, {}, 30},
        {"MODE SELECT 1200", [](CScanner& s) { s.CmdSetMeasurementUnit(1200); },
         Bytes({0x15, 0x10, 0, 0, 0x0C, 0}), PassThroughDataOut, Bytes({0, 0, 0, 0, 3, 6, 0, 0, 0x04, 0xB0, 0, 0}),
         12},
        {"RESERVE UNIT", [](CScanner& s) { s.CmdReserveUnit(); }, Bytes({0x16, 0, 0, 0, 0, 0}), PassThroughNoData,
         {}, 0},
        {"RELEASE UNIT", [](CScanner& s) { s.CmdReleaseUnit(); }, Bytes({0x17, 0, 0, 0, 0, 0}), PassThroughNoData,
         {}, 0},
        {"SCAN duplex code 0", [](CScanner& s) { s.CmdScan(TRUE, 0); }, Bytes({0x1B, 0, 0, 0, 2, 0}),
         PassThroughDataOut, Bytes({0, 1}), 2},
        {"SCAN code 510", [](CScanner& s) { s.CmdScan(FALSE, 510); }, Bytes({0x1B, 0, 0, 0, 1, 0}),
         PassThroughDataOut, Bytes({0xFE}), 1},
        {"SCAN code 256", [](CScanner& s) { s.CmdScan(FALSE, 256); }, Bytes({0x1B, 0, 0, 0, 1, 0}),
         PassThroughDataOut, Bytes({0}), 1},
        {"SCAN duplex code 256", [](CScanner& s) { s.CmdScan(TRUE, 256); }, Bytes({0x1B, 0, 0, 0, 2, 0}),
         PassThroughDataOut, Bytes({0, 1}), 2},
        {"SCAN duplex code 253", [](CScanner& s) { s.CmdScan(TRUE, 253); }, Bytes({0x1B, 0, 0, 0, 2, 0}),
         PassThroughDataOut, Bytes({0xFE, 0xFE}), 2},
        {"SCAN code 255", [](CScanner& s) { s.CmdScan(FALSE, 255); }, Bytes({0x1B, 0, 0, 0, 1, 0}),
         PassThroughDataOut, Bytes({0xFF}), 1},
        {"SCAN code 509", [](CScanner& s) { s.CmdScan(FALSE, 509); }, Bytes({0x1B, 0, 0, 0, 1, 0}),
         PassThroughDataOut, Bytes({0xFD}), 1},
        {"SCAN code 1", [](CScanner& s) { s.CmdScan(FALSE, 1); }, Bytes({0x1B, 0, 0, 0, 1, 0}),
         PassThroughDataOut, Bytes({1}), 1},
        {"StartScan from the setting",
         [](CScanner& s) {
             // StartScan builds the SCAN from m_Setting, so duplex gives two window bytes and code
             // 255 puts FF in each.
             s.m_Setting.bDuplex = 1;
             s.m_Setting.nScanCode = 255;
             s.StartScan();
         },
         Bytes({0x1B, 0, 0, 0, 2, 0}), PassThroughDataOut, Bytes({0xFF, 0xFF}), 2},
        {"OBJECT POSITION 13", [](CScanner& s) { s.CmdObjectPosition(13); },
         Bytes({0x31, 5, 0, 0, 0, 0, 0, 0, 0, 0}), PassThroughNoData, {}, 0},
        {"OBJECT POSITION eject", [](CScanner& s) { s.CmdObjectPosition(4); },
         Bytes({0x31, 4, 0, 0, 0, 0, 0, 0, 0, 0}), PassThroughNoData, {}, 0},
        {"quiet OBJECT POSITION 2", [](CScanner& s) { EXPECT_TRUE(s.ObjectPositionQuiet(2)); },
         Bytes({0x31, 2, 0, 0, 0, 0, 0, 0, 0, 0}), PassThroughNoData, {}, 0},
        {"FeedSheet", [](CScanner& s) { EXPECT_TRUE(s.FeedSheet()); }, Bytes({0x31, 5, 0, 0, 0, 0, 0, 0, 0, 0}),
         PassThroughNoData, {}, 0},
        {"image READ 1 MiB", [](CScanner& s) { s.CmdScan(FALSE, 0); delete s.ReadImageBlock(); },
         Bytes({0x28, 0, 0, 0, 0, 0, 0x10, 0, 0, 0}), PassThroughDataIn, {}, 0x100000},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is cleared for each case, so Last finds the block this case sent.
        emu.ClearLog();
        std::unique_ptr<CCmdError> e = CatchCmdError([&] { c.call(*scanner); });
        // gtest streams the message only when the check fails, and that is when e is not null.
        EXPECT_EQ(nullptr, e.get()) << e->GetErrorMessage().GetString();
        // Last is looked up by the expected opcode, so a call that sent another opcode gets an
        // empty command and fails the comparison.
        ScannerCommand last = Last(c.cdb[0]);
        EXPECT_EQ(c.cdb, last.Cdb());
        EXPECT_TRUE(last.entry.good);
        EXPECT_EQ(c.mode, last.entry.mode);
        EXPECT_EQ(c.dataLength, last.entry.dataLength);
        if (c.mode == PassThroughDataOut) {
            EXPECT_EQ(c.dataOut, DataOut(last));
        }
    }
}

TEST_F(StdCommandsTest, InquiryZeroesAndSizesTheArrayAndFillsIt)
{
    CByteArray a;
    // The array starts at 64 bytes of 0xAA, so a byte left over from before would show.
    a.SetSize(64);
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        a[i] = 0xAA;
    // The requested 40 sizes the array and goes into byte 4 of the INQUIRY block.
    scanner->CmdInquiry(a, 40);
    ASSERT_EQ(40, a.GetSize());
    EXPECT_EQ("TARVO   TX-K480II       1.00", std::string((const char*)a.GetData() + 8, 28));
    // The device answers 36 bytes; the rest was cleared, not left over.
    for (INT_PTR i = 36; i < 40; ++i)
        EXPECT_EQ(0, a[i]) << i;
    EXPECT_EQ(Bytes({0x12, 0, 0, 0, 40, 0}), Last(0x12).Cdb());
}

TEST_F(StdCommandsTest, DeviceInfoPageLandsInTheSettingBlock)
{
    tagSETTING& s = scanner->m_Setting;
    // These values come from the probe in the fixture's setup; they are zeroed so that only the
    // page F0 INQUIRY can restore them.
    const WORD x = s.wBaseXResolution, y = s.wBaseYResolution;
    const DWORD w = s.dwMaxWidth, l = s.dwMaxLength;
    ASSERT_NE(0, x) << "the probe read no device information";
    s.wBaseXResolution = s.wBaseYResolution = 0;
    s.dwMaxWidth = s.dwMaxLength = 0;
    scanner->CmdInquiryDeviceInfo();
    EXPECT_EQ(x, s.wBaseXResolution);
    EXPECT_EQ(y, s.wBaseYResolution);
    EXPECT_EQ(w, s.dwMaxWidth);
    EXPECT_EQ(l, s.dwMaxLength);
    EXPECT_NE(0u, s.dwMaxWidth);
}

// Commands that swallow device errors, and those that do not.
TEST_F(StdCommandsTest, SwallowingCommandsHideTheDeviceError)
{
    struct Case {
        const char* name;
        BYTE opcode;
        std::function<void(CScanner&)> call;
        bool throws;
    };
    const std::vector<Case> cases = {
        {"TestUnitReadyQuiet", 0x00, [](CScanner& s) { s.TestUnitReadyQuiet(); }, false},
        {"CmdTestUnitReady", 0x00, [](CScanner& s) { s.CmdTestUnitReady(); }, true},
        {"CmdSetMeasurementUnit", 0x15, [](CScanner& s) { s.CmdSetMeasurementUnit(1200); }, false},
        {"CmdReserveUnit", 0x16, [](CScanner& s) { s.CmdReserveUnit(); }, false},
        {"CmdInquiry", 0x12, [](CScanner& s) { CByteArray a; s.CmdInquiry(a, 36); }, true},
        {"CmdScan", 0x1B, [](CScanner& s) { s.CmdScan(FALSE, 0); }, true},
        {"CmdSetWindow", 0x24, [](CScanner& s) { s.CmdSetWindow(0); }, true},
        {"CmdObjectPosition", 0x31, [](CScanner& s) { s.CmdObjectPosition(2); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emu.ClearLog();
        emu.InjectSense(c.opcode, SENSE_INVALID_FIELD_IN_CDB, 1);
        std::unique_ptr<CCmdError> e = CatchCmdError([&] { c.call(*scanner); });
        // Exactly one block reached the device, so neither kind of command retried after the
        // error.
        EXPECT_EQ(1u, CountOpcode(c.opcode));
        if (c.throws) {
            ASSERT_NE(nullptr, e.get());
            EXPECT_TRUE(e->IsSense(SENSE_INVALID_FIELD_IN_CDB));
        } else {
            EXPECT_EQ(nullptr, e.get());
        }
        // The fault is cleared before the next case so it cannot leak into it.
        emu.ClearFaults();
    }
}

TEST_F(StdCommandsTest, ObjectPositionQuietRethrowsOnlyAFailedEject)
{
    struct Case {
        int type;
        bool throws;
    };
    // Types 2, 5 and 0 return FALSE and raise nothing; only the eject, type 4, lets the jam
    // through.
    for (Case c : {Case{2, false}, Case{5, false}, Case{0, false}, Case{4, true}}) {
        SCOPED_TRACE(c.type);
        emu.InjectSense(0x31, SENSE_PAPER_JAM, 1);
        BOOL result = TRUE;
        std::unique_ptr<CCmdError> e = CatchCmdError([&] { result = scanner->ObjectPositionQuiet(c.type); });
        if (c.throws) {
            ASSERT_NE(nullptr, e.get());
            EXPECT_TRUE(e->IsSense(SENSE_PAPER_JAM));
        } else {
            EXPECT_EQ(nullptr, e.get());
            EXPECT_FALSE(result);
        }
        emu.ClearFaults();
    }
}

} // namespace
