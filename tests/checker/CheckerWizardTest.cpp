// The page framework in a real wizard: page order, Finish, Skip, Retry all.
#include "CheckTemplatePropertyPage.h"
#include "CheckerPropSheet.h"
#include "ResultSet.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

// A page whose check answers `result` at once, or runs until it is stopped.
class ScriptedPage : public CCheckTemplatePropertyPage {
public:
    // Uses the ultrasonic page's dialog template. The three numbers and the flag drive the
    // framework's overrides and DoCheck.
    ScriptedPage(CResultSet* set, const char* name, int autoAdvance, int recordOkOnZero, int result, bool untilStopped)
        : CCheckTemplatePropertyPage(IDD_PSP_USS_CHECK, set), m_name(name), m_autoAdvance(autoAdvance),
          m_recordOkOnZero(recordOkOnZero), m_result(result), m_untilStopped(untilStopped)
    {
    }
    CString GetName() override { return m_name; }
    int AutoAdvance() override { return m_autoAdvance; }
    int RecordOkOnZero() override { return m_recordOkOnZero; }
    // Counts every run. It either returns m_result at once or sets running and polls IsStopping
    // every 5 ms, then returns -1 once the framework stops it.
    int DoCheck() override
    {
        ++runs;
        if (!m_untilStopped)
            return m_result;
        running = true;
        while (!IsStopping())
            Sleep(5);
        running = false;
        return -1;
    }
    // The test script polls these while DoCheck may still be changing them, so both are atomic.
    std::atomic<int> runs{0};
    std::atomic<bool> running{false};

private:
    CString m_name;
    int m_autoAdvance, m_recordOkOnZero, m_result;
    bool m_untilStopped;
};

// Finish counts as live only when the control exists, is visible and is enabled.
bool FinishLive(HWND hSheet)
{
    HWND h = GetDlgItem(hSheet, ID_WIZFINISH);
    return h && IsWindowVisible(h) && IsWindowEnabled(h);
}

std::string ListText(UiDriver& ui, HWND hPage)
{
    return ui.Text(hPage, IDC_CHECK_RESULT_LIST);
}

class CheckerWizardTest : public testing::Test {
protected:
    // Builds a wizard from the pages in the order Add created them and hands the sheet's window to
    // the script. The whole run has a 10-second limit.
    INT_PTR Run(const std::function<void(UiDriver&, HWND)>& script)
    {
        CCheckerPropSheet sheet("Unit checker");
        sheet.m_psh.dwFlags |= PSH_WIZARD;
        for (auto& p : pages)
            sheet.AddPage(p.get());
        return RunModalScript([&] { return sheet.DoModal(); },
                              [&](UiDriver& ui) {
                                  HWND h = ui.WaitForSheet(" checker");
                                  script(ui, h);
                              },
                              10000);
    }
    // The pages live on the heap under unique_ptr, so the returned reference stays valid when the
    // vector grows, and the pages outlive the sheet built in Run.
    ScriptedPage& Add(const char* name, int autoAdvance, int recordOkOnZero, int result, bool untilStopped)
    {
        pages.emplace_back(new ScriptedPage(&results, name, autoAdvance, recordOkOnZero, result, untilStopped));
        return *pages.back();
    }
    // Plain substring search for line followed by "\n". A longer line that ends in the same text
    // also matches.
    bool HasLine(const char* line)
    {
        CString text = results.Text();
        return std::string((LPCSTR)text).find(std::string(line) + "\n") != std::string::npos;
    }

    CResultSet results;
    std::vector<std::unique_ptr<ScriptedPage>> pages;
};

} // namespace

TEST_F(CheckerWizardTest, OnlyTheLastPageHasFinish)
{
    // AutoAdvance is 0 for every page, so each page stays put after its check returns 0 until Skip
    // is clicked.
    Add("A", 0, 0, 0, false);
    Add("B", 0, 0, 0, false);
    Add("C", 0, 0, 0, false);
    INT_PTR r = Run([&](UiDriver& ui, HWND h) {
        for (int i = 0; i < 2; ++i) {
            HWND hPage = ui.WaitForActivePage(h, i);
            ui.Sync();
            EXPECT_FALSE(FinishLive(h)) << "page " << i;
            // Skip is clicked only after the check has run once, so it lands after the check
            // ended.
            ASSERT_TRUE(ui.WaitFor([&] { return pages[(size_t)i]->runs == 1; }, 5000));
            ui.Click(hPage, IDC_CHECK_SKIP);
        }
        ui.WaitForActivePage(h, 2);
        ui.Sync();
        EXPECT_TRUE(FinishLive(h));
        ui.Click(ui.WizardButton(h, ID_WIZFINISH));
        ui.WaitUntilClosed(h);
    });
    // DoModal returns ID_WIZFINISH when the sheet closes through Finish.
    EXPECT_EQ(ID_WIZFINISH, r);
    // Skip after a check ended records nothing.
    EXPECT_EQ(CString(""), results.Text());
}

