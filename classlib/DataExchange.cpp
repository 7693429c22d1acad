/*
 * Parses and formats control text for dialog data exchange and drives the exchange itself.
 * UpdateData builds a CDataExchange and calls DoDataExchange. Each DDX_ function first calls
 * PrepareCtrl or PrepareEditCtrl, which records the control as the last one, and then either
 * validates the control's text into the member or writes the member into the control. Any failure
 * goes through Fail, which focuses the last recorded control and throws a CUserException;
 * UpdateData catches it and returns FALSE. DDV_ functions act on the control recorded by the DDX_
 * call before them.
 */
#include "DataExchange.h"
#include "AfxMessageBox.h"
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <climits>

namespace {

const char kParseInt[] = "Please enter an integer.";
const char kParseUInt[] = "Please enter a positive integer.";
const char kParseReal[] = "Please enter a number.";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits with an optional sign and blanks around; the magnitude must not
// exceed nLimit (checked before each step, so nothing overflows).
bool ParseDigits(const char* p, bool bAllowMinus, unsigned long long nLimit, bool& bNegative,
                 unsigned long long& magnitude)
{
    if (!p)
        return false;
    while (IsBlank(*p))
        ++p;
    bNegative = false;
    // A plus sign is always accepted; a minus sign is rejected when bAllowMinus is false, even in
    // "-0".
    if (*p == '-' || *p == '+') {
        bNegative = *p == '-';
        if (bNegative && !bAllowMinus)
            return false;
        ++p;
    }
    // At least one digit is required, so "", "+" and blanks-only text all fail.
    if (!IsDigit(*p))
        return false;
    unsigned long long n = 0;
    for (; IsDigit(*p); ++p) {
        unsigned digit = (unsigned)(*p - '0');
        // Overflow is checked before multiplying. With nLimit 4294967295 and the text
        // "4294967296", n reaches 429496729, which equals nLimit/10, so it passes. It then becomes
        // 4294967290, and digit 6 exceeds the remaining 5, so the parse fails.
        if (n > nLimit / 10)
            return false;
        n *= 10;
        if (digit > nLimit - n)
            return false;
        n += digit;
    }
    while (IsBlank(*p))
        ++p;
    // Anything other than blanks after the digits fails, as in "12a".
    if (*p)
        return false;
    magnitude = n;
    return true;
}

void SetTextIfChanged(HWND hWnd, const char* psz)
{
    CString old;
    // The wrapper from FromHandle may be temporary, so it is used only within this call.
    CWnd::FromHandle(hWnd)->GetWindowText(old);
    // The control is written only when its text differs, which leaves an unchanged edit untouched.
    if (old != psz)
        ::SetWindowTextA(hWnd, psz);
}

CString ControlText(HWND hWnd)
{
    CString s;
    CWnd::FromHandle(hWnd)->GetWindowText(s);
    return s;
}

template <class T>
void ExchangeSigned(CDataExchange* pDX, int nIDC, T& value, long long nMin, long long nMax)
{
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        long long n = 0;
        if (!AfxParseInt(ControlText(hWnd), nMin, nMax, n)) {
            AfxMessageBox(kParseInt);
            pDX->Fail();
        }
        // Fail never returns, so this assignment runs only after a successful parse; on failure
        // the member keeps its old value.
        value = (T)n;
    } else {
        char buf[32];
        // 32 bytes hold any 64-bit value in decimal, sign included.
        snprintf(buf, sizeof buf, "%lld", (long long)value);
        SetTextIfChanged(hWnd, buf);
    }
}

template <class T>
void ExchangeUnsigned(CDataExchange* pDX, int nIDC, T& value, unsigned long long nMax)
{
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        unsigned long long n = 0;
        if (!AfxParseUInt(ControlText(hWnd), nMax, n)) {
            AfxMessageBox(kParseUInt);
            pDX->Fail();
        }
        value = (T)n;
    } else {
        char buf[32];
        snprintf(buf, sizeof buf, "%llu", (unsigned long long)value);
        SetTextIfChanged(hWnd, buf);
    }
}

} // namespace

BOOL AfxParseInt(const char* psz, long long nMin, long long nMax, long long& value)
{
    bool bNegative = false;
    unsigned long long magnitude = 0;
    // The limit is 2^63 so that "-9223372036854775808" parses; a magnitude of exactly 2^63 is
    // valid only when negative and is rejected when positive.
    unsigned long long limit = (unsigned long long)LLONG_MAX + 1;
    // A minus sign is allowed only when the range admits negative values.
    if (!ParseDigits(psz, nMin < 0, limit, bNegative, magnitude))
        return FALSE;
    long long n;
    if (bNegative)
        n = magnitude == limit ? LLONG_MIN : -(long long)magnitude;
    else if (magnitude > (unsigned long long)LLONG_MAX)
        return FALSE;
    else
        n = (long long)magnitude;
    if (n < nMin || n > nMax)
        return FALSE;
    value = n;
    return TRUE;
}

BOOL AfxParseUInt(const char* psz, unsigned long long nMax, unsigned long long& value)
{
    bool bNegative = false;
    unsigned long long n = 0;
    // nMax serves as the digit limit, so the range check happens during the parse itself.
    if (!ParseDigits(psz, false, nMax, bNegative, n))
        return FALSE;
    value = n;
    return TRUE;
}

