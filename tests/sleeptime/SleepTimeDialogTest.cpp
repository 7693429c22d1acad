// The sleep-time test dialog on the emulated scanner: the seconds shown,
// the milliseconds written on OK and the number shown then; boot mode, a
// failed read and a failed write. And the descriptor-id dialog's limit.
#include "DevicePages.h"
#include "SenseCodes.h"
#include "DeviceDialogFixture.h"
#include "SleepTimeTestDlg.h"
#include "TempDescriptorIDDlg.h"

#include <commctrl.h>
#include <string>

namespace {

class SleepTimeDialogTest : public DeviceDialogTest {
protected:
    void SetSleepTime(DWORD ms)
    {
        // The settings page must be 128 bytes long. Clearing the emulator log afterwards leaves
        // later command counts with only the dialog's own commands.
        std::vector<BYTE> p = Page(0x8C, 1);
        ASSERT_EQ(128u, p.size());
        DevicePage::SetDword(p.data(), DeviceSettingsPage::SleepTime, ms);
        SetPage(0x8C, 1, p);
        emu.ClearLog();
    }
    // Reads back the millisecond value the emulated scanner now holds.
    DWORD SleepTime() const { return DevicePage::GetDword(Page(0x8C, 1).data(), DeviceSettingsPage::SleepTime); }

    // Runs the dialog from its own template; script gets it open.
    INT_PTR Run(const std::function<void(UiDriver&, HWND)>& script)
    {
        CSleepTimeTestDlg dlg;
        // The script runs while DoModal runs, starting once the dialog titled "Dialog" is open.
        return RunModalScript([&] { return dlg.DoModal(); },
                              [&](UiDriver& ui) { script(ui, ui.WaitForDialog("Dialog")); });
    }
    // Presses OK and answers the box; its text.
    static std::string PressOK(UiDriver& ui, HWND h)
    {
        // OK brings up a message box. Its text is returned after the box is answered and the
        // dialog has closed.
        ui.Click(h, IDOK);
        std::string text = ui.AnswerNextMessageBox(IDOK);
        ui.WaitUntilClosed(h);
        return text;
    }
};

} // namespace

TEST(SleepTimeSeconds, WholeSecondsUpToTheLargestThatFits)
{
    const struct {
        DWORD ms;
        int seconds;
    } cases[] = {{0, 0},          {999, 0},          {1000, 1},         {1500, 1},
                 {10000, 10},     {2147483647u, 2147483}, {2147484000u, 2147483}, {0xFFFFFFFFu, 2147483}};
    for (const auto& c : cases)
        EXPECT_EQ(c.seconds, SleepTimeToSeconds(c.ms)) << c.ms;
}

