// A counter reset made in one process is read back by another, and the
// device keeps it after both have ended.
#include "ZdkFixture.h"

#include "DevicePages.h"
#include "RunOwnTest.h"

namespace {

class CrossProcess : public ZdkTest {
protected:
    void SetUp() override
    {
        m_keepState = true;  // the device is the one the other process left
        ZdkTest::SetUp();
    }
};

}  // namespace

TEST(CrossProcessCounters, ResetInOneProcessIsReadInAnother)
{
    CSharedEmuStateFile state(L"TxEmuCross");
    ASSERT_TRUE(state.IsSet());
    EXPECT_TRUE(RunOwnTest(L"CrossProcess.DISABLED_WriterResetsRoller"));
    EXPECT_TRUE(RunOwnTest(L"CrossProcess.DISABLED_ReaderSeesTheReset"));
    // Both have ended; the device still holds the reset.
    CEmuControl emu;
    ASSERT_TRUE(emu.Load());
    BYTE p[128] = {};
    ASSERT_EQ(128u, emu.GetPage(0x8C, 0, p, sizeof p));
    EXPECT_EQ(950u, DevicePage::GetDword(p, CounterPage::RollerBase));
    EXPECT_EQ(1000u, DevicePage::GetDword(p, CounterPage::TotalCount));
}

TEST_F(CrossProcess, DISABLED_WriterResetsRoller)
{
    emu.Reset();
    std::vector<BYTE> p = Page(0);
    DevicePage::SetDword(p.data(), CounterPage::TotalCount, 1000);
    DevicePage::SetDword(p.data(), CounterPage::CardCount, 50);
    SetPage(0, p);
    EXPECT_TRUE(SUCCEEDED(ResetRollerCounter(page)));
    EXPECT_EQ(L"0", Text(1005));
}

TEST_F(CrossProcess, DISABLED_ReaderSeesTheReset)
{
    EXPECT_TRUE(ReadCounters(page, device));
    EXPECT_EQ(L"1000", Text(1004));
    EXPECT_EQ(L"0", Text(1005));
    EXPECT_EQ(950u, DevicePage::GetDword(Page(0).data(), CounterPage::RollerBase));
}

// Run by the tool's counter test on the device it prepared: ZdkCPL's roller
// reset, then (after the tool's own reset) the count ZdkCPL shows.
TEST_F(CrossProcess, DISABLED_ResetsTheRollerAsFound)
{
    EXPECT_TRUE(SUCCEEDED(ResetRollerCounter(page)));
    EXPECT_EQ(L"0", Text(1005));
}

TEST_F(CrossProcess, DISABLED_ShowsARollerCountOfZero)
{
    EXPECT_TRUE(ReadCounters(page, device));
    EXPECT_EQ(L"0", Text(1005));
}
