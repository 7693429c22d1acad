#pragma once
// Thin wrappers of the standard controls: buttons, edits, statics, combo
// boxes, list boxes and scroll bars. Each is a CWnd over the control's
// window (usually bound with DDX_Control or SubclassDlgItem) whose methods
// send the control's messages.
#include "CWnd.h"

class CButton : public CWnd {
public:
    int GetCheck() const;
    void SetCheck(int nCheck);
    HBITMAP GetBitmap() const;
    HICON SetIcon(HICON hIcon);
};

class CEdit : public CWnd {
public:
    int GetLineCount() const;
    // nIndex -1: the line of the caret.
    void Clear();
    void Copy();
    void Cut();
};

class CStatic : public CWnd {
public:
    HICON SetIcon(HICON hIcon);
    HBITMAP GetBitmap() const;
};

class CComboBox : public CWnd {
public:
    int AddString(LPCSTR lpszString);
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int nSelect);
    int GetLBText(int nIndex, LPSTR lpszText) const;
    void GetLBText(int nIndex, CString& rString) const;
    int GetLBTextLen(int nIndex) const;
    int FindString(int nStartAfter, LPCSTR lpszString) const;
};

class CListBox : public CWnd {
public:
    int AddString(LPCSTR lpszItem);
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int nSelect);
    int GetText(int nIndex, LPSTR lpszBuffer) const;
    void GetText(int nIndex, CString& rString) const;
    int GetTextLen(int nIndex) const;
    int FindString(int nStartAfter, LPCSTR lpszItem) const;
};

class CScrollBar : public CWnd {
public:
    int GetScrollPos() const;
    int SetScrollPos(int nPos, BOOL bRedraw = TRUE);
    void GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const;
    void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
};
