#include "CommonCtrls.h"

// ---- CProgressCtrl

void CProgressCtrl::SetRange(short nLower, short nUpper)
{
    SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper));
}

void CProgressCtrl::SetRange32(int nLower, int nUpper)
{
    SendMessage(PBM_SETRANGE32, (WPARAM)nLower, (LPARAM)nUpper);
}

void CProgressCtrl::GetRange(int& nLower, int& nUpper) const
{
    PBRANGE range{};
    SendMessage(PBM_GETRANGE, FALSE, (LPARAM)&range);
    nLower = range.iLow;
    nUpper = range.iHigh;
}

int CProgressCtrl::SetPos(int nPos)
{
    return (int)SendMessage(PBM_SETPOS, (WPARAM)nPos);
}

int CProgressCtrl::GetPos() const
{
    return (int)SendMessage(PBM_GETPOS);
}

int CProgressCtrl::OffsetPos(int nPos)
{
    return (int)SendMessage(PBM_DELTAPOS, (WPARAM)nPos);
}

int CProgressCtrl::SetStep(int nStep)
{
    return (int)SendMessage(PBM_SETSTEP, (WPARAM)nStep);
}

int CProgressCtrl::StepIt()
{
    return (int)SendMessage(PBM_STEPIT);
}

// ---- CSliderCtrl

void CSliderCtrl::SetRange(int nMin, int nMax, BOOL bRedraw)
{
    SendMessage(TBM_SETRANGEMIN, FALSE, (LPARAM)nMin);
    SendMessage(TBM_SETRANGEMAX, (WPARAM)bRedraw, (LPARAM)nMax);
}

void CSliderCtrl::SetRangeMin(int nMin, BOOL bRedraw)
{
    SendMessage(TBM_SETRANGEMIN, (WPARAM)bRedraw, (LPARAM)nMin);
}

void CSliderCtrl::SetRangeMax(int nMax, BOOL bRedraw)
{
    SendMessage(TBM_SETRANGEMAX, (WPARAM)bRedraw, (LPARAM)nMax);
}

void CSliderCtrl::GetRange(int& nMin, int& nMax) const
{
    nMin = GetRangeMin();
    nMax = GetRangeMax();
}

int CSliderCtrl::GetRangeMin() const
{
    return (int)SendMessage(TBM_GETRANGEMIN);
}

int CSliderCtrl::GetRangeMax() const
{
    return (int)SendMessage(TBM_GETRANGEMAX);
}

void CSliderCtrl::SetPos(int nPos)
{
    SendMessage(TBM_SETPOS, TRUE, (LPARAM)nPos);
}

int CSliderCtrl::GetPos() const
{
    return (int)SendMessage(TBM_GETPOS);
}

void CSliderCtrl::SetTicFreq(int nFreq)
{
    SendMessage(TBM_SETTICFREQ, (WPARAM)nFreq);
}

int CSliderCtrl::SetPageSize(int nSize)
{
    return (int)SendMessage(TBM_SETPAGESIZE, 0, (LPARAM)nSize);
}

int CSliderCtrl::GetPageSize() const
{
    return (int)SendMessage(TBM_GETPAGESIZE);
}

int CSliderCtrl::SetLineSize(int nSize)
{
    return (int)SendMessage(TBM_SETLINESIZE, 0, (LPARAM)nSize);
}

int CSliderCtrl::GetLineSize() const
{
    return (int)SendMessage(TBM_GETLINESIZE);
}

// ---- CSpinButtonCtrl

void CSpinButtonCtrl::SetRange(short nLower, short nUpper)
{
    SendMessage(UDM_SETRANGE, 0, MAKELPARAM(nUpper, nLower));
}

void CSpinButtonCtrl::SetRange32(int nLower, int nUpper)
{
    SendMessage(UDM_SETRANGE32, (WPARAM)nLower, (LPARAM)nUpper);
}

void CSpinButtonCtrl::GetRange32(int& nLower, int& nUpper) const
{
    SendMessage(UDM_GETRANGE32, (WPARAM)&nLower, (LPARAM)&nUpper);
}

int CSpinButtonCtrl::SetPos(int nPos)
{
    return (int)(short)LOWORD(SendMessage(UDM_SETPOS, 0, MAKELPARAM((short)nPos, 0)));
}

int CSpinButtonCtrl::GetPos() const
{
    return (int)SendMessage(UDM_GETPOS);
}

int CSpinButtonCtrl::SetPos32(int nPos)
{
    return (int)SendMessage(UDM_SETPOS32, 0, (LPARAM)nPos);
}

int CSpinButtonCtrl::GetPos32(LPBOOL lpbError) const
{
    BOOL bError = FALSE;
    int n = (int)SendMessage(UDM_GETPOS32, 0, (LPARAM)&bError);
    if (lpbError)
        *lpbError = bError;
    return n;
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* pWndBuddy)
{
    return CWnd::FromHandle((HWND)SendMessage(UDM_SETBUDDY, (WPARAM)(pWndBuddy ? pWndBuddy->m_hWnd : nullptr)));
}

