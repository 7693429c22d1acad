// Dialogs run modally through the library's own loop and driven through
// their real windows.
#include "AfxMessageBox.h"
#include "CDialog.h"
#include "CDialogTemplate.h"
#include "FormDialog.h"
#include "TestResource.h"
#include "UiDriver.h"
#include "WinApp.h"
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <atomic>

namespace {

// The template is loaded and its font replaced before InitModalIndirect, so the dialog is built
// from the edited copy; the font checks on the dialog and on the name edit depend on that order.
// RunModalScript takes the call that runs the dialog and a script that drives it through a
// UiDriver, and returns what that call returned.
TEST(ModalDialog, OpensWithReplacedFontAndIsDrivenThroughItsWindow)
{
    CDialogTemplate dlt;
    ASSERT_TRUE(dlt.Load(IDD_FORM));
    ASSERT_TRUE(dlt.SetFont("Tahoma", 10));
    CFormDlg dlg;
    // dlt stays in scope until DoModal has returned, so the template handle passed here stays
    // alive for the whole run.
    ASSERT_TRUE(dlg.InitModalIndirect(dlt.m_hTemplate));

    INT_PTR r = RunModalScript([&] { return dlg.DoModal(); },
                               [&](UiDriver& ui) {
        HWND h = ui.WaitForDialog("Form");
        EXPECT_EQ("Tahoma", WindowFontFace(h));
        EXPECT_EQ(10, WindowFontPointSize(h));
        EXPECT_EQ("Tahoma", WindowFontFace(ui.Control(h, IDC_NAME)));
        // "Alpha" is the name the dialog starts with; the Escape test below finds it still in
        // m_strName after a cancel.
        EXPECT_EQ("Alpha", ui.Text(h, IDC_NAME));

        ui.Type(h, IDC_NAME, "Bravo");
        ui.Click(h, IDC_APPLY);
        EXPECT_EQ("Applied Bravo", ui.Text(h, IDC_STATUS));
        // The subclassed edit counts what reaches it while the dialog is open: five characters for
        // "Bravo".
        EXPECT_EQ(5, dlg.m_nameEdit.m_nChars);
        ui.Click(h, IDOK);
    });

    EXPECT_EQ(IDOK, r);
    // OK stores the edit's text back into the member, and Apply was counted once.
    EXPECT_STREQ("Bravo", dlg.m_strName);
    EXPECT_EQ(1, dlg.m_nApplied);
    // The subclassed control let go of its window when the dialog went.
    EXPECT_EQ(nullptr, dlg.m_nameEdit.m_hWnd);
    EXPECT_EQ(nullptr, dlg.m_hWnd);
}

TEST(ModalDialog, EscapeAndCancelEndWithIdCancelWithoutStoringData)
{
    CFormDlg dlg;
    INT_PTR r = RunModalScript([&] { return dlg.DoModal(); },
                               [&](UiDriver& ui) {
        HWND h = ui.WaitForDialog("Form");
        ui.Type(h, IDC_NAME, "Never stored");
        // Escape, not a Cancel click, ends this run; the text typed before it must not reach
        // m_strName.
        ui.PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(IDCANCEL, r);
    EXPECT_STREQ("Alpha", dlg.m_strName);
}

TEST(ModalDialog, ComboAndListControlsBoundByDataExchange)
{
    CFormDlg dlg;
    RunModalScript([&] { return dlg.DoModal(); },
                   [&](UiDriver& ui) {
        HWND h = ui.WaitForDialog("Form");
        // The combo opens on the mode the dialog's data holds, and the selection-change handler
        // updates the status text with the chosen item's text.
        EXPECT_EQ("Gray", ui.ComboSelectionText(h, IDC_MODE));
        ui.SelectComboItem(h, IDC_MODE, "Black and white");
        EXPECT_EQ(2, ui.ComboSelection(h, IDC_MODE));
        EXPECT_EQ("Mode Black and white", ui.Text(h, IDC_STATUS));

        ASSERT_EQ(2, ui.ListItemCount(h, IDC_LIST));
        // ListItemText takes a row and a column: row 0 holds "Total" in column 0 and "1234" in
        // column 1.
        EXPECT_EQ("Total", ui.ListItemText(h, IDC_LIST, 0, 0));
        EXPECT_EQ("1234", ui.ListItemText(h, IDC_LIST, 0, 1));
        EXPECT_EQ("990", ui.ListItemText(h, IDC_LIST, 1, 1));
        ui.Click(h, IDCANCEL);
    });
}

TEST(ModalDialog, NestedDialogDisablesItsOwnerWhileItRuns)
{
    CFormDlg dlg;
    INT_PTR r = RunModalScript([&] { return dlg.DoModal(); },
                               [&](UiDriver& ui) {
        HWND h = ui.WaitForDialog("Form");
        ui.Click(h, IDC_OPEN_CHILD);
        HWND hChild = ui.WaitForDialog("Child");
        // The child dialog is owned by the form and disables it until the child ends.
        EXPECT_EQ(h, GetWindow(hChild, GW_OWNER));
        EXPECT_FALSE(ui.IsEnabled(h));
        // A person cannot click the owner now.
        EXPECT_THROW(ui.Click(h, IDOK), UiStepFailed);
        ui.Click(hChild, IDOK);
        // The owner is enabled again only once the child has gone, so the wait comes before the
        // enabled check.
        ui.WaitUntilClosed(hChild);
        EXPECT_TRUE(ui.IsEnabled(h));
        EXPECT_EQ(IDOK, dlg.m_nChildResult);
        ui.Click(h, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, r);
}

TEST(MessageBoxes, AreReadAndAnsweredByTheScript)
{
    // Sets the caption every following box shows; the box is owned by the form and disables it
    // like a child dialog.
    AfxSetMessageBoxCaption("K480IITool");
    CFormDlg dlg;
    RunModalScript([&] { return dlg.DoModal(); },
                   [&](UiDriver& ui) {
        HWND h = ui.WaitForDialog("Form");
        ui.Click(h, IDC_ASK);
        HWND hBox = ui.WaitForMessageBox();
        EXPECT_EQ("Write the page back?", ui.MessageBoxText(hBox));
        EXPECT_EQ("K480IITool", ui.Caption(hBox));
        EXPECT_EQ(h, GetWindow(hBox, GW_OWNER));
        EXPECT_FALSE(ui.IsEnabled(h));
        // The checks right after it assume the answer has reached the dialog by the time
        // AnswerMessageBox returns.
        ui.AnswerMessageBox(hBox, IDNO);
        EXPECT_EQ(IDNO, dlg.m_nAskAnswer);
        EXPECT_TRUE(ui.IsEnabled(h));

        ui.Click(h, IDC_ASK);
        // AnswerNextMessageBox waits for the next box, answers it, and returns the box's text.
        EXPECT_EQ("Write the page back?", ui.AnswerNextMessageBox(IDYES));
        EXPECT_EQ(IDYES, dlg.m_nAskAnswer);
        ui.Click(h, IDCANCEL);
    });
}

// A box without a caption of its own shows the application's name, read at
// each box: not the program's file name, and not a name fixed by an earlier box.
TEST(MessageBoxes, WithoutACaptionShowTheApplicationName)
{
    CWinApp app("K480IITool");
    CFormDlg dlg;
    RunModalScript([&] { return dlg.DoModal(); },
                   [&](UiDriver& ui) {
        HWND h = ui.WaitForDialog("Form");
        // Two names in turn: a caption fixed by the first box would fail on the second.
        for (const char* pszName : {"K480IITool", "Renamed"}) {
            app.SetAppName(pszName);
            ui.Click(h, IDC_ASK);
            HWND hBox = ui.WaitForMessageBox();
            EXPECT_EQ(pszName, ui.Caption(hBox));
            ui.AnswerMessageBox(hBox, IDNO);
        }
        ui.Click(h, IDCANCEL);
    });
}

TEST(MessageBoxes, ShownWhileTheDialogInitialisesComeFirst)
{
    CFormDlg dlg;
    dlg.m_bAskOnInit = true;
    INT_PTR r = RunModalScript([&] { return dlg.DoModal(); },
                               [&](UiDriver& ui) {
        // With m_bAskOnInit the box comes up from the dialog's initialisation, so it is found
        // first and its owner is the dialog window before that window is shown.
        HWND hBox = ui.WaitForMessageBox();
        HWND h = GetWindow(hBox, GW_OWNER);
        EXPECT_FALSE(ui.IsVisible(h));
        ui.AnswerMessageBox(hBox, IDYES);
        // WaitForDialog then returns the same window once it is up.
        EXPECT_EQ(h, ui.WaitForDialog("Form"));
        ui.Click(h, IDOK);
    });
    EXPECT_EQ(IDOK, r);
    EXPECT_EQ(IDYES, dlg.m_nAskAnswer);
}

// Counts its timer's ticks inside the modal loop and ends itself.
class CTickingDlg : public CDialog {
public:
    // Reuses the keys template; only its window is needed.
    CTickingDlg() : CDialog(IDD_KEYS) {}
    int m_nTicks = 0;

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // Timer id 7 every 20 ms; OnTimer ignores all other ids.
        SetTimer(7, 20);
        return TRUE;
    }

protected:
    void OnTimer(UINT_PTR nIDEvent) override
    {
        if (nIDEvent != 7) {
            CDialog::OnTimer(nIDEvent);
            return;
        }
        if (++m_nTicks == 3) {
            KillTimer(7);
            // Ends on the third tick with 100 + 3 = 103, the result the test expects.
            EndDialog(100 + m_nTicks);
        }
    }
};

TEST(ModalDialog, TimerFiresInsideTheModalLoop)
{
    CTickingDlg dlg;
    DWORD start = 0;
    // start is taken right before DoModal. The 15-second bound is far above three 20 ms ticks, so
    // it fails only when the modal loop holds the timer back.
    INT_PTR r = RunModalScript([&] { start = GetTickCount(); return dlg.DoModal(); },
                               [&](UiDriver& ui) { ui.WaitUntilClosed(ui.WaitForDialog("Keys")); });
    EXPECT_EQ(103, r);
    EXPECT_EQ(3, dlg.m_nTicks);
    EXPECT_LT(GetTickCount() - start, 15000u);
}

// A key filter and an accelerator table in front of the dialog keys, as
// the main dialog has them.
class CKeysDlg : public CDialog {
public:
    CKeysDlg() : CDialog(IDD_KEYS) {}
    // Atomic, as the script reads these counters while the dialog's message loop updates them.
    std::atomic<int> m_nF5{0};
    std::atomic<int> m_nAccel{0};

    BOOL OnInitDialog() override
    {
        // Loaded before the base OnInitDialog from the executable's own resources; if loading
        // fails the handle stays null and PreTranslateMessage skips the accelerator step.
        m_hAccel = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_KEYS));
        return CDialog::OnInitDialog();
    }

    // Order matters: F5 is swallowed first, so it never reaches the accelerator table; then
    // accelerators; then the base class, which handles the dialog keys such as Enter. Returning
    // TRUE keeps the message from being dispatched further.
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F5) {
            ++m_nF5;
            return TRUE;
        }
        // TranslateAcceleratorA sends the mapped WM_COMMAND to the dialog, which is how the F2
        // press reaches OnCommand below.
        if (m_hAccel && TranslateAcceleratorA(m_hWnd, m_hAccel, pMsg))
            return TRUE;
        return CDialog::PreTranslateMessage(pMsg);
    }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (LOWORD(wParam) == IDC_ACCEL_CMD) {
            ++m_nAccel;
            return TRUE;
        }
        return CDialog::OnCommand(wParam, lParam);
    }

