/*
 * Tests the device adjustment value in both directions: converting the device word to a percent
 * and back, formatting and parsing it with a given decimal separator, and reading and writing it
 * through a test dialog against the emulated device. The fixture builds the adjustment dialog on
 * top of the ZdkTest setup and destroys it afterwards.
 */
#include "AdjustmentValue.h"
#include "DevicePages.h"
#include "ZdkFixture.h"

#include <commctrl.h>

using namespace DevicePage;

TEST(AdjustmentValue, WordAndPercentBothWays)
{
    // The word 0x8000 maps to 0 %, and each percent is 327.68 counts. Results are limited to ±3 %,
    // so word 0 gives -3 rather than -100, and 0xFFFF gives 3. Going back, 1.0 gives floor(101 ×
    // 327.68) = 33095, one count below 33096, which reads as 1.0. Any input beyond ±3 gives the
    // same word as ±3.
    EXPECT_FLOAT_EQ(0.0f, AdjustmentWordToPercent(0x8000));
    EXPECT_NEAR(1.0f, AdjustmentWordToPercent(33096), 0.01f);   // 101 %
    EXPECT_FLOAT_EQ(-3.0f, AdjustmentWordToPercent(0));          // limited
    EXPECT_FLOAT_EQ(3.0f, AdjustmentWordToPercent(0xFFFF));
    EXPECT_EQ(0x8000, PercentToAdjustmentWord(0.0));
    EXPECT_EQ(33095, PercentToAdjustmentWord(1.0));              // floor(101 * 327.68)
    EXPECT_EQ(PercentToAdjustmentWord(3.0), PercentToAdjustmentWord(9.0));
    EXPECT_EQ(PercentToAdjustmentWord(-3.0), PercentToAdjustmentWord(-50.0));
}

TEST(AdjustmentValue, TextUsesTheUsersDecimalSeparator)
{
    WCHAR text[16];
    // One decimal digit is kept, written with the separator passed in: -1.25 gives "-1,2".
    FormatAdjustment(-1.25f, L',', text, 16);
    EXPECT_STREQ(L"-1,2", text);
    double v = 0;
    ASSERT_TRUE(ParseAdjustment(L"2,5", L',', &v));
    EXPECT_DOUBLE_EQ(2.5, v);
    // Parsing fails on text that is not a number and on a number followed by stray characters.
    EXPECT_FALSE(ParseAdjustment(L"abc", L',', &v));
    EXPECT_FALSE(ParseAdjustment(L"1.5x", L'.', &v));
}

class ZdkAdjustTest : public ZdkTest {
protected:
    void SetUp() override
    {
        ZdkTest::SetUp();
        // Registers the common control classes before the dialog is created.
        InitCommonControls();
        adjust = CreateDialogParamW(GetModuleHandleW(NULL), MAKEINTRESOURCEW(IDD_TEST_PAGE_ADJUST), NULL,
                                    TestPageProc, 0);
        ASSERT_NE(nullptr, adjust);
    }
    void TearDown() override
    {
        if (adjust)
            DestroyWindow(adjust);
        ZdkTest::TearDown();
    }
    HWND adjust = nullptr;
};

// The device word 33096 reads back as 1.0. Writing the unchanged value sends no command, while
// writing -2.5 stores exactly PercentToAdjustmentWord(-2.5).
TEST_F(ZdkAdjustTest, ShowsTheDeviceWordAndWritesOnlyAChange)
{
    std::vector<BYTE> p = Page(1);
    SetWord(p.data(), DeviceSettingsPage::ScalingWord, 33096);
    SetPage(1, p);
    // The expected text is built with this machine's separator, so the test holds in any locale.
    WCHAR sep[2] = {UserDecimalSeparator(), 0};
    ASSERT_EQ(0, ReadAdjustment(adjust));
    WCHAR text[32];
    GetDlgItemTextW(adjust, 1015, text, 32);
    EXPECT_EQ(std::wstring(L"1") + sep + L"0", text);

    emu.ClearLog();
    EXPECT_EQ(0, WriteAdjustment(adjust));  // unchanged: nothing is sent
    EXPECT_EQ(0u, Escapes().size());

    SetDlgItemTextW(adjust, 1015, (std::wstring(L"-2") + sep + L"5").c_str());
    EXPECT_EQ(0, WriteAdjustment(adjust));
    EXPECT_EQ(PercentToAdjustmentWord(-2.5), GetWord(Page(1).data(), DeviceSettingsPage::ScalingWord));
}

// The plain test page has no adjustment controls, so both read and write return 0 and send no
// command.
TEST_F(ZdkAdjustTest, PageWithoutTheControlsSendsNothing)
{
    emu.ClearLog();
    EXPECT_EQ(0, ReadAdjustment(page));
    EXPECT_EQ(0, WriteAdjustment(page));
    EXPECT_EQ(0u, Escapes().size());
}
