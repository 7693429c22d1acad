// UpdateData between members and the real controls, in both directions,
// and the validation of numbers typed by the user.
#include "DataExchange.h"
#include "FormDialog.h"
#include "UiDriver.h"
#include <gtest/gtest.h>
#include <climits>
#include <ostream>

namespace {

TEST(DataExchange, MovesTextAndNumbersBothWays)
{
    CFormDlg dlg;
    // The first lambda runs the modal dialog and yields r; the second drives the open dialog
    // through the UiDriver.
    INT_PTR r = RunModalScript([&] { return dlg.DoModal(); },
                               [&](UiDriver& ui) {
        HWND h = ui.WaitForDialog("Form");
        // Members into the controls at initialisation.
        EXPECT_EQ("Alpha", ui.Text(h, IDC_NAME));
        EXPECT_EQ("-42", ui.Text(h, IDC_COUNT));
        // Defaults appear as text: the UINT 4000000000 stays unsigned, and the DWORD 0xFFFFFFFF
        // shows as 4294967295.
        EXPECT_EQ("4000000000", ui.Text(h, IDC_UNSIGNED));
        EXPECT_EQ("-2000000000", ui.Text(h, IDC_LONG));
        EXPECT_EQ("4294967295", ui.Text(h, IDC_DWORD));
        EXPECT_EQ("0.25", ui.Text(h, IDC_RATIO));
        EXPECT_TRUE(ui.IsChecked(h, IDC_FLAG));
        EXPECT_FALSE(ui.IsChecked(h, IDC_RADIO1));
        EXPECT_TRUE(ui.IsChecked(h, IDC_RADIO2));

        // Controls into the members on OK.
        ui.Type(h, IDC_NAME, "Service engineer");
        // Blanks around the number and a leading plus are accepted, and INT_MIN fits exactly.
        ui.Type(h, IDC_COUNT, " -2147483648 ");
        ui.Type(h, IDC_UNSIGNED, "0");
        ui.Type(h, IDC_LONG, "+2147483647");
        ui.Type(h, IDC_DWORD, "123");
        ui.Type(h, IDC_RATIO, "-1.5e-3");
        ui.SetCheck(h, IDC_FLAG, false);
        ui.Click(h, IDC_RADIO3);
        ui.Click(h, IDOK);
    });
    ASSERT_EQ(IDOK, r);
    EXPECT_STREQ("Service engineer", dlg.m_strName);
    EXPECT_EQ(INT_MIN, dlg.m_nCount);
    EXPECT_EQ(0u, dlg.m_uUnsigned);
    EXPECT_EQ(2147483647L, dlg.m_lLong);
    EXPECT_EQ(123u, dlg.m_dwDword);
    EXPECT_DOUBLE_EQ(-1.5e-3, dlg.m_dRatio);
    EXPECT_EQ(BST_UNCHECKED, dlg.m_nFlag);
    // IDC_RADIO3 is the third button of the group, so its index is 2.
    EXPECT_EQ(2, dlg.m_nRadio);
}

TEST(DataExchange, NoRadioButtonCheckedGivesMinusOne)
{
    CFormDlg dlg;
    // -1 set before DoModal must leave every radio unchecked and come back unchanged when nothing
    // is clicked.
    dlg.m_nRadio = -1;
    INT_PTR r = RunModalScript([&] { return dlg.DoModal(); },
                               [&](UiDriver& ui) {
        HWND h = ui.WaitForDialog("Form");
        for (int id : {IDC_RADIO1, IDC_RADIO2, IDC_RADIO3})
            EXPECT_FALSE(ui.IsChecked(h, id));
        ui.Click(h, IDOK);
    });
    EXPECT_EQ(IDOK, r);
    EXPECT_EQ(-1, dlg.m_nRadio);
}

struct BadField {
    int id;
    const char* typed;
    const char* message;
};

// What a person may type wrongly, and the message that answers it.
const BadField kBadFields[] = {
    {IDC_COUNT, "12x", "Please enter an integer."},
    {IDC_COUNT, "", "Please enter an integer."},
    {IDC_COUNT, "2147483648", "Please enter an integer."},
    {IDC_LONG, "-", "Please enter an integer."},
    {IDC_UNSIGNED, "-1", "Please enter a positive integer."},
    {IDC_DWORD, "4294967296", "Please enter a positive integer."},
    {IDC_RATIO, "1,5", "Please enter a number."},
};

// Lets gtest name each parameterised case by control and typed text instead of raw bytes.
void PrintTo(const BadField& b, std::ostream* os)
{
    *os << "control " << b.id << " with \"" << b.typed << "\"";
}

class InvalidField : public ::testing::TestWithParam<BadField> {
};

TEST_P(InvalidField, IsReportedAndTheDialogStaysOpenOnIt)
{
    const BadField& bad = GetParam();
    CFormDlg dlg;
    INT_PTR r = RunModalScript([&] { return dlg.DoModal(); },
                               [&](UiDriver& ui) {
        HWND h = ui.WaitForDialog("Form");
        ui.Type(h, bad.id, bad.typed);
        ui.Click(h, IDOK);
        // The text of the message box must match the one for that field; answering it is what
        // returns control to the dialog.
        EXPECT_EQ(bad.message, ui.AnswerNextMessageBox(IDOK));
        // Still open, the faulty field has the focus and its text selected.
        EXPECT_TRUE(ui.IsVisible(h));
        EXPECT_EQ(ui.Control(h, bad.id), ui.Focus());
        DWORD selEnd = 0;
        SendMessageA(ui.Control(h, bad.id), EM_GETSEL, 0, (LPARAM)&selEnd);
        // A selection end equal to the typed length means the selection reaches the end of the
        // faulty text.
        EXPECT_EQ(strlen(bad.typed), selEnd);
        // Corrected, the dialog ends normally.
        ui.Type(h, bad.id, "7");
        ui.Click(h, IDOK);
    });
    EXPECT_EQ(IDOK, r);
    // After "7" is typed, the member matching the faulty field is read, each cast to int; the
    // ratio 7.0 also reads as 7.
    EXPECT_EQ(7, bad.id == IDC_COUNT ? dlg.m_nCount
                 : bad.id == IDC_LONG ? (int)dlg.m_lLong
                 : bad.id == IDC_UNSIGNED ? (int)dlg.m_uUnsigned
                 : bad.id == IDC_DWORD ? (int)dlg.m_dwDword
                 : (int)dlg.m_dRatio);
}

INSTANTIATE_TEST_SUITE_P(Typed, InvalidField, ::testing::ValuesIn(kBadFields));

TEST(DataExchange, FailedValidationLeavesTheFaultyMemberAlone)
{
    CFormDlg dlg;
    RunModalScript([&] { return dlg.DoModal(); },
                   [&](UiDriver& ui) {
        HWND h = ui.WaitForDialog("Form");
        ui.Type(h, IDC_COUNT, "abc");
        // Apply runs UpdateData(TRUE) without closing the dialog; the invalid count must stop it
        // before m_nApplied is counted.
        ui.Click(h, IDC_APPLY);
        ui.AnswerNextMessageBox(IDOK);
        EXPECT_EQ(0, dlg.m_nApplied);
        ui.Click(h, IDCANCEL);
    });
    // After Cancel, m_nCount still holds its default, so the failed exchange wrote nothing into
    // it.
    EXPECT_EQ(-42, dlg.m_nCount);
}

struct IntParse {
    const char* text;
    long long nMin, nMax;
    bool ok;
    long long value;
};

TEST(DataExchangeParse, IntegersAreStrict)
{
    // 2147483648 is one past INT_MAX and -2147483649 one below INT_MIN; hex, inner blanks, a bare
    // sign and empty text are all refused.
    const IntParse cases[] = {
        {"0", INT_MIN, INT_MAX, true, 0},
        {"  17\t", INT_MIN, INT_MAX, true, 17},
        {"-2147483648", INT_MIN, INT_MAX, true, INT_MIN},
        {"2147483648", INT_MIN, INT_MAX, false, 0},
        {"-2147483649", INT_MIN, INT_MAX, false, 0},
        {"99999999999999999999999", INT_MIN, INT_MAX, false, 0},
        {"1 2", INT_MIN, INT_MAX, false, 0},
        {"0x10", INT_MIN, INT_MAX, false, 0},
        {"+", INT_MIN, INT_MAX, false, 0},
        {"", INT_MIN, INT_MAX, false, 0},
        {"-9223372036854775808", LLONG_MIN, LLONG_MAX, true, LLONG_MIN},
    };
    for (const IntParse& c : cases) {
        // v starts at 12345, so each failing case must leave the output untouched.
        long long v = 12345;
        EXPECT_EQ(c.ok, AfxParseInt(c.text, c.nMin, c.nMax, v) != FALSE) << c.text;
        EXPECT_EQ(c.ok ? c.value : 12345, v) << c.text;
    }
}

TEST(DataExchangeParse, UnsignedRejectsSignsAndOverflow)
{
    unsigned long long v = 0;
    EXPECT_TRUE(AfxParseUInt("4294967295", UINT_MAX, v));
    EXPECT_EQ(4294967295ull, v);
    EXPECT_TRUE(AfxParseUInt("+5", UINT_MAX, v));
    EXPECT_EQ(5ull, v);
    EXPECT_FALSE(AfxParseUInt("4294967296", UINT_MAX, v));
    // "-0" is refused even though its value is zero: a minus sign alone fails the unsigned parse,
    // while "+5" passes.
    EXPECT_FALSE(AfxParseUInt("-0", UINT_MAX, v));
    EXPECT_FALSE(AfxParseUInt("18446744073709551616", ULLONG_MAX, v));
    EXPECT_EQ(5ull, v);
}

TEST(DataExchangeParse, DoublesInPlainDecimalNotationOnly)
{
    double d = 0;
    EXPECT_TRUE(AfxParseDouble(" 2.5 ", d));
    EXPECT_DOUBLE_EQ(2.5, d);
    EXPECT_TRUE(AfxParseDouble("1e3", d));
    EXPECT_DOUBLE_EQ(1000.0, d);
    // "1e999" overflows a double and is refused like "inf" and "nan"; d keeps the 1000 from the
    // last good parse.
    for (const char* bad : {"", "inf", "nan", "0x1p3", "1e999", "2.5.1", "1,5"}) {
        EXPECT_FALSE(AfxParseDouble(bad, d)) << bad;
        EXPECT_DOUBLE_EQ(1000.0, d);
    }
}

} // namespace