private:
    HACCEL m_hAccel = nullptr;
};

TEST(ModalDialog, PreTranslateMessageSeesKeysBeforeTheDialog)
{
    CKeysDlg dlg;
    INT_PTR r = RunModalScript([&] { return dlg.DoModal(); },
                               [&](UiDriver& ui) {
        HWND h = ui.WaitForDialog("Keys");
        ui.Type(h, IDC_KEY_EDIT, "ab");
        // The edit must hold the focus so that the keys pressed below go to it.
        EXPECT_EQ(ui.Control(h, IDC_KEY_EDIT), ui.Focus());
        ui.PressKey(VK_F5);
        EXPECT_EQ(1, dlg.m_nF5);
        // F5 was consumed before the accelerator table, so no command was counted.
        EXPECT_EQ(0, dlg.m_nAccel);
        ui.PressKey(VK_F2);
        EXPECT_EQ(1, dlg.m_nAccel);
        // Keys the filter passes on still type and still work the dialog.
        ui.PressKey('C');
        EXPECT_EQ("abc", ui.Text(h, IDC_KEY_EDIT));
        // Enter passes the filter and the base class turns it into IDOK.
        ui.PressKey(VK_RETURN);
    });
    EXPECT_EQ(IDOK, r);
    EXPECT_EQ(1, dlg.m_nF5);
}