TEST_F(CheckerWizardTest, SkipDuringACheckRecordsNGAndAdvances)
{
    // Both checks run until stopped. Page b has RecordOkOnZero 0 and still gets NG from Skip.
    ScriptedPage& a = Add("Sensor Check", 1, 1, 0, true);
    ScriptedPage& b = Add("Motor Check", 1, 0, 0, true);
    Add("Final", 0, 0, 0, false);
    Run([&](UiDriver& ui, HWND h) {
        HWND hPage = ui.WaitForActivePage(h, 0);
        ASSERT_TRUE(ui.WaitFor([&] { return a.running.load(); }, 5000));
        ui.Click(hPage, IDC_CHECK_SKIP);
        HWND hNext = ui.WaitForActivePage(h, 1);
        EXPECT_TRUE(HasLine("Sensor Check.result=NG"));
        ASSERT_TRUE(ui.WaitFor([&] { return b.running.load(); }, 5000));
        // The pictures and the list follow the result set.
        ui.Sync();
        // The next page's result list shows the NG line written by the previous page's Skip.
        EXPECT_EQ("Sensor Check.result=NG\n", ListText(ui, hNext));
        ui.Click(hNext, IDC_CHECK_SKIP);
        ui.WaitForActivePage(h, 2);
        EXPECT_TRUE(HasLine("Motor Check.result=NG"));
        ui.Click(ui.WizardButton(h, IDCANCEL));
        ui.WaitUntilClosed(h);
    });
    // After the sheet closed, both loops saw IsStopping and left.
    EXPECT_FALSE(a.running);
    EXPECT_FALSE(b.running);
}

TEST_F(CheckerWizardTest, PassingPagesRecordOKAndAdvanceByThemselves)
{
    // Each page advances by itself. Result 0 with RecordOkOnZero 1 records OK. RecordOkOnZero 0
    // records nothing for the firmware page. Result 5 records NG for the CMOS page.
    Add("Sensor Check", 1, 1, 0, false);
    Add("Firmware Version Check", 1, 0, 0, false);  // records its own result
    Add("CMOS Check", 1, 1, 5, false);              // any non-zero value fails
    Add("Final", 0, 0, 0, false);
    Run([&](UiDriver& ui, HWND h) {
        // The three checks finish without any clicks, so the script only waits for the final page
        // at index 3.
        ui.WaitForActivePage(h, 3);
        ui.Sync();
        EXPECT_TRUE(FinishLive(h));
        ui.Click(ui.WizardButton(h, ID_WIZFINISH));
        ui.WaitUntilClosed(h);
    });
    EXPECT_EQ(CString("Sensor Check.result=OK\nCMOS Check.result=NG\n"), results.Text());
}

TEST_F(CheckerWizardTest, RetryAllClearsEveryResultAndStartsAgainAtTheFirstPage)
{
    // Page a passes and advances by itself; page b runs until stopped.
    ScriptedPage& a = Add("Sensor Check", 1, 1, 0, false);
    ScriptedPage& b = Add("Motor Check", 0, 0, 0, true);
    Add("Final", 0, 0, 0, false);
    Run([&](UiDriver& ui, HWND h) {
        HWND hPage = ui.WaitForActivePage(h, 1);
        ASSERT_TRUE(ui.WaitFor([&] { return b.running.load(); }, 5000));
        EXPECT_TRUE(HasLine("Sensor Check.result=OK"));
        // A line no page wrote shows that Retry all clears every line in the set, not only the
        // lines of the visited pages.
        results.Record("CMOS Check", "NG");
        ui.Click(hPage, IDC_CHECK_RETRY_ALL);
        // The first page runs again and moves on; the motor page starts again.
        ASSERT_TRUE(ui.WaitFor([&] { return a.runs == 2 && b.runs == 2 && b.running; }, 5000));
        EXPECT_EQ(1, ui.ActivePageIndex(h));
        EXPECT_FALSE(HasLine("CMOS Check.result=NG"));
        EXPECT_TRUE(HasLine("Sensor Check.result=OK"));
        // Retry: the active page again.
        ui.Click(ui.ActivePage(h), IDC_CHECK_RETRY_ALL);
        ui.Click(ui.WizardButton(h, IDCANCEL));
        ui.WaitUntilClosed(h);
    });
}