BOOL AfxParseDouble(const char* psz, double& value)
{
    if (!psz)
        return FALSE;
    const char* p = psz;
    while (IsBlank(*p))
        ++p;
    // Plain decimal notation only: no hexadecimal, infinity or NaN words.
    for (const char* q = p; *q; ++q) {
        if (!(IsDigit(*q) || *q == '+' || *q == '-' || *q == '.' || *q == 'e' || *q == 'E' ||
              IsBlank(*q)))
            return FALSE;
    }
    if (!*p)
        return FALSE;
    errno = 0;
    char* end = nullptr;
    double d = strtod(p, &end);
    // Overflow, as in "1e999", sets ERANGE and is rejected.
    if (end == p || errno == ERANGE || !std::isfinite(d))
        return FALSE;
    while (IsBlank(*end))
        ++end;
    if (*end)
        return FALSE;
    value = d;
    return TRUE;
}

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
{
}

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    // A missing dialog or an unknown ID writes a debug message and fails the exchange.
    HWND hWnd = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC) : nullptr;
    if (!hWnd) {
        char buf[64];
        snprintf(buf, sizeof buf, "Data exchange: no control %d\n", nIDC);
        OutputDebugStringA(buf);
        // The field is cleared before Fail so that Fail does not focus the control of a previous
        // call.
        m_hWndLastControl = nullptr;
        Fail();
    }
    m_hWndLastControl = hWnd;
    m_bEditLastControl = FALSE;
    return hWnd;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND hWnd = PrepareCtrl(nIDC);
    // This is set after PrepareCtrl, which resets it to FALSE.
    m_bEditLastControl = TRUE;
    return hWnd;
}

void CDataExchange::Fail()
{
    // Focus and selection apply only when saving; a failure while loading only throws.
    if (m_bSaveAndValidate && m_hWndLastControl) {
        ::SetFocus(m_hWndLastControl);
        if (m_bEditLastControl)
            ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    AfxThrowUserException();
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (CUserException* e) {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = ControlText(hWnd);
    else
        SetTextIfChanged(hWnd, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    ExchangeSigned(pDX, nIDC, value, INT_MIN, INT_MAX);
}

void DDX_Text(CDataExchange* pDX, int nIDC, long& value)
{
    ExchangeSigned(pDX, nIDC, value, LONG_MIN, LONG_MAX);
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    ExchangeUnsigned(pDX, nIDC, value, UINT_MAX);
}

void DDX_Text(CDataExchange* pDX, int nIDC, DWORD& value)
{
    ExchangeUnsigned(pDX, nIDC, value, ULONG_MAX);
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value)
{
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        double d = 0;
        if (!AfxParseDouble(ControlText(hWnd), d)) {
            AfxMessageBox(kParseReal);
            pDX->Fail();
        }
        value = d;
    } else {
        char buf[64];
        // DBL_DIG significant digits with %g show 0.1 as "0.1", but the text may not convert back
        // to exactly the same double.
        snprintf(buf, sizeof buf, "%.*g", DBL_DIG, value);
        SetTextIfChanged(hWnd, buf);
    }
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = (int)::SendMessageA(hWnd, BM_GETCHECK, 0, 0);
    } else {
        // Any value other than the three states is shown as unchecked.
        int state = (value == BST_CHECKED || value == BST_INDETERMINATE) ? value : BST_UNCHECKED;
        ::SendMessageA(hWnd, BM_SETCHECK, (WPARAM)state, 0);
    }
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    // The value stays -1 when no button of the group is checked.
    if (pDX->m_bSaveAndValidate)
        value = -1;
    int iButton = 0;
    do {
        // Only windows that report DLGC_RADIOBUTTON get an index; other siblings are skipped while
        // the walk continues.
        if (::SendMessageA(hWnd, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
            if (pDX->m_bSaveAndValidate) {
                // Any state other than unchecked counts, and the last such button in the group
                // wins.
                if (::SendMessageA(hWnd, BM_GETCHECK, 0, 0) != BST_UNCHECKED)
                    value = iButton;
            } else {
                ::SendMessageA(hWnd, BM_SETCHECK, iButton == value ? BST_CHECKED : BST_UNCHECKED, 0);
            }
            ++iButton;
        }
        hWnd = ::GetWindow(hWnd, GW_HWNDNEXT);
    } while (hWnd && !(::GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_GROUP));
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // An already bound object is left alone, so repeated UpdateData calls do not subclass again.
    if (rControl.m_hWnd)
        return;
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (!rControl.SubclassWindow(hWnd)) {
        // Already bound to another object.
        OutputDebugStringA("Data exchange: control already has an object\n");
        pDX->Fail();
    }
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    if (!pDX->m_bSaveAndValidate) {
        // The limit is set only when the DDX_ call before this one prepared an edit control; a
        // negative nChars is sent as 0.
        if (pDX->m_hWndLastControl && pDX->m_bEditLastControl)
            ::SendMessageA(pDX->m_hWndLastControl, EM_LIMITTEXT, (WPARAM)(nChars > 0 ? nChars : 0), 0);
        return;
    }
    if (value.GetLength() > nChars) {
        char text[64];
        snprintf(text, sizeof text, "Please enter no more than %d characters.", nChars);
        AfxMessageBox(text);
        pDX->Fail();
    }
}
