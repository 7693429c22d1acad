/*
 * Each control method sends one message to the control's own window and casts the answer to the
 * declared type. The CString forms of GetLBText and GetText first ask for the item's length, size
 * the string to it, and then fetch the text into it.
 */
#include "StdCtrls.h"

// ---- CButton

int CButton::GetCheck() const
{
    // Answers BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
    return (int)SendMessage(BM_GETCHECK);
}

void CButton::SetCheck(int nCheck)
{
    SendMessage(BM_SETCHECK, (WPARAM)nCheck);
}

HBITMAP CButton::GetBitmap() const
{
    // wParam IMAGE_BITMAP asks for the button's bitmap; the answer is null when it shows none.
    return (HBITMAP)SendMessage(BM_GETIMAGE, IMAGE_BITMAP);
}

HICON CButton::SetIcon(HICON hIcon)
{
    // Answers the image the button showed before, or null.
    return (HICON)SendMessage(BM_SETIMAGE, IMAGE_ICON, (LPARAM)hIcon);
}

// ---- CEdit

int CEdit::GetLineCount() const
{
    return (int)SendMessage(EM_GETLINECOUNT);
}

void CEdit::Clear()
{
    SendMessage(WM_CLEAR);
}

void CEdit::Copy()
{
    SendMessage(WM_COPY);
}

void CEdit::Cut()
{
    SendMessage(WM_CUT);
}

// ---- CStatic

HICON CStatic::SetIcon(HICON hIcon)
{
    return (HICON)SendMessage(STM_SETICON, (WPARAM)hIcon);
}

HBITMAP CStatic::GetBitmap() const
{
    return (HBITMAP)SendMessage(STM_GETIMAGE, IMAGE_BITMAP);
}

// ---- CComboBox

int CComboBox::AddString(LPCSTR lpszString)
{
    // Answers the index of the new item, or CB_ERR or CB_ERRSPACE; in a sorted box the index
    // follows the sort order.
    return (int)SendMessage(CB_ADDSTRING, 0, (LPARAM)lpszString);
}

int CComboBox::GetCount() const
{
    return (int)SendMessage(CB_GETCOUNT);
}

int CComboBox::GetCurSel() const
{
    return (int)SendMessage(CB_GETCURSEL);
}

int CComboBox::SetCurSel(int nSelect)
{
    return (int)SendMessage(CB_SETCURSEL, (WPARAM)nSelect);
}

int CComboBox::GetLBText(int nIndex, LPSTR lpszText) const
{
    return (int)SendMessage(CB_GETLBTEXT, (WPARAM)nIndex, (LPARAM)lpszText);
}

void CComboBox::GetLBText(int nIndex, CString& rString) const
{
    rString.Empty();
    // A non-positive length covers both CB_ERR for a bad index and an empty item.
    int n = GetLBTextLen(nIndex);
    if (n <= 0)
        return;
    char* p = rString.GetBufferSetLength(n);
    int got = GetLBText(nIndex, p);
    // Any answer outside 0..n, such as CB_ERR, leaves the string empty instead of keeping unfilled
    // characters.
    rString.ReleaseBuffer(got >= 0 && got <= n ? got : 0);
}

int CComboBox::GetLBTextLen(int nIndex) const
{
    return (int)SendMessage(CB_GETLBTEXTLEN, (WPARAM)nIndex);
}

int CComboBox::FindString(int nStartAfter, LPCSTR lpszString) const
{
    // nStartAfter -1 searches from the first item; the match is a case-insensitive prefix.
    return (int)SendMessage(CB_FINDSTRING, (WPARAM)nStartAfter, (LPARAM)lpszString);
}

// ---- CListBox

int CListBox::AddString(LPCSTR lpszItem)
{
    return (int)SendMessage(LB_ADDSTRING, 0, (LPARAM)lpszItem);
}

int CListBox::GetCount() const
{
    return (int)SendMessage(LB_GETCOUNT);
}

int CListBox::GetCurSel() const
{
    return (int)SendMessage(LB_GETCURSEL);
}

int CListBox::SetCurSel(int nSelect)
{
    return (int)SendMessage(LB_SETCURSEL, (WPARAM)nSelect);
}

int CListBox::GetText(int nIndex, LPSTR lpszBuffer) const
{
    return (int)SendMessage(LB_GETTEXT, (WPARAM)nIndex, (LPARAM)lpszBuffer);
}

void CListBox::GetText(int nIndex, CString& rString) const
{
    rString.Empty();
    int n = GetTextLen(nIndex);
    if (n <= 0)
        return;
    char* p = rString.GetBufferSetLength(n);
    int got = GetText(nIndex, p);
    // Same clamp as in GetLBText: LB_ERR or an overlong answer keeps nothing.
    rString.ReleaseBuffer(got >= 0 && got <= n ? got : 0);
}

int CListBox::GetTextLen(int nIndex) const
{
    return (int)SendMessage(LB_GETTEXTLEN, (WPARAM)nIndex);
}

int CListBox::FindString(int nStartAfter, LPCSTR lpszItem) const
{
    return (int)SendMessage(LB_FINDSTRING, (WPARAM)nStartAfter, (LPARAM)lpszItem);
}

// ---- CScrollBar

int CScrollBar::GetScrollPos() const
{
    // SB_CTL makes the window itself the scroll bar being read, not a window's built-in bar.
    return ::GetScrollPos(m_hWnd, SB_CTL);
}

int CScrollBar::SetScrollPos(int nPos, BOOL bRedraw)
{
    return ::SetScrollPos(m_hWnd, SB_CTL, nPos, bRedraw);
}

void CScrollBar::GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const
{
    ::GetScrollRange(m_hWnd, SB_CTL, lpMinPos, lpMaxPos);
}

void CScrollBar::SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw)
{
    ::SetScrollRange(m_hWnd, SB_CTL, nMinPos, nMaxPos, bRedraw);
}

