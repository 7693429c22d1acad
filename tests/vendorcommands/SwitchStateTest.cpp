// The process-wide switch-state byte of the clutch, shutter and flapper.
#include "VendorFixture.h"
#include "SenseCodes.h"

#include <thread>

namespace {

class SwitchTest : public VendorTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so that the scanner exists before the switches are reset.
        VendorTest::SetUp();
        // The state byte outlives every scanner object: start from all off.
        scanner->CmdClutchOff();
        scanner->CmdShutterOff();
        scanner->CmdFlapperOff();
        // Clearing the log keeps the three reset blocks out of SwitchBytes.
        emu.ClearLog();
    }

    // The byte of every switch block sent.
    std::vector<BYTE> SwitchBytes()
    {
        // Every block must be FF 5F with a length of 1. A block that sent no data counts as 0xEE,
        // so the result still has one byte per block.
        std::vector<BYTE> out;
        for (const ScannerCommand& c : Commands()) {
            EXPECT_EQ(Bytes({0xFF, 0, 0x5F, 0, 0, 0, 0, 0, 1, 0}), c.Cdb());
            std::vector<BYTE> d = DataOut(c);
            EXPECT_EQ(1u, d.size());
            out.push_back(d.empty() ? 0xEE : d[0]);
        }
        return out;
    }
};

// The clutch is bit 0x01 and the flapper 0x04, so the bytes sent are 0x01, then 0x05, then 0x04.
TEST_F(SwitchTest, EachSwitchKeepsTheOthersBits)
{
    scanner->CmdClutchOn();
    scanner->CmdFlapperOn();
    scanner->CmdClutchOff();
    EXPECT_EQ(Bytes({0x01, 0x05, 0x04}), SwitchBytes());
    EXPECT_EQ(Bytes({0x04}), Item("switches"));
}

// Shutter on sends 0x02, adding the clutch gives 0x03, and shutter off leaves 0x01.
TEST_F(SwitchTest, ShutterUsesBitTwo)
{
    scanner->CmdShutterOn();
    scanner->CmdClutchOn();
    scanner->CmdShutterOff();
    EXPECT_EQ(Bytes({0x02, 0x03, 0x01}), SwitchBytes());
}

// The new object starts from the flapper bit 0x04 left by the old one, so turning the clutch on
// sends 0x05.
TEST_F(SwitchTest, StateIsSharedByEveryScannerObject)
{
    scanner->CmdFlapperOn();
    scanner->UnloadDevice();
    scanner.reset(new CScannerParvane);
    ASSERT_TRUE(Probe());
    emu.ClearLog();
    scanner->CmdClutchOn();
    EXPECT_EQ(Bytes({0x05}), SwitchBytes());
}

// The refused shutter block must leave the device at 0x01. The next switch must then not block,
// and must send 0x05 rather than 0x07.
TEST_F(SwitchTest, FailedSwitchLeavesStateAndLockAsTheyWere)
{
    scanner->CmdClutchOn();
    FailNext(emu, 0xFF, 2, 0x04, 0x00);
    std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->CmdShutterOn(); });
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->IsSense(SENSE_NOT_READY)) << "the caller sees the device's own error";
    EXPECT_EQ(Bytes({0x01}), Item("switches"));

    // Would hang on a lock left taken; the shutter bit must not be remembered.
    emu.ClearLog();
    scanner->CmdFlapperOn();
    EXPECT_EQ(Bytes({0x05}), SwitchBytes());
}

// Each thread ends with its own switch on, so the last state must be 0x01 | 0x04 = 0x05; any lost
// read-modify-write would drop one of the bits.
TEST_F(SwitchTest, TwoThreadsDoNotLoseEachOthersBits)
{
    const int rounds = 15;
    auto toggle = [&](void (CScanner::*on)(), void (CScanner::*off)()) {
        for (int i = 0; i < rounds; ++i) {
            (scanner.get()->*on)();
            (scanner.get()->*off)();
        }
        (scanner.get()->*on)();
    };
    std::thread a(toggle, &CScanner::CmdClutchOn, &CScanner::CmdClutchOff);
    std::thread b(toggle, &CScanner::CmdFlapperOn, &CScanner::CmdFlapperOff);
    a.join();
    b.join();
    EXPECT_EQ(Bytes({0x05}), Item("switches"));
}

} // namespace
