/*
 * A modal dialog that the data-exchange tests drive through its real controls. DoDataExchange
 * first binds three control wrappers, then moves eight members to and from their fields, so one
 * UpdateData call covers text, signed and unsigned integers, a double, a check box and a radio
 * group. OnInitDialog fills the combo box and list view and can ask a question at once. OnCommand
 * handles the extra buttons: apply after validation, a nested child dialog, a question, and three
 * kinds of throw. The counters and answers are std::atomic, so reading them from outside the
 * handlers is free of data races.
 */
#pragma once
// The dialog that the modal tests run: one field of each exchanged type,
// a subclassed edit, a combo box and a list view bound with DDX_Control,
// and buttons whose handlers do what the service dialogs do (validate and
// apply, open a child dialog, ask a question, fail).
#include "AfxMessageBox.h"
#include "CDialog.h"
#include "CommonCtrls.h"
#include "DataExchange.h"
#include "StdCtrls.h"
#include "TestResource.h"
#include <atomic>
#include <stdexcept>

// An edit that counts the characters typed into it.
class CCountingEdit : public CEdit {
public:
    // Counts each WM_CHAR the edit receives, then passes every message on unchanged, so typing
    // behaves exactly as in a plain CEdit.
    std::atomic<int> m_nChars{0};

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == WM_CHAR)
            ++m_nChars;
        return CEdit::OnWndMsg(message, wParam, lParam, pResult);
    }
};

class CFormDlg : public CDialog {
public:
    explicit CFormDlg(CWnd* pParent = nullptr) : CDialog(IDD_FORM, pParent) {}

    enum class ThrowKind { StdException, UserException, Integer };

    CString m_strName = "Alpha";
    int m_nCount = -42;
    UINT m_uUnsigned = 4000000000u;
    long m_lLong = -2000000000L;
    DWORD m_dwDword = 0xFFFFFFFFu;
    double m_dRatio = 0.25;
    int m_nFlag = BST_CHECKED;
    int m_nRadio = 1;

    CCountingEdit m_nameEdit;
    CComboBox m_mode;
    CListCtrl m_list;

    ThrowKind m_throwKind = ThrowKind::StdException;
    bool m_bAskOnInit = false;
    std::atomic<int> m_nApplied{0};
    std::atomic<int> m_nAskAnswer{0};
    std::atomic<INT_PTR> m_nChildResult{0};

    void DoDataExchange(CDataExchange* pDX) override
    {
        // The three DDX_Control calls bind the wrappers to their windows; the DDX_Text on IDC_NAME
        // then moves the text of the same edit that m_nameEdit has subclassed.
        DDX_Control(pDX, IDC_NAME, m_nameEdit);
        DDX_Control(pDX, IDC_MODE, m_mode);
        DDX_Control(pDX, IDC_LIST, m_list);
        DDX_Text(pDX, IDC_NAME, m_strName);
        DDX_Text(pDX, IDC_COUNT, m_nCount);
        DDX_Text(pDX, IDC_UNSIGNED, m_uUnsigned);
        DDX_Text(pDX, IDC_LONG, m_lLong);
        DDX_Text(pDX, IDC_DWORD, m_dwDword);
        DDX_Text(pDX, IDC_RATIO, m_dRatio);
        DDX_Check(pDX, IDC_FLAG, m_nFlag);
        // m_nRadio is the index within the group that starts at IDC_RADIO1: 1 checks IDC_RADIO2,
        // and -1 leaves the whole group unchecked.
        DDX_Radio(pDX, IDC_RADIO1, m_nRadio);
    }

    BOOL OnInitDialog() override
    {
        // m_mode and m_list must already be attached to their windows before the calls below fill
        // them.
        CDialog::OnInitDialog();
        for (const char* mode : {"Gray", "Color", "Black and white"})
            m_mode.AddString(mode);
        m_mode.SetCurSel(0);
        m_list.InsertColumn(0, "Key", LVCFMT_LEFT, 60);
        m_list.InsertColumn(1, "Value", LVCFMT_RIGHT, 60);
        m_list.InsertItem(0, "Total");
        m_list.SetItemText(0, 1, "1234");
        m_list.InsertItem(1, "Roller");
        m_list.SetItemText(1, 1, "990");
        // When m_bAskOnInit is set, the question comes up before the dialog's first message loop
        // returns, and the button pressed is stored in m_nAskAnswer.
        if (m_bAskOnInit)
            m_nAskAnswer = AfxMessageBox(IDS_CONFIRM, MB_YESNO);
        return TRUE;
    }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        switch (LOWORD(wParam)) {
        case IDC_APPLY:
            // If UpdateData(TRUE) fails validation, m_nApplied and the status text stay as they
            // were; only a full, valid exchange counts as applied.
            if (UpdateData(TRUE)) {
                ++m_nApplied;
                SetDlgItemText(IDC_STATUS, "Applied " + m_strName);
            }
            return TRUE;
        case IDC_OPEN_CHILD: {
            // The child dialog runs its own modal loop with this dialog as parent, and its end
            // code is kept for the test to read.
            CDialog child(IDD_CHILD, this);
            m_nChildResult = child.DoModal();
            return TRUE;
        }
        case IDC_ASK:
            m_nAskAnswer = AfxMessageBox(IDS_CONFIRM, MB_YESNO);
            return TRUE;
        case IDC_THROW:
            // Each kind sends a different sort of exception out of the command handler: a standard
            // exception, the library's user exception, or a bare int.
            switch (m_throwKind) {
            case ThrowKind::StdException:
                throw std::runtime_error("handler failed");
            case ThrowKind::UserException:
                AfxThrowUserException();
            case ThrowKind::Integer:
                throw 4;
            }
            return TRUE;
        case IDC_MODE:
            // Other notifications from the combo box, such as focus changes, fall through here
            // without touching the status.
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                CString s;
                m_mode.GetLBText(m_mode.GetCurSel(), s);
                SetDlgItemText(IDC_STATUS, "Mode " + s);
            }
            return TRUE;
        }
        // Commands not handled above, IDOK and IDCANCEL among them, go to the base dialog.
        return CDialog::OnCommand(wParam, lParam);
    }
};
