// The data-bound scroll bars: the position each scroll code gives, the
// bound variable written on every message of a thumb drag, values cut to
// the variable's width, and the scroll texts beside the bars.
#include "CDialog.h"
#include "DataScrollBar.h"
#include "ScrollTestResource.h"
#include "ScrollText.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Hosts the bars as the sensor monitor does: ScrollTo, SetValue with the
// new position, then the default handling.
class ScrollHostDlg : public CDialog {
public:
    ScrollHostDlg() : CDialog(IDD_SCROLL_HOST) {}

    // Binds the two bars and the three texts to their dialog items. The byte bar's range is 0 to
    // 255 and the word bar's is 0 to 8191, which fixes their page steps at 25 and 819 in the table
    // test below.
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_byteBar.SubclassDlgItem(IDC_SCROLL_HOST_BYTE_BAR, this);
        m_byteBar.SetScrollRange(0, 255);
        m_wordBar.SubclassDlgItem(IDC_SCROLL_HOST_WORD_BAR, this);
        m_wordBar.SetScrollRange(0, 8191);
        m_byteText.SubclassDlgItem(IDC_SCROLL_HOST_BYTE_TEXT, this);
        m_editText.SubclassDlgItem(IDC_SCROLL_HOST_EDIT_TEXT, this);
        m_wordText.SubclassDlgItem(IDC_SCROLL_HOST_WORD_TEXT, this);
        // Before binding: no variable to write.
        m_byteBar.SetValue(99);
        m_byteBar.Attach(&m_gain);
        // A null Attach leaves the bar bound to m_gain. The SetValue test checks the same thing
        // through GetVariable.
        m_byteBar.Attach((void*)nullptr);
        m_wordBar.Attach(&m_led);
        return TRUE;
    }

    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) override
    {
        // The dynamic_cast lets only data bars reach ScrollTo and SetValue, so m_nMessages counts
        // only their scroll messages.
        if (CDataScrollBar* pBar = dynamic_cast<CDataScrollBar*>(pScrollBar)) {
            CDataScrollBar::ScrollTo(nSBCode, nPos, pBar);
            pBar->SetValue(pBar->GetScrollPos());
            ++m_nMessages;
        }
        CDialog::OnHScroll(nSBCode, nPos, pScrollBar);
    }

    // These starting values are what Attach carries to the thumbs; the dialog test reads them back
    // as positions 200 and 4000.
    unsigned char m_gain = 200;
    unsigned short m_led = 4000;
    int m_nMessages = 0;
    CGainOffsetScarollBar m_byteBar;
    CLEDScrollBar m_wordBar;
    CScrollText m_byteText;
    CScrollText m_editText;
    CScrollText m_wordText;
};

// Posts a WM_HSCROLL as a bar would send it: the code in the low word, the thumb in the high word,
// and the bar's window in lParam. It then calls ui.Sync() before the caller looks at the results.
void Scroll(UiDriver& ui, HWND hDlg, int id, UINT code, int thumb = 0)
{
    ::PostMessageA(hDlg, WM_HSCROLL, MAKEWPARAM(code, thumb), (LPARAM)::GetDlgItem(hDlg, id));
    ui.Sync();
}

int Pos(HWND hDlg, int id)
{
    return ::GetScrollPos(::GetDlgItem(hDlg, id), SB_CTL);
}

} // namespace

// The page step is a tenth of max − min, at least 1. For 0..255 that is 255/10 = 25, so 100
// becomes 125 and 250 is clamped to 255. For 0..5 it is 0, raised to 1, so 2 becomes 3. For
// 10..100 it is 9, so 12 becomes 21. Line steps are 1 and clamped to the range.
TEST(ScrollBarPosition, EachCodeAsTheTableGivesIt)
{
    const struct {
        UINT code;
        int thumb, pos, min, max;
        BOOL set;
        int expected;
    } cases[] = {
        {SB_PAGERIGHT, 0, 250, 0, 255, TRUE, 255},   // page 25, clamped
        {SB_PAGERIGHT, 0, 100, 0, 255, TRUE, 125},
        {SB_PAGELEFT, 0, 100, 0, 255, TRUE, 75},
        {SB_PAGELEFT, 0, 20, 0, 255, TRUE, 0},
        {SB_LINELEFT, 0, 0, 0, 255, TRUE, 0},
        {SB_LINELEFT, 0, 1, 0, 255, TRUE, 0},
        {SB_LINELEFT, 0, 7, 0, 255, TRUE, 6},
        {SB_LINERIGHT, 0, 254, 0, 255, TRUE, 255},
        {SB_LINERIGHT, 0, 255, 0, 255, TRUE, 255},
        {SB_LINERIGHT, 0, 3, 0, 255, TRUE, 4},
        {SB_PAGERIGHT, 0, 0, 0, 8191, TRUE, 819},    // a word bar's page
        {SB_PAGELEFT, 0, 1000, 0, 8191, TRUE, 181},
        {SB_PAGERIGHT, 0, 2, 0, 5, TRUE, 3},         // page at least 1
        {SB_PAGERIGHT, 0, 12, 10, 100, TRUE, 21},    // page of the range
        {SB_THUMBTRACK, 77, 5, 0, 255, TRUE, 77},
        {SB_THUMBPOSITION, 130, 5, 0, 255, TRUE, 130},
        {SB_LEFT, 0, 50, 10, 255, TRUE, 10},
        {SB_RIGHT, 0, 50, 10, 255, TRUE, 255},
        {SB_ENDSCROLL, 77, 5, 0, 255, FALSE, -1},
    };
    for (const auto& c : cases) {
        // Starting at -1 shows whether ScrollBarPosition wrote the position at all. SB_ENDSCROLL
        // returns FALSE and leaves it at -1.
        int n = -1;
        EXPECT_EQ(c.set, ScrollBarPosition(c.code, c.thumb, c.pos, c.min, c.max, &n)) << c.code << " " << c.pos;
        EXPECT_EQ(c.expected, n) << c.code << " " << c.pos;
    }
}

