#pragma once
// Dialog data exchange: DoDataExchange lists one DDX_ call per control;
// UpdateData(FALSE) moves member values into the controls, UpdateData(TRUE)
// moves and validates the controls' contents into the members. A field that
// does not parse shows a message box, gets the focus with its text
// selected, and UpdateData answers FALSE; members exchanged before it keep
// their new values, the failing one and those after it are unchanged.
#include "CWnd.h"

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;

    // The control's window (it becomes the one Fail gives the focus to);
    // a missing control fails the exchange.
    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    // Ends the exchange as failed (the user has been told why).
    [[noreturn]] void Fail();

    HWND m_hWndLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;
};

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, long& value);
void DDX_Text(CDataExchange* pDX, int nIDC, DWORD& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
// Check box state: BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// nIDC is the first radio button of its group; value is the index of the
// checked button in the group, -1 for none.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
// Binds the control to rControl (subclassing it) the first time.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

// Validation after the DDX_ call of the same control. DDV_MaxChars: towards
// the control it limits the edit to nChars; when saving, a longer text
// fails with "Please enter no more than <nChars> characters.".
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);

// Strict number parsing as DDX_Text does it: optional blanks around, an
// optional sign (minus only for signed types), decimal digits, and a value
// that fits the type. FALSE leaves the value untouched.
BOOL AfxParseInt(const char* psz, long long nMin, long long nMax, long long& value);
BOOL AfxParseUInt(const char* psz, unsigned long long nMax, unsigned long long& value);
BOOL AfxParseDouble(const char* psz, double& value);
