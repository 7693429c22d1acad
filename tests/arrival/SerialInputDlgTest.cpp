// The serial-number box: the edit has the focus whenever the box shows, and
// the text survives every way of closing it.
#include "SerialInputDlg.h"
#include "UiDriver.h"
#include <gtest/gtest.h>

#include <string>

// Each case opens a fresh dialog, checks that the edit holds the focus on first show, types nine
// characters and closes by one route. The two IDOK routes and the two IDCANCEL routes must all
// leave the typed text in m_strSerialNumber, so cancelling keeps it too.
TEST(SerialInputDlg, TheTypedTextIsKeptHoweverTheBoxCloses)
{
    // how labels every failure message; expected is the DoModal result the route must produce;
    // close performs the closing on the script side.
    struct Case {
        const char* how;
        int expected;
        std::function<void(UiDriver&, HWND)> close;
    };
    const Case cases[] = {
        {"OK button", IDOK, [](UiDriver& ui, HWND h) { ui.Click(h, IDOK); }},
        {"Enter", IDOK, [](UiDriver& ui, HWND) { ui.PressKey(VK_RETURN); }},
        {"Esc", IDCANCEL, [](UiDriver& ui, HWND) { ui.PressKey(VK_ESCAPE); }},
        {"close box", IDCANCEL, [](UiDriver&, HWND h) { ::PostMessageA(h, WM_CLOSE, 0, 0); }},
    };
    for (const Case& c : cases) {
        // A new dialog per case keeps text typed in one case out of the next case's
        // m_strSerialNumber.
        CSerialInputDlg dlg;
        INT_PTR r = RunModalScript([&] { return dlg.DoModal(); },
                                   [&](UiDriver& ui) {
                                       HWND h = ui.WaitForDialog("Dialog");
                                       EXPECT_EQ(ui.Control(h, IDC_SERIAL_INPUT_EDIT), ui.Focus()) << c.how;
                                       ui.Type(h, IDC_SERIAL_INPUT_EDIT, "AB1234567");
                                       c.close(ui, h);
                                   });
        EXPECT_EQ(c.expected, r) << c.how;
        EXPECT_STREQ("AB1234567", dlg.m_strSerialNumber) << c.how;
    }
}

// OK is given the focus and the dialog is hidden and shown again; the edit must take the focus
// back. Nothing is typed, so the stored serial number is empty.
TEST(SerialInputDlg, TheEditTakesTheFocusBackWhenTheBoxIsShownAgain)
{
    CSerialInputDlg dlg;
    INT_PTR r = RunModalScript([&] { return dlg.DoModal(); },
                               [&](UiDriver& ui) {
                                   HWND h = ui.WaitForDialog("Dialog");
                                   HWND hOk = ui.Control(h, IDOK);
                                   ::SendMessageA(h, WM_NEXTDLGCTL, (WPARAM)hOk, TRUE);
                                   ASSERT_EQ(hOk, ui.Focus());
                                   ::ShowWindow(h, SW_HIDE);
                                   ::ShowWindow(h, SW_SHOW);
                                   // Sync comes between the show and the focus check, so the check
                                   // sees the dialog's reaction to being shown again.
                                   ui.Sync();
                                   EXPECT_EQ(ui.Control(h, IDC_SERIAL_INPUT_EDIT), ui.Focus());
                                   ui.Click(h, IDOK);
                               });
    EXPECT_EQ(IDOK, r);
    EXPECT_STREQ("", dlg.m_strSerialNumber);
}
