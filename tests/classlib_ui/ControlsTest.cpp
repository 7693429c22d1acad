// The control wrappers and the window object's bookkeeping, on the real
// controls of a modeless dialog.
#include "CDialog.h"
#include "CommonCtrls.h"
#include "StdCtrls.h"
#include "TestResource.h"
#include <gtest/gtest.h>

namespace {

class LayoutDialog : public ::testing::Test {
protected:
    // Each test gets a fresh modeless dialog; an ASSERT in SetUp stops the test before its body
    // when the dialog cannot be created.
    void SetUp() override { ASSERT_TRUE(m_dlg.Create(IDD_LAYOUT_EX)); }
    CDialog m_dlg;
};

TEST_F(LayoutDialog, CommonControlsTakeTheirRangesAndPositions)
{
    CSpinButtonCtrl spin;
    ASSERT_TRUE(spin.SubclassDlgItem(IDC_L_SPIN, &m_dlg));
    // The upper bound 0x7FFFFFFF and the position 123456789 both lie far beyond 16 bits, so a
    // wrapper that narrowed either one would read back a different position.
    spin.SetRange32(0, 0x7FFFFFFF);
    spin.SetPos32(123456789);
    EXPECT_EQ(123456789, spin.GetPos32());

    CScrollBar bar;
    ASSERT_TRUE(bar.SubclassDlgItem(IDC_L_SCROLL, &m_dlg));
    bar.SetScrollRange(0, 8191);
    bar.SetScrollPos(819);
    EXPECT_EQ(819, bar.GetScrollPos());
    int nMin = -1, nMax = -1;
    bar.GetScrollRange(&nMin, &nMax);
    EXPECT_EQ(8191, nMax);
}

// Ranges read back from the windows themselves: the firmware dialog's byte
// counts pass 65,535 (a 2 MiB image), which a 16-bit range would cut; the
// ultrasonic check's level bars take the 16-bit form.
TEST_F(LayoutDialog, ProgressControlKeepsItsRangeAndPosition)
{
    CProgressCtrl progress;
    ASSERT_TRUE(progress.SubclassDlgItem(IDC_L_PROGRESS, &m_dlg));
    const struct {
        bool wide;
        int low, high, pos;
    } cases[] = {
        {true, 0, 2 * 1024 * 1024, 1500000},
        {true, 10, 70000, 69999},
        {true, 0, 65536, 65536},
        {false, 0, 255, 200},
        {false, 3, 30000, 4},
    };
    // Wide cases go through SetRange32; narrow ones go through SetRange with short casts, which is
    // why their bounds stay at or below 30000.
    for (const auto& c : cases) {
        if (c.wide)
            progress.SetRange32(c.low, c.high);
        else
            progress.SetRange((short)c.low, (short)c.high);
        progress.SetPos(c.pos);
        PBRANGE range = {-1, -1};
        // The range is read with the message itself rather than a wrapper getter, so a wrapper
        // that cut the range while setting it shows up here; the case 0..65536 with position 65536
        // is the first value past 16 bits.
        SendMessageA(progress.m_hWnd, PBM_GETRANGE, TRUE, (LPARAM)&range);
        EXPECT_EQ(c.low, range.iLow) << c.high;
        EXPECT_EQ(c.high, range.iHigh) << c.high;
        EXPECT_EQ(c.pos, (int)SendMessageA(progress.m_hWnd, PBM_GETPOS, 0, 0)) << c.high;
    }
}

// The counter dialog's spins reach 2^31 - 1, the A/D monitor's count starts
// at 1: each range as the window holds it.
TEST_F(LayoutDialog, SpinControlKeepsItsRange)
{
    CSpinButtonCtrl spin;
    ASSERT_TRUE(spin.SubclassDlgItem(IDC_L_SPIN, &m_dlg));
    const struct {
        int low, high;
    } cases[] = {{0, 0x7FFFFFFF}, {1, 30}, {0, 255}, {0, 100000}};
    for (const auto& c : cases) {
        spin.SetRange32(c.low, c.high);
        int low = -1, high = -1;
        // UDM_GETRANGE32 writes both bounds through the pointers; starting them at -1 makes a
        // message that writes nothing fail every case.
        SendMessageA(spin.m_hWnd, UDM_GETRANGE32, (WPARAM)&low, (LPARAM)&high);
        EXPECT_EQ(c.low, low) << c.high;
        EXPECT_EQ(c.high, high) << c.high;
        spin.SetPos32(c.high);
        EXPECT_EQ(c.high, spin.GetPos32()) << c.high;
    }
}

TEST_F(LayoutDialog, ListAndComboBoxesHoldTheirItems)
{
    CListBox list;
    ASSERT_TRUE(list.SubclassDlgItem(IDC_L_LIST, &m_dlg));
    list.AddString("first");
    list.AddString("second");
    list.SetCurSel(1);
    CString s;
    list.GetText(list.GetCurSel(), s);
    EXPECT_STREQ("second", s);

    CComboBox combo;
    ASSERT_TRUE(combo.SubclassDlgItem(IDC_L_COMBO, &m_dlg));
    combo.AddString("Simplex");
    combo.AddString("Duplex");
    combo.SetCurSel(1);
    // Index 1 reads back "Duplex" only while the combo box keeps insertion order; in a sorted list
    // "Duplex" would come first.
    combo.GetLBText(combo.GetCurSel(), s);
    EXPECT_STREQ("Duplex", s);
    EXPECT_EQ(2, combo.GetCount());
}

TEST_F(LayoutDialog, FromHandleAnswersThePermanentObjectOrATemporary)
{
    HWND hCheck = ::GetDlgItem(m_dlg.m_hWnd, IDC_L_CHECK);
    // The dialog's handle maps to its own permanent object; the check box has no object yet, so
    // FromHandle answers a temporary that FromHandlePermanent does not report, and GetDlgItem must
    // return that same temporary.
    EXPECT_EQ(&m_dlg, CWnd::FromHandle(m_dlg.m_hWnd));
    CWnd* pTemp = CWnd::FromHandle(hCheck);
    ASSERT_NE(nullptr, pTemp);
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hCheck));
    EXPECT_EQ(pTemp, m_dlg.GetDlgItem(IDC_L_CHECK));

    {
        CButton check;
        ASSERT_TRUE(check.SubclassWindow(hCheck));
        EXPECT_EQ(&check, CWnd::FromHandlePermanent(hCheck));
        // One object per window.
        CButton second;
        // Once check owns the window, a second object trying to subclass it is refused.
        EXPECT_FALSE(second.SubclassWindow(hCheck));
        check.SetCheck(BST_CHECKED);
        EXPECT_EQ(BST_CHECKED, (int)m_dlg.IsDlgButtonChecked(IDC_L_CHECK));
    }
    // The object went before its window: the window works on without it.
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hCheck));
    // The state set through the object outlives it, and the window still takes messages after the
    // object is gone.
    EXPECT_EQ(BST_CHECKED, (int)SendMessageA(hCheck, BM_GETCHECK, 0, 0));
    EXPECT_TRUE(SetWindowTextA(hCheck, "Still alive"));
}

