// The tool and the property page on one scanner, as on a real system: the
// tool holds the scanner from its start to its end, so the property page's
// pad reset waits for the driver's lock, gives up after its time-out and
// leaves the counts as they were; once the tool has ended the same reset
// goes through, and the tool's next run shows it.
#include "ToolProcess.h"

#include "DevicePages.h"
#include "SheetHarness.h"
#include "UserRole.h"

#include <vector>

namespace {

const int kMainCounterButton = 1138;
const int kCounterPadCount = 1311;
const int kPagePadReset = 1002;
const int kPagePadCount = 1006;

std::vector<BYTE> CounterPageOf(CEmuControl& emu)
{
    std::vector<BYTE> page(CounterPage::Size);
    emu.GetPage(CounterPage::DataType, CounterPage::Qualifier, page.data(), (DWORD)page.size());
    return page;
}

std::string DialogText(HWND hDlg, int id)
{
    char text[64] = "";
    GetDlgItemTextA(hDlg, id, text, sizeof text);
    return text;
}

} // namespace

class ToolAndPropertyPage : public ToolProcessTest {
protected:
    void SetUp() override
    {
        ToolProcessTest::SetUp();
        if (HasFatalFailure())
            return;
        // Total 1000, pad base 900, card 50: the pad count is 50.
        std::vector<BYTE> page = CounterPageOf(emu);
        DevicePage::SetDword(page.data(), CounterPage::TotalCount, 1000);
        DevicePage::SetDword(page.data(), CounterPage::PadBase, 900);
        DevicePage::SetDword(page.data(), CounterPage::CardCount, 50);
        ASSERT_TRUE(emu.SetPage(CounterPage::DataType, CounterPage::Qualifier, page.data(), (DWORD)page.size()));
        SetProfileString("General", "Key", CodeOf(RoleService));
        ASSERT_EQ(S_OK, host.LoadDeviceInfo());
        ASSERT_TRUE(host.LoadExtension(WinePath(ZDKCPL_DLL).c_str()));
        ASSERT_TRUE(host.Enumerate());
    }

    // The page's locks that ran out, and what reached the counter page.
    size_t RefusedLocks() const
    {
        size_t n = 0;
        for (const EmuLogEntry& e : emu.Entries(EMU_LOG_LOCK))
            n += e.value == 60000 && e.result == STIERR_DEVICE_LOCKED;
        return n;
    }
    size_t CounterWrites() const
    {
        size_t n = 0;
        for (const EmuLogEntry& e : emu.Entries(EMU_LOG_ESCAPE))
            n += e.cdbLength == 10 && e.cdb[0] == 0x2A && e.cdb[2] == CounterPage::DataType && e.cdb[5] == 0;
        return n;
    }

    CCplHost host;
};

TEST_F(ToolAndPropertyPage, ThePagesResetWaitsForTheRunningToolGivesUpAndGoesThroughOnceTheToolHasEnded)
{
    RunSheet(host, [&](UiDriver& ui, const Sheet& s) {
        EXPECT_EQ("50", ui.Text(s.hPage, kPagePadCount));
        // The tool starts while the page is open, and holds the scanner.
        Start();
        ASSERT_NE(nullptr, WaitForDialog("K480IITool")) << "the tool's main dialog";
        const std::vector<BYTE> before = CounterPageOf(emu);
        emu.ClearLog();

        // The reset waits for the lock up to the page's 60000 ms and gives
        // up without a word.
        ui.SetTimeout(120000);
        ui.Click(s.hPage, kPagePadReset);
        EXPECT_EQ("Reset the counter?", ui.AnswerNextMessageBox(IDYES));
        ui.Sync();
        EXPECT_EQ(1u, RefusedLocks());
        EXPECT_EQ(0u, CounterWrites());
        EXPECT_EQ(before, CounterPageOf(emu)) << "the tool's counts stay as they were";
        EXPECT_EQ("50", ui.Text(s.hPage, kPagePadCount));
        EXPECT_EQ(nullptr, FindOwnedMessageBox(s.hSheet)) << "no message";
        ui.SetTimeout(20000);

        // The tool ends; the same reset goes through.
        CloseMainDialog();
        EXPECT_EQ(0u, WaitForExit());
        ui.Click(s.hPage, kPagePadReset);
        EXPECT_EQ("Reset the counter?", ui.AnswerNextMessageBox(IDYES));
        EXPECT_EQ("0", ui.Text(s.hPage, kPagePadCount));
        ui.Click(s.hSheet, IDCANCEL);
    });
    EXPECT_EQ(950u, DevicePage::GetDword(CounterPageOf(emu).data(), CounterPage::PadBase));

    // The tool's next run shows the reset.
    Start();
    HWND hMain = WaitForDialog("K480IITool");
    ASSERT_NE(nullptr, hMain);
    ClickButton(hMain, kMainCounterButton);
    HWND hCounter = WaitForDialog("Counter");
    ASSERT_NE(nullptr, hCounter);
    EXPECT_EQ("0", DialogText(hCounter, kCounterPadCount));
    CancelDialog(hCounter);
    ASSERT_NE(nullptr, WaitForToolWindow([&](HWND h) { return h == hMain && IsWindowEnabled(h); }));
    CloseMainDialog();
    EXPECT_EQ(0u, WaitForExit());
}
