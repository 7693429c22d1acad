#pragma once
// Drives the real windows of a dialog test as a person at the screen would.
//
//   INT_PTR r = RunModalScript([&] { return dlg.DoModal(); },
//                              [&](UiDriver& ui) {
//       HWND h = ui.WaitForDialog("Counter");
//       ui.Type(h, IDC_TOTAL, "1234");
//       ui.Click(h, IDC_SET);
//       EXPECT_EQ("Done.", ui.AnswerNextMessageBox(IDOK));
//       ui.Click(h, IDCANCEL);
//   });
//
// The test's thread runs the dialog (it is the user-interface thread); the
// script runs on a second thread and works through the windows: it finds
// them, reads and sets their controls, types, clicks with the messages a
// click sends, answers message boxes. Every step that posts input waits
// until the user-interface thread has handled it (or is in the modal loop
// the input opened). A step that cannot be done (a window that does not
// appear in time, a missing or disabled control) throws UiStepFailed; the
// test then fails and every dialog and message box still open is ended
// with IDABORT, so the test ends rather than hanging.
//
// Texts are in the ANSI code page of the program. Link the library
// `uidriver` (it brings classlib's test hook).
#include <windows.h>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

struct UiStepFailed : std::runtime_error {
    explicit UiStepFailed(const std::string& what) : std::runtime_error(what) {}
};

class UiDriver {
public:
    UiDriver(DWORD uiThreadId, DWORD timeoutMs);

    // Time-out of each waiting step, in milliseconds.
    DWORD Timeout() const { return m_timeout; }
    void SetTimeout(DWORD ms) { m_timeout = ms; }

    // ---- Windows of the user-interface thread
    // A visible, enabled dialog (not a message box) with this caption.
    HWND WaitForDialog(const std::string& caption);
    // Any visible, enabled dialog other than a message box.
    HWND WaitForAnyDialog();
    // A visible, enabled message box, also one of a worker thread
    // (AfxWorkerMessageBox).
    HWND WaitForMessageBox();
    // A visible top-level window of the thread that satisfies match.
    HWND WaitForWindow(const std::function<bool(HWND)>& match, const std::string& what);
    // Until the window is destroyed or hidden.
    void WaitUntilClosed(HWND hWnd);
    // Polls condition; false after timeoutMs without it (no failure).
    bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs) const;
    // Until the user-interface thread has taken every message posted so far,
    // and those that their handling posted.
    void Sync();
    // The dialog (or everything it ran) has returned.
    bool UiFinished() const;

    // ---- Reading
    HWND Control(HWND hDlg, int id);
    // A direct child whose text is text, with or without its '&' marks.
    HWND FindControlByText(HWND hDlg, const std::string& text);
    std::string Text(HWND hWnd);
    std::string Text(HWND hDlg, int id) { return Text(Control(hDlg, id)); }
    bool IsChecked(HWND hDlg, int id);
    bool IsEnabled(HWND hWnd) const { return ::IsWindowEnabled(hWnd) != FALSE; }
    bool IsVisible(HWND hWnd) const { return ::IsWindowVisible(hWnd) != FALSE; }
    // Selected item of a combo box, -1 for none, and its text.
    int ComboSelection(HWND hDlg, int id);
    std::string ComboSelectionText(HWND hDlg, int id);
    // The texts of a combo box's entries, in the list's order.
    std::vector<std::string> ComboItems(HWND hDlg, int id);
    // Text of a list view cell, and the number of rows.
    std::string ListItemText(HWND hDlg, int id, int item, int subItem);
    int ListItemCount(HWND hDlg, int id);
    // The user-interface thread's focus window (null when none).
    HWND Focus() const;
    static bool IsMessageBox(HWND hWnd);

    // ---- Acting
    // Sets a control's text directly (not typing: no key filters run).
    void SetText(HWND hDlg, int id, const std::string& text);
    // Tabs to the control (an edit selects its whole text) and types; an
    // empty text is a Backspace, which clears the field. Single-byte
    // characters are posted as keys are (the dialog's PreTranslateMessage
    // sees them); double-byte ones are sent composed, as from the input
    // method.
    void Type(HWND hDlg, int id, const std::string& text);
    // Clicks a visible, enabled button (BM_CLICK: check boxes and radio
    // buttons change as they do under the mouse).
    void Click(HWND hDlg, int id) { Click(Control(hDlg, id)); }
    void Click(HWND hButton);
    void SetCheck(HWND hDlg, int id, bool checked);
    // Picks an item of a drop-down list as from its list: the selection
    // changes and the parent gets CBN_SELCHANGE.
    void SelectComboItem(HWND hDlg, int id, const std::string& text);
    void SelectComboItem(HWND hDlg, int id, int index);
    // A key press (down and up) on the focus window, or on hTarget.
    void PressKey(UINT vk);
    void PressKey(HWND hTarget, UINT vk);

    // ---- Message boxes
    std::string MessageBoxText(HWND hBox);
    std::string Caption(HWND hWnd) const;
    // Clicks the box's button idButton (IDOK, IDYES, IDNO ...).
    void AnswerMessageBox(HWND hBox, int idButton);
    // Waits for the next message box, answers it and returns its text.
    std::string AnswerNextMessageBox(int idButton);

    // ---- Property sheets and wizards
    // A visible, enabled property sheet whose caption contains captionPart.
    HWND WaitForSheet(const std::string& captionPart);
    // The sheet's active page and its index (-1 when none).
    HWND ActivePage(HWND hSheet);
    int ActivePageIndex(HWND hSheet);
    // Until page `index` is active; fails after the time-out.
    HWND WaitForActivePage(HWND hSheet, int index);
    // The wizard's Back, Next, Finish (ID_WIZBACK ... 0x3023-0x3025) or
    // Cancel button.
    HWND WizardButton(HWND hSheet, int id) { return Control(hSheet, id); }

private:
    friend INT_PTR RunModalScript(const std::function<INT_PTR()>&,
                                  const std::function<void(UiDriver&)>&, DWORD);
    [[noreturn]] void Fail(const std::string& what) const;
    void RequireUsable(HWND hWnd, const std::string& what) const;
    LRESULT Send(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, const char* what) const;
    void Post(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, const char* what) const;

    DWORD m_uiThreadId;
    DWORD m_timeout;
    volatile LONG m_uiFinished = 0;
};

// Runs ui on the calling thread while script drives it from another thread
// (see above); returns ui's result. timeoutMs bounds every waiting step and
// the wait for the dialog to close after the script has ended.
INT_PTR RunModalScript(const std::function<INT_PTR()>& ui,
                       const std::function<void(UiDriver&)>& script, DWORD timeoutMs = 20000);

// A visible message box owned by hOwner, of any thread (a worker's box over
// the window it works for), or null.
HWND FindOwnedMessageBox(HWND hOwner);

// The point size of a window's font as the dialog shows it, and its face.
int WindowFontPointSize(HWND hWnd);
std::string WindowFontFace(HWND hWnd);