TEST_F(LayoutDialog, DialogItemTextsAndIntegers)
{
    // -5 is passed as an unsigned cast with signed set to TRUE, so it reads back as -5 and as the
    // two-character text "-5".
    m_dlg.SetDlgItemInt(IDC_L_EDIT, (UINT)-5, TRUE);
    BOOL ok = FALSE;
    EXPECT_EQ(-5, (int)m_dlg.GetDlgItemInt(IDC_L_EDIT, &ok, TRUE));
    EXPECT_TRUE(ok);
    CString s;
    EXPECT_EQ(2, m_dlg.GetDlgItemText(IDC_L_EDIT, s));
    EXPECT_STREQ("-5", s);
    m_dlg.CheckDlgButton(IDC_L_CHECK, BST_CHECKED);
    EXPECT_EQ(BST_CHECKED, m_dlg.IsDlgButtonChecked(IDC_L_CHECK));
}

TEST_F(LayoutDialog, PointFontSetOnAControlReadsBack)
{
    CFont font;
    // CreatePointFont takes tenths of a point: 120 gives the 12 points checked below.
    ASSERT_TRUE(font.CreatePointFont(120, "Courier New"));
    CWnd* pEdit = m_dlg.GetDlgItem(IDC_L_EDIT);
    pEdit->SetFont(&font);
    CFont* pGot = pEdit->GetFont();
    ASSERT_NE(nullptr, pGot);
    EXPECT_EQ(font.m_hObject, pGot->m_hObject);
    LOGFONTA lf{};
    ASSERT_TRUE(pGot->GetLogFont(&lf));
    EXPECT_STREQ("Courier New", lf.lfFaceName);
    EXPECT_EQ(12, AfxGetFontPointSize(*pGot));
    // font is a local that ends with the test body while the edit lives until the fixture ends, so
    // the edit is cleared of the font first, without a redraw.
    pEdit->SetFont(nullptr, FALSE); // the font goes before the control
}

TEST(ModelessDialog, DestroyedWithItsObject)
{
    HWND hWnd = nullptr;
    {
        CDialog dlg;
        ASSERT_TRUE(dlg.Create(IDD_LAYOUT_PLAIN));
        hWnd = dlg.m_hWnd;
        EXPECT_TRUE(IsWindow(hWnd));
    }
    // With no fixture, the end of the CDialog object's scope must also destroy its window.
    EXPECT_FALSE(IsWindow(hWnd));
}

} // namespace
