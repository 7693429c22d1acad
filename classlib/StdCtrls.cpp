#include "StdCtrls.h"

// ---- CButton

int CButton::GetCheck() const
{
    return (int)SendMessage(BM_GETCHECK);
}

void CButton::SetCheck(int nCheck)
{
    SendMessage(BM_SETCHECK, (WPARAM)nCheck);
}

UINT CButton::GetState() const
{
    return (UINT)SendMessage(BM_GETSTATE);
}

void CButton::SetState(BOOL bHighlight)
{
    SendMessage(BM_SETSTATE, (WPARAM)bHighlight);
}

UINT CButton::GetButtonStyle() const
{
    return (UINT)GetStyle() & 0xFFFF;
}

void CButton::SetButtonStyle(UINT nStyle, BOOL bRedraw)
{
    SendMessage(BM_SETSTYLE, nStyle, (LPARAM)bRedraw);
}

HBITMAP CButton::SetBitmap(HBITMAP hBitmap)
{
    return (HBITMAP)SendMessage(BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)hBitmap);
}

HBITMAP CButton::GetBitmap() const
{
    return (HBITMAP)SendMessage(BM_GETIMAGE, IMAGE_BITMAP);
}

HICON CButton::SetIcon(HICON hIcon)
{
    return (HICON)SendMessage(BM_SETIMAGE, IMAGE_ICON, (LPARAM)hIcon);
}

HICON CButton::GetIcon() const
{
    return (HICON)SendMessage(BM_GETIMAGE, IMAGE_ICON);
}

// ---- CEdit

void CEdit::LimitText(int nChars)
{
    SendMessage(EM_LIMITTEXT, (WPARAM)nChars);
}

void CEdit::SetLimitText(UINT nMax)
{
    SendMessage(EM_SETLIMITTEXT, nMax);
}

UINT CEdit::GetLimitText() const
{
    return (UINT)SendMessage(EM_GETLIMITTEXT);
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll)
{
    SendMessage(EM_SETSEL, (WPARAM)nStartChar, (LPARAM)nEndChar);
    if (!bNoScroll)
        SendMessage(EM_SCROLLCARET);
}