TEST_F(SleepTimeDialogTest, OpensAtTheSecondsReadAndOKWritesThemBack)
{
    const struct {
        DWORD before;
        const char* shown;
        DWORD written;
    } cases[] = {{10000, "10", 10000}, {1500, "1", 1000}, {0, "0", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        SetSleepTime(c.before);
        const INT_PTR r = Run([&](UiDriver& ui, HWND h) {
            EXPECT_EQ(c.shown, ui.Text(h, IDC_SLEEP_TIME_EDIT));
            int lo = -1, hi = -1;
            SendDlgItemMessageA(h, IDC_SLEEP_TIME_SPIN, UDM_GETRANGE32, (WPARAM)&lo, (LPARAM)&hi);
            EXPECT_EQ(0, lo);
            // The spin range's top equals the cap in SleepTimeToSeconds.
            EXPECT_EQ(2147483, hi);
            EXPECT_EQ(c.shown, PressOK(ui, h));
        });
        EXPECT_EQ(IDOK, r);
        EXPECT_EQ(c.written, SleepTime());
        // Each OK sends exactly one command with opcode 0x2A.
        EXPECT_EQ(1u, CountOpcode(0x2A));
    }
}

TEST_F(SleepTimeDialogTest, TypedAndArrowedSecondsAreWritten)
{
    SetSleepTime(10000);
    Run([&](UiDriver& ui, HWND h) {
        ui.Type(h, IDC_SLEEP_TIME_EDIT, "25");
        // The up arrow raises the typed 25 to 26, and 26 seconds are written as 26000 ms.
        ui.PressKey(VK_UP);
        EXPECT_EQ("26", ui.Text(h, IDC_SLEEP_TIME_EDIT));
        EXPECT_EQ("26", PressOK(ui, h));
    });
    EXPECT_EQ(26000u, SleepTime());
}

TEST_F(SleepTimeDialogTest, CancelWritesNothing)
{
    SetSleepTime(10000);
    const INT_PTR r = Run([&](UiDriver& ui, HWND h) {
        ui.Type(h, IDC_SLEEP_TIME_EDIT, "99");
        ui.Click(h, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, r);
    EXPECT_EQ(0u, CountOpcode(0x2A));
    EXPECT_EQ(10000u, SleepTime());
}

TEST_F(SleepTimeDialogTest, BootModeNeitherReadsNorWritesButShowsTheNumber)
{
    SetSleepTime(10000);
    // In boot mode the dialog sends no commands at all, shows 0, and still echoes the typed number
    // in its box. The flag is restored after the run.
    scanner->m_bBootMode = 1;
    const INT_PTR r = Run([&](UiDriver& ui, HWND h) {
        EXPECT_EQ("0", ui.Text(h, IDC_SLEEP_TIME_EDIT));
        ui.Type(h, IDC_SLEEP_TIME_EDIT, "7");
        EXPECT_EQ("7", PressOK(ui, h));
    });
    scanner->m_bBootMode = 0;
    EXPECT_EQ(IDOK, r);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(10000u, SleepTime());
}

TEST_F(SleepTimeDialogTest, AfterAFailedReadOKWritesNothing)
{
    SetSleepTime(10000);
    // A single injected failure on opcode 0x28 leaves the edit at 0, and the later OK sends no
    // 0x2A.
    emu.InjectSense(0x28, SENSE_NOT_READY, 1);
    Run([&](UiDriver& ui, HWND h) {
        EXPECT_EQ("0", ui.Text(h, IDC_SLEEP_TIME_EDIT));
        EXPECT_EQ("0", PressOK(ui, h));
    });
    EXPECT_EQ(0u, CountOpcode(0x2A));
    EXPECT_EQ(10000u, SleepTime());
}

TEST_F(SleepTimeDialogTest, AFailedWriteShowsTheErrorInsteadOfTheNumber)
{
    SetSleepTime(10000);
    // With opcode 0x2A failing once, the box shows text other than the number, the dialog still
    // ends with IDOK, and the stored value stays at 10000.
    emu.InjectSense(0x2A, SENSE_NOT_READY, 1);
    std::string shown;
    const INT_PTR r = Run([&](UiDriver& ui, HWND h) { shown = PressOK(ui, h); });
    EXPECT_EQ(IDOK, r);
    EXPECT_FALSE(shown.empty());
    EXPECT_NE("10", shown);
    EXPECT_EQ(10000u, SleepTime());
}

TEST_F(SleepTimeDialogTest, DescriptorIdOfNineCharactersIsRefused)
{
    CTempDescriptorIDDlg dlg;
    const INT_PTR r = RunTranslatedDialog(dlg, CTempDescriptorIDDlg::IDD, [&](UiDriver& ui) {
        HWND h = ui.WaitForDialog("Temp Descriptor ID");
        // The edit's limit is 8. The nine-character text set into it is refused on OK with a box,
        // and the dialog stays open. Eight characters are accepted and end up in
        // m_strDescriptorId.
        EXPECT_EQ(8, (int)SendDlgItemMessageA(h, IDC_TEMP_DESCRIPTOR_ID_EDIT, EM_GETLIMITTEXT, 0, 0));
        ui.SetText(h, IDC_TEMP_DESCRIPTOR_ID_EDIT, "123456789");
        ui.Click(h, IDOK);
        EXPECT_EQ("Please enter no more than 8 characters.", ui.AnswerNextMessageBox(IDOK));
        EXPECT_TRUE(IsWindowVisible(h));
        ui.SetText(h, IDC_TEMP_DESCRIPTOR_ID_EDIT, "12345678");
        ui.Click(h, IDOK);
        ui.WaitUntilClosed(h);
    });
    EXPECT_EQ(IDOK, r);
    EXPECT_EQ("12345678", std::string((const char*)dlg.m_strDescriptorId));
}

TEST_F(SleepTimeDialogTest, DescriptorIdCancelEndsTheDialog)
{
    CTempDescriptorIDDlg dlg;
    const INT_PTR r = RunTranslatedDialog(dlg, CTempDescriptorIDDlg::IDD, [&](UiDriver& ui) {
        HWND h = ui.WaitForDialog("Temp Descriptor ID");
        ui.SetText(h, IDC_TEMP_DESCRIPTOR_ID_EDIT, "123456789");
        // Cancel closes the dialog even with an over-long text in the edit.
        ui.Click(h, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, r);
}