// Before any Attach, SetValue has no variable and GetVariable stays null.
TEST(DataScrollBar, SetValueWithoutAVariableChangesNothingAndCutsToTheWidth)
{
    CGainOffsetScarollBar byteBar;
    CLEDScrollBar wordBar;
    byteBar.SetValue(5);
    wordBar.SetValue(5);
    EXPECT_EQ(nullptr, byteBar.GetVariable());
    unsigned char b = 1;
    unsigned short w = 1;
    byteBar.Attach(&b);
    wordBar.Attach(&w);
    byteBar.Attach((void*)nullptr);
    EXPECT_EQ(&b, byteBar.GetVariable());
    // Values are cut to the variable's width: 300 − 256 = 44 for the byte and 70000 − 65536 = 4464
    // for the word.
    byteBar.SetValue(300);
    wordBar.SetValue(70000);
    EXPECT_EQ(44, b);
    EXPECT_EQ(4464, w);
    // Through the base, as a dialog holds them.
    CDataScrollBar* bars[] = {&byteBar, &wordBar};
    // Called through the base pointer, each bar still writes its own variable.
    for (CDataScrollBar* p : bars)
        p->SetValue(17);
    EXPECT_EQ(17, b);
    EXPECT_EQ(17, w);
}

TEST(DataScrollBar, BarsTheTextsAndTheBoundVariablesInADialog)
{
    ScrollHostDlg dlg;
    RunModalScript([&] { return dlg.DoModal(); },
                   [&](UiDriver& ui) {
                       HWND h = ui.WaitForDialog("Scroll Host");
                       // Attach moved the thumbs to the variables.
                       EXPECT_EQ(200, Pos(h, IDC_SCROLL_HOST_BYTE_BAR));
                       EXPECT_EQ(4000, Pos(h, IDC_SCROLL_HOST_WORD_BAR));
                       EXPECT_EQ(200, dlg.m_gain);

                       // A thumb drag writes on every message.
                       for (int thumb : {10, 60, 61, 240}) {
                           Scroll(ui, h, IDC_SCROLL_HOST_BYTE_BAR, SB_THUMBTRACK, thumb);
                           EXPECT_EQ(thumb, dlg.m_gain);
                           EXPECT_EQ(thumb, Pos(h, IDC_SCROLL_HOST_BYTE_BAR));
                       }
                       Scroll(ui, h, IDC_SCROLL_HOST_BYTE_BAR, SB_ENDSCROLL);
                       EXPECT_EQ(240, dlg.m_gain);
                       // From 240, a page of 25 gives 265, which is clamped to the maximum of 255.
                       Scroll(ui, h, IDC_SCROLL_HOST_BYTE_BAR, SB_PAGERIGHT);
                       EXPECT_EQ(255, dlg.m_gain);
                       Scroll(ui, h, IDC_SCROLL_HOST_BYTE_BAR, SB_LEFT);
                       EXPECT_EQ(0, dlg.m_gain);
                       Scroll(ui, h, IDC_SCROLL_HOST_BYTE_BAR, SB_LINELEFT);
                       EXPECT_EQ(0, dlg.m_gain);
                       // The word bar starts at 4000 and a page of 819 takes it to 4819.
                       Scroll(ui, h, IDC_SCROLL_HOST_WORD_BAR, SB_PAGERIGHT);
                       EXPECT_EQ(4819, dlg.m_led);
                       Scroll(ui, h, IDC_SCROLL_HOST_WORD_BAR, SB_RIGHT);
                       EXPECT_EQ(8191, dlg.m_led);

                       // The texts follow their bars; the one after the edit
                       // keeps its text while the others change twice.
                       auto textIs = [&](int id, const char* text) {
                           // The texts are polled until they match or the timeout passes, because
                           // they do not change at the moment the bar does.
                           return ui.WaitFor([&] { return ui.Text(h, id) == text; }, ui.Timeout());
                       };
                       EXPECT_TRUE(textIs(IDC_SCROLL_HOST_BYTE_TEXT, "0"));
                       EXPECT_TRUE(textIs(IDC_SCROLL_HOST_WORD_TEXT, "8191"));
                       Scroll(ui, h, IDC_SCROLL_HOST_BYTE_BAR, SB_THUMBPOSITION, 123);
                       EXPECT_TRUE(textIs(IDC_SCROLL_HOST_BYTE_TEXT, "123"));
                       EXPECT_EQ("X", ui.Text(h, IDC_SCROLL_HOST_EDIT_TEXT));
                       ui.Click(h, IDCANCEL);
                   });
    // Eleven scroll messages are posted above; the check asks for at least ten.
    EXPECT_GE(dlg.m_nMessages, 10);
}
