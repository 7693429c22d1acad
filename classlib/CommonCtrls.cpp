/*
 * Each wrapper sends one message to the control in m_hWnd through CWnd::SendMessage, packing the
 * arguments the way that message expects and casting its result back. The objects keep no state of
 * their own, so every call acts directly on the control's current state.
 */
#include "CommonCtrls.h"

// ---- CProgressCtrl

void CProgressCtrl::SetRange(short nLower, short nUpper)
{
    // PBM_SETRANGE carries 16-bit limits with the lower one in the low word, so SetRange(0, 100)
    // sends 0x00640000.
    SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper));
}

void CProgressCtrl::SetRange32(int nLower, int nUpper)
{
    SendMessage(PBM_SETRANGE32, (WPARAM)nLower, (LPARAM)nUpper);
}

int CProgressCtrl::SetPos(int nPos)
{
    return (int)SendMessage(PBM_SETPOS, (WPARAM)nPos);
}

// ---- CSliderCtrl

void CSliderCtrl::SetRange(int nMin, int nMax, BOOL bRedraw)
{
    SendMessage(TBM_SETRANGEMIN, FALSE, (LPARAM)nMin);
    // Only the second message passes bRedraw, so the control redraws at most once, after both
    // limits are set.
    SendMessage(TBM_SETRANGEMAX, (WPARAM)bRedraw, (LPARAM)nMax);
}

void CSliderCtrl::SetPos(int nPos)
{
    // TRUE makes the slider redraw at the new position.
    SendMessage(TBM_SETPOS, TRUE, (LPARAM)nPos);
}

// ---- CSpinButtonCtrl

void CSpinButtonCtrl::SetRange(short nLower, short nUpper)
{
    // UDM_SETRANGE expects the upper limit in the low word and the lower limit in the high word,
    // the reverse of the progress bar, so SetRange(0, 10) sends 0x0000000A.
    SendMessage(UDM_SETRANGE, 0, MAKELPARAM(nUpper, nLower));
}

void CSpinButtonCtrl::SetRange32(int nLower, int nUpper)
{
    SendMessage(UDM_SETRANGE32, (WPARAM)nLower, (LPARAM)nUpper);
}

int CSpinButtonCtrl::SetPos(int nPos)
{
    // The position is truncated to 16 bits, and the result's low word is cast to short so that it
    // sign-extends: 0xFFFF comes back as -1.
    return (int)(short)LOWORD(SendMessage(UDM_SETPOS, 0, MAKELPARAM((short)nPos, 0)));
}

int CSpinButtonCtrl::SetPos32(int nPos)
{
    return (int)SendMessage(UDM_SETPOS32, 0, (LPARAM)nPos);
}

int CSpinButtonCtrl::GetPos32(LPBOOL lpbError) const
{
    BOOL bError = FALSE;
    // UDM_GETPOS32 writes its error flag through lParam, so a local flag is used and the caller's
    // pointer may be null.
    int n = (int)SendMessage(UDM_GETPOS32, 0, (LPARAM)&bError);
    if (lpbError)
        *lpbError = bError;
    return n;
}

// ---- CListCtrl

int CListCtrl::InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem)
{
    LVCOLUMNA col{};
    col.mask = LVCF_FMT | LVCF_TEXT;
    col.fmt = nFormat;
    // LVCF_TEXT is always set, so a null heading is replaced by an empty string rather than handed
    // to the control.
    col.pszText = (LPSTR)(lpszColumnHeading ? lpszColumnHeading : "");
    // A value of -1 for width or sub-item leaves that field out of the mask, so the control uses
    // its own default for it.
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

int CListCtrl::InsertItem(int nItem, LPCSTR lpszItem)
{
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = nItem;
    item.pszText = (LPSTR)(lpszItem ? lpszItem : "");
    // The zero-initialised struct inserts the main item (iSubItem 0) with text only.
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
    // The item index travels in wParam; the struct supplies only iSubItem and pszText.
    return (BOOL)SendMessage(LVM_SETITEMTEXTA, (WPARAM)nItem, (LPARAM)&item);
}

int CListCtrl::GetItemCount() const
{
    return (int)SendMessage(LVM_GETITEMCOUNT);
}

DWORD CListCtrl::SetExtendedStyle(DWORD dwNewStyle)
{
    // With wParam 0, every extended style bit is replaced by dwNewStyle; the previous styles are
    // returned.
    return (DWORD)SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, (LPARAM)dwNewStyle);
}

DWORD CListCtrl::GetExtendedStyle() const
{
    return (DWORD)SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE);
}