std::atomic<int> g_nFiltered{0};
// Must be called while an exception is being handled: throw; rethrows the current one to classify
// it, and with none it calls std::terminate. A std::exception adds 1 and anything else adds 100,
// so the total tells the kinds apart.
void CountingFilter(HWND, UINT)
{
    try {
        throw;
    } catch (const std::exception&) {
        ++g_nFiltered;
    } catch (...) {
        g_nFiltered += 100;
    }
}

struct ThrowCase {
    CFormDlg::ThrowKind kind;
    int nFiltered; // what the filter saw
};

class HandlerException : public ::testing::TestWithParam<ThrowCase> {
};

// The handler behind IDC_THROW throws the chosen kind; the dialog must go on taking typing and end
// with OK as usual.
TEST_P(HandlerException, IsCaughtAndTheDialogGoesOn)
{
    g_nFiltered = 0;
    // The old filter is put back after the run so other tests keep their filter.
    AFX_WNDPROC_EXCEPTION_FILTER old = AfxSetWndProcExceptionFilter(CountingFilter);
    CFormDlg dlg;
    dlg.m_throwKind = GetParam().kind;
    INT_PTR r = RunModalScript([&] { return dlg.DoModal(); },
                               [&](UiDriver& ui) {
        HWND h = ui.WaitForDialog("Form");
        ui.Click(h, IDC_THROW);
        ui.Type(h, IDC_NAME, "After");
        ui.Click(h, IDOK);
    });
    AfxSetWndProcExceptionFilter(old);
    EXPECT_EQ(IDOK, r);
    EXPECT_STREQ("After", dlg.m_strName);
    EXPECT_EQ(GetParam().nFiltered, g_nFiltered);
}

