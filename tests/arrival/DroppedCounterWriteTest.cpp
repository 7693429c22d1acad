// The emulated scanner's dropped counter-page write: answered good, not kept.
#include "DevicePages.h"
#include "ScannerFixture.h"

#include <cstring>

TEST_F(ScannerTest, ADroppedCounterPageWriteIsAnsweredGoodAndNotKept)
{
    ASSERT_TRUE(SetEmuCounterWriteDropped(TRUE));
    const std::vector<BYTE> counterBefore = Page(0x8C, 0);
    EXPECT_EQ(nullptr, CatchCmdError([&] { scanner->SetSerialNumber("XY123456"); }));
    EXPECT_EQ(counterBefore, Page(0x8C, 0));
    EXPECT_STREQ("TK48A0012345", scanner->GetSerialNumber());
    // The settings page is written as ever.
    EXPECT_EQ(nullptr, CatchCmdError([&] { scanner->SetSleepTime(1234); }));
    EXPECT_EQ(1234u, scanner->GetSleepTime());

    ASSERT_TRUE(SetEmuCounterWriteDropped(FALSE));
    scanner->SetSerialNumber("XY123456");
    EXPECT_STREQ("XY123456", scanner->GetSerialNumber());
    // A reset brings the kept writes back.
    ASSERT_TRUE(SetEmuCounterWriteDropped(TRUE));
    emu.Reset();
    scanner->UnloadDevice();
    ASSERT_TRUE(Probe());
    scanner->SetSerialNumber("AB000001");
    EXPECT_STREQ("AB000001", scanner->GetSerialNumber());
}