void CEdit::SetSel(DWORD dwSelection, BOOL bNoScroll)
{
    SetSel((int)(short)LOWORD(dwSelection), (int)(short)HIWORD(dwSelection), bNoScroll);
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const
{
    DWORD start = 0, end = 0;
    SendMessage(EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    nStartChar = (int)start;
    nEndChar = (int)end;
}

DWORD CEdit::GetSel() const
{
    return (DWORD)SendMessage(EM_GETSEL);
}

void CEdit::ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo)
{
    SendMessage(EM_REPLACESEL, (WPARAM)bCanUndo, (LPARAM)(lpszNewText ? lpszNewText : ""));
}

BOOL CEdit::SetReadOnly(BOOL bReadOnly)
{
    return (BOOL)SendMessage(EM_SETREADONLY, (WPARAM)bReadOnly);
}

BOOL CEdit::GetModify() const
{
    return (BOOL)SendMessage(EM_GETMODIFY);
}

void CEdit::SetModify(BOOL bModified)
{
    SendMessage(EM_SETMODIFY, (WPARAM)bModified);
}

int CEdit::GetLineCount() const
{
    return (int)SendMessage(EM_GETLINECOUNT);
}

int CEdit::LineIndex(int nLine) const
{
    return (int)SendMessage(EM_LINEINDEX, (WPARAM)nLine);
}

int CEdit::LineLength(int nLine) const
{
    return (int)SendMessage(EM_LINELENGTH, (WPARAM)nLine);
}

void CEdit::LineScroll(int nLines, int nChars)
{
    SendMessage(EM_LINESCROLL, (WPARAM)nChars, (LPARAM)nLines);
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

void CEdit::Paste()
{
    SendMessage(WM_PASTE);
}

BOOL CEdit::Undo()
{
    return (BOOL)SendMessage(EM_UNDO);
}

// ---- CStatic

HICON CStatic::SetIcon(HICON hIcon)
{
    return (HICON)SendMessage(STM_SETICON, (WPARAM)hIcon);
}

HICON CStatic::GetIcon() const
{
    return (HICON)SendMessage(STM_GETICON);
}

HBITMAP CStatic::SetBitmap(HBITMAP hBitmap)
{
    return (HBITMAP)SendMessage(STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)hBitmap);
}

HBITMAP CStatic::GetBitmap() const
{
    return (HBITMAP)SendMessage(STM_GETIMAGE, IMAGE_BITMAP);
}

// ---- CComboBox

int CComboBox::AddString(LPCSTR lpszString)
{
    return (int)SendMessage(CB_ADDSTRING, 0, (LPARAM)lpszString);
}

int CComboBox::InsertString(int nIndex, LPCSTR lpszString)
{
    return (int)SendMessage(CB_INSERTSTRING, (WPARAM)nIndex, (LPARAM)lpszString);
}

int CComboBox::DeleteString(UINT nIndex)
{
    return (int)SendMessage(CB_DELETESTRING, nIndex);
}

void CComboBox::ResetContent()
{
    SendMessage(CB_RESETCONTENT);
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
    int n = GetLBTextLen(nIndex);
    if (n <= 0)
        return;
    char* p = rString.GetBufferSetLength(n);
    int got = GetLBText(nIndex, p);
    rString.ReleaseBuffer(got >= 0 && got <= n ? got : 0);
}

int CComboBox::GetLBTextLen(int nIndex) const
{
    return (int)SendMessage(CB_GETLBTEXTLEN, (WPARAM)nIndex);
}

int CComboBox::FindString(int nStartAfter, LPCSTR lpszString) const
{
    return (int)SendMessage(CB_FINDSTRING, (WPARAM)nStartAfter, (LPARAM)lpszString);
}

int CComboBox::FindStringExact(int nIndexStart, LPCSTR lpszFind) const
{
    return (int)SendMessage(CB_FINDSTRINGEXACT, (WPARAM)nIndexStart, (LPARAM)lpszFind);
}

int CComboBox::SelectString(int nStartAfter, LPCSTR lpszString)
{
    return (int)SendMessage(CB_SELECTSTRING, (WPARAM)nStartAfter, (LPARAM)lpszString);
}

DWORD_PTR CComboBox::GetItemData(int nIndex) const
{
    return (DWORD_PTR)SendMessage(CB_GETITEMDATA, (WPARAM)nIndex);
}

int CComboBox::SetItemData(int nIndex, DWORD_PTR dwItemData)
{
    return (int)SendMessage(CB_SETITEMDATA, (WPARAM)nIndex, (LPARAM)dwItemData);
}

void* CComboBox::GetItemDataPtr(int nIndex) const
{
    return (void*)GetItemData(nIndex);
}

int CComboBox::SetItemDataPtr(int nIndex, void* pData)
{
    return SetItemData(nIndex, (DWORD_PTR)pData);
}

BOOL CComboBox::LimitText(int nMaxChars)
{
    return (BOOL)SendMessage(CB_LIMITTEXT, (WPARAM)nMaxChars);
}

void CComboBox::ShowDropDown(BOOL bShowIt)
{
    SendMessage(CB_SHOWDROPDOWN, (WPARAM)bShowIt);
}

BOOL CComboBox::GetDroppedState() const
{
    return (BOOL)SendMessage(CB_GETDROPPEDSTATE);
}

int CComboBox::SetDroppedWidth(UINT nWidth)
{
    return (int)SendMessage(CB_SETDROPPEDWIDTH, nWidth);
}

// ---- CListBox

int CListBox::AddString(LPCSTR lpszItem)
{
    return (int)SendMessage(LB_ADDSTRING, 0, (LPARAM)lpszItem);
}

int CListBox::InsertString(int nIndex, LPCSTR lpszItem)
{
    return (int)SendMessage(LB_INSERTSTRING, (WPARAM)nIndex, (LPARAM)lpszItem);
}

int CListBox::DeleteString(UINT nIndex)
{
    return (int)SendMessage(LB_DELETESTRING, nIndex);
}

void CListBox::ResetContent()
{
    SendMessage(LB_RESETCONTENT);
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

int CListBox::FindStringExact(int nIndexStart, LPCSTR lpszFind) const
{
    return (int)SendMessage(LB_FINDSTRINGEXACT, (WPARAM)nIndexStart, (LPARAM)lpszFind);
}

int CListBox::SelectString(int nStartAfter, LPCSTR lpszItem)
{
    return (int)SendMessage(LB_SELECTSTRING, (WPARAM)nStartAfter, (LPARAM)lpszItem);
}

DWORD_PTR CListBox::GetItemData(int nIndex) const
{
    return (DWORD_PTR)SendMessage(LB_GETITEMDATA, (WPARAM)nIndex);
}

int CListBox::SetItemData(int nIndex, DWORD_PTR dwItemData)
{
    return (int)SendMessage(LB_SETITEMDATA, (WPARAM)nIndex, (LPARAM)dwItemData);
}

int CListBox::GetTopIndex() const
{
    return (int)SendMessage(LB_GETTOPINDEX);
}

int CListBox::SetTopIndex(int nIndex)
{
    return (int)SendMessage(LB_SETTOPINDEX, (WPARAM)nIndex);
}

int CListBox::GetSel(int nIndex) const
{
    return (int)SendMessage(LB_GETSEL, (WPARAM)nIndex);
}

int CListBox::SetSel(int nIndex, BOOL bSelect)
{
    return (int)SendMessage(LB_SETSEL, (WPARAM)bSelect, (LPARAM)nIndex);
}

int CListBox::GetSelCount() const
{
    return (int)SendMessage(LB_GETSELCOUNT);
}

void CListBox::SetHorizontalExtent(int cxExtent)
{
    SendMessage(LB_SETHORIZONTALEXTENT, (WPARAM)cxExtent);
}

// ---- CScrollBar

int CScrollBar::GetScrollPos() const
{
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

BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask) const
{
    if (!lpScrollInfo)
        return FALSE;
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    lpScrollInfo->fMask = nMask;
    return ::GetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo);
}

BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw)
{
    if (!lpScrollInfo)
        return FALSE;
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    ::SetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo, bRedraw);
    return TRUE;
}

int CScrollBar::GetScrollLimit() const
{
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    if (!::GetScrollInfo(m_hWnd, SB_CTL, &si))
        return 0;
    int limit = si.nMax - (si.nPage > 0 ? (int)si.nPage - 1 : 0);
    return limit > si.nMin ? limit : si.nMin;
}

void CScrollBar::ShowScrollBar(BOOL bShow)
{
    ::ShowScrollBar(m_hWnd, SB_CTL, bShow);
}

BOOL CScrollBar::EnableScrollBar(UINT nArrowFlags)
{
    return ::EnableScrollBar(m_hWnd, SB_CTL, nArrowFlags);
}