// A user exception never reaches the filter, so the expected count is 0.
INSTANTIATE_TEST_SUITE_P(Kinds, HandlerException,
                         ::testing::Values(ThrowCase{CFormDlg::ThrowKind::StdException, 1},
                                           ThrowCase{CFormDlg::ThrowKind::Integer, 100},
                                           // silent: the user has been told already
                                           ThrowCase{CFormDlg::ThrowKind::UserException, 0}));

TEST(UiScript, FailedStepEndsTheDialogInsteadOfHanging)
{
    CFormDlg dlg;
    INT_PTR r = 0;
    DWORD start = 0;
    // The third argument is the script's time-out. EXPECT_NONFATAL_FAILURE, unlike its fatal form,
    // lets the statement use locals, so r can be assigned inside it.
    EXPECT_NONFATAL_FAILURE(
        r = RunModalScript([&] { start = GetTickCount(); return dlg.DoModal(); },
                           [&](UiDriver& ui) { ui.WaitForDialog("No such dialog"); }, 300),
        "dialog \"No such dialog\": not shown within the time-out");
    // A failed step ends the dialog with IDABORT rather than leaving DoModal waiting.
    EXPECT_EQ(IDABORT, r);
    EXPECT_LT(GetTickCount() - start, 20000u);
}

// The script ends with the message box still up; RunModalScript reports it as still open and ends
// the box with IDABORT, which the dialog stores as its answer, and then the dialog.
TEST(UiScript, UnansweredMessageBoxAndItsDialogAreEnded)
{
    CFormDlg dlg;
    INT_PTR r = 0;
    EXPECT_NONFATAL_FAILURE(
        r = RunModalScript([&] { return dlg.DoModal(); },
                           [&](UiDriver& ui) {
                               ui.Click(ui.WaitForDialog("Form"), IDC_ASK);
                               ui.WaitForMessageBox();
                           },
                           3000),
        "still open");
    EXPECT_EQ(IDABORT, r);
    EXPECT_EQ(IDABORT, dlg.m_nAskAnswer);
}

TEST(Typing, JapaneseTextArrivesWhole)
{
    CDialog dlg(IDD_LAYOUT_EX);
    // "No.カウンタ1" in code page 932: double-byte characters between single ones.
    const std::string typed = "No.\x83\x4A\x83\x45\x83\x93\x83\x5E" "1";
    RunModalScript([&] { return dlg.DoModal(); },
                   [&](UiDriver& ui) {
                       HWND h = ui.WaitForDialog("Extended layout");
                       ui.Type(h, IDC_L_EDIT, typed);
                       // The text is compared byte for byte, so a double-byte pair split while
                       // typing would show.
                       EXPECT_EQ(typed, ui.Text(h, IDC_L_EDIT));
                       ui.Click(h, IDCANCEL);
                   });
}

// 4242 names no template, so DoModal fails at once with -1 and no script is needed.
TEST(ModalDialog, MissingTemplateFailsWithMinusOne)
{
    CDialog dlg(4242);
    EXPECT_EQ(-1, dlg.DoModal());
}

} // namespace