CWnd* CSpinButtonCtrl::GetBuddy() const
{
    return CWnd::FromHandle((HWND)SendMessage(UDM_GETBUDDY));
}

int CSpinButtonCtrl::SetBase(int nBase)
{
    return (int)SendMessage(UDM_SETBASE, (WPARAM)nBase);
}

BOOL CSpinButtonCtrl::SetAccel(int nAccel, UDACCEL* pAccel)
{
    return (BOOL)SendMessage(UDM_SETACCEL, (WPARAM)nAccel, (LPARAM)pAccel);
}

// ---- CListCtrl

int CListCtrl::InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem)
{
    LVCOLUMNA col{};
    col.mask = LVCF_FMT | LVCF_TEXT;
    col.fmt = nFormat;
    col.pszText = (LPSTR)(lpszColumnHeading ? lpszColumnHeading : "");
    if (nWidth != -1) {
        col.mask |= LVCF_WIDTH;
        col.cx = nWidth;
    }
    if (nSubItem != -1) {
        col.mask |= LVCF_SUBITEM;
        col.iSubItem = nSubItem;
    }
    return (int)SendMessage(LVM_INSERTCOLUMNA, (WPARAM)nCol, (LPARAM)&col);
}

BOOL CListCtrl::DeleteColumn(int nCol)
{
    return (BOOL)SendMessage(LVM_DELETECOLUMN, (WPARAM)nCol);
}

int CListCtrl::GetColumnWidth(int nCol) const
{
    return (int)SendMessage(LVM_GETCOLUMNWIDTH, (WPARAM)nCol);
}

BOOL CListCtrl::SetColumnWidth(int nCol, int cx)
{
    return (BOOL)SendMessage(LVM_SETCOLUMNWIDTH, (WPARAM)nCol, MAKELPARAM(cx, 0));
}

int CListCtrl::InsertItem(int nItem, LPCSTR lpszItem)
{
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = nItem;
    item.pszText = (LPSTR)(lpszItem ? lpszItem : "");
    return InsertItem(&item);
}

int CListCtrl::InsertItem(const LVITEMA* pItem)
{
    return (int)SendMessage(LVM_INSERTITEMA, 0, (LPARAM)pItem);
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCSTR lpszText)
{
    LVITEMA item{};
    item.iSubItem = nSubItem;
    item.pszText = (LPSTR)(lpszText ? lpszText : "");
    return (BOOL)SendMessage(LVM_SETITEMTEXTA, (WPARAM)nItem, (LPARAM)&item);
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    // The control copies at most the buffer's size; grow until it fits.
    for (int size = 256; size <= 65536; size *= 4) {
        CString s;
        LVITEMA item{};
        item.iSubItem = nSubItem;
        item.cchTextMax = size;
        item.pszText = s.GetBufferSetLength(size);
        int n = (int)SendMessage(LVM_GETITEMTEXTA, (WPARAM)nItem, (LPARAM)&item);
        s.ReleaseBuffer(n >= 0 && n < size ? n : 0);
        if (n < size - 1)
            return s;
    }
    return CString();
}

BOOL CListCtrl::DeleteItem(int nItem)
{
    return (BOOL)SendMessage(LVM_DELETEITEM, (WPARAM)nItem);
}

BOOL CListCtrl::DeleteAllItems()
{
    return (BOOL)SendMessage(LVM_DELETEALLITEMS);
}

int CListCtrl::GetItemCount() const
{
    return (int)SendMessage(LVM_GETITEMCOUNT);
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    item.lParam = (LPARAM)dwData;
    return (BOOL)SendMessage(LVM_SETITEMA, 0, (LPARAM)&item);
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    SendMessage(LVM_GETITEMA, 0, (LPARAM)&item);
    return (DWORD_PTR)item.lParam;
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    LVITEMA item{};
    item.state = nState;
    item.stateMask = nMask;
    return (BOOL)SendMessage(LVM_SETITEMSTATE, (WPARAM)nItem, (LPARAM)&item);
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const
{
    return (UINT)SendMessage(LVM_GETITEMSTATE, (WPARAM)nItem, (LPARAM)nMask);
}

int CListCtrl::GetNextItem(int nItem, int nFlags) const
{
    return (int)SendMessage(LVM_GETNEXTITEM, (WPARAM)nItem, MAKELPARAM(nFlags, 0));
}

int CListCtrl::GetSelectedCount() const
{
    return (int)SendMessage(LVM_GETSELECTEDCOUNT);
}

int CListCtrl::GetSelectionMark() const
{
    return (int)SendMessage(LVM_GETSELECTIONMARK);
}

BOOL CListCtrl::EnsureVisible(int nItem, BOOL bPartialOK)
{
    return (BOOL)SendMessage(LVM_ENSUREVISIBLE, (WPARAM)nItem, (LPARAM)bPartialOK);
}

DWORD CListCtrl::SetExtendedStyle(DWORD dwNewStyle)
{
    return (DWORD)SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, (LPARAM)dwNewStyle);
}

DWORD CListCtrl::GetExtendedStyle() const
{
    return (DWORD)SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE);
}
