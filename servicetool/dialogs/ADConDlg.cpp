/*
 * Polls the scanner's A/D converter on a timer and keeps a rolling byte history of the last N
 * sixteen-byte readings, then writes each channel's average into a hex edit and a decimal edit.
 * The count N comes from the profile, is bounded by the spin control and is checked as the user
 * types. The double-feed button switches the device mode, and OnDestroy turns that mode off again
 * if it is still on.
 */
#include "ADConDlg.h"
#include "CmdError.h"
#include "CommonCtrls.h"
#include "ProfileSettings.h"
#include "ScannerParvane.h"
#include "TranslateDialog.h"

#include <cstdio>
#include <cstdlib>

namespace {

const char kCountEntry[] = "Chata Count";

int HexControlId(int nChannel)
{
    return IDC_ADCON_HEX_FIRST + nChannel;
}

// 1106-1117, then 1119-1122: 1118 is the DFD button.
int DecControlId(int nChannel)
{
    const int nID = IDC_ADCON_DEC_FIRST + nChannel;
    return nID >= IDC_ADCON_DFD ? nID + 1 : nID;
}

void SetTextIfChanged(CWnd* pWnd, int nID, const CString& text)
{
    // Writes only when the text differs, so an unchanged average costs no SetWindowText on each
    // 100 ms tick.
    CWnd* pItem = pWnd->GetDlgItem(nID);
    if (!pItem)
        return;
    CString current;
    pItem->GetWindowText(current);
    if (current != text)
        pItem->SetWindowText(text);
}

} // namespace

void AppendAdReading(CMsgBuffer& history, const CByteArray& reading, int nCount)
{
    history.Append(reading);
    // Keeps the usable count times the size of this reading: with a count of 5 and 16-byte
    // readings, 80 bytes stay, so a 96-byte history loses its first 16.
    const INT_PTR nKeep = (INT_PTR)UsableAdCount(nCount) * reading.GetSize();
    if (history.GetSize() > nKeep)
        history.RemoveAt(0, history.GetSize() - nKeep);
}

int UsableAdCount(int nCount)
{
    // For example, 0 or 31 gives 1, and 30 stays 30.
    return nCount >= CADConDlg::MinCount && nCount <= CADConDlg::MaxCount ? nCount : 1;
}

BOOL ParseAdCount(const char* pszText, int* pnCount)
{
    if (!pszText || !*pszText)
        return FALSE;
    char* pEnd = nullptr;
    const long n = strtol(pszText, &pEnd, 10);
    // A non-null *pEnd rejects trailing text such as "5x". Leading blanks are accepted by strtol,
    // so " 5" gives 5.
    if (*pEnd || n < CADConDlg::MinCount || n > CADConDlg::MaxCount)
        return FALSE;
    *pnCount = (int)n;
    return TRUE;
}

CString FormatAdHex(int nValue)
{
    char text[16];
    // The cast keeps negative values from printing a sign; a byte average of 255 prints "FFh".
    snprintf(text, sizeof text, "%02Xh", (unsigned)nValue);
    return CString(text);
}

CString FormatAdDec(int nValue)
{
    char text[16];
    snprintf(text, sizeof text, "%03d", nValue);
    return CString(text);
}

CADConDlg::CADConDlg(CWnd* pParentWnd) : CDialog(IDD, pParentWnd) {}

BOOL CADConDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The caption is read before translation, so the profile section stays the same in every
    // language.
    GetWindowText(m_strCaption);
    TranslateDialog(this);

    ReadProfileLong(m_Count, m_strCaption, kCountEntry, 1);
    // A stored count out of range is used as 1; the profile keeps it until
    // the user sets another.
    if (UsableAdCount(m_Count) != m_Count.value)
        m_Count.value = m_Count.loaded = UsableAdCount(m_Count);

    CSpinButtonCtrl spin;
    if (spin.Attach(::GetDlgItem(m_hWnd, IDC_ADCON_SPIN))) {
        spin.SetRange32(MinCount, MaxCount);
        spin.Detach();
    }
    SetDlgItemInt(IDC_ADCON_AVERAGE, (UINT)(int)m_Count, TRUE);
    // Clearing the modify flag keeps OnAverageUpdate from checking this programmatic text as if
    // the user had typed it.
    SendDlgItemMessage(IDC_ADCON_AVERAGE, EM_SETMODIFY, FALSE);
    SetTimer(TimerId, TimerPeriodMs);
    return TRUE;
}

BOOL CADConDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int nID = LOWORD(wParam);
    const int nCode = HIWORD(wParam);
    // Every notification from the averaging edit is consumed here, including the ones that have no
    // handler.
    if (nID == IDC_ADCON_AVERAGE) {
        if (nCode == EN_UPDATE)
            OnAverageUpdate();
        else if (nCode == EN_CHANGE)
            OnAverageChange();
        return TRUE;
    }
    if (nCode == BN_CLICKED && nID == IDC_ADCON_DFD) {
        OnDfdAdjust();
        return TRUE;
    }
    if (nCode == BN_CLICKED && nID == IDC_ADCON_CLOSE) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CADConDlg::OnAverageUpdate()
{
    CWnd* pEdit = GetDlgItem(IDC_ADCON_AVERAGE);
    // Only text the user has modified is checked. Invalid text is replaced at once with the count
    // in use.
    if (!pEdit || !pEdit->SendMessage(EM_GETMODIFY))
        return;
    CString text;
    pEdit->GetWindowText(text);
    int n = 0;
    if (!ParseAdCount(text, &n))
        SetDlgItemInt(IDC_ADCON_AVERAGE, (UINT)(int)m_Count, TRUE);
}

void CADConDlg::OnAverageChange()
{
    CString text;
    GetDlgItemText(IDC_ADCON_AVERAGE, text);
    // Text set from outside the keyboard is not checked before it shows: a
    // count out of range is not taken.
    int n = 0;
    if (ParseAdCount(text, &n))
        m_Count.SetValue(n);
}

void CADConDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TimerId)
        Tick();
    else
        CDialog::OnTimer(nIDEvent);
}

void CADConDlg::Tick()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    try {
        CByteArray reading;
        pScanner->CmdReadADConverter(reading);
        // A reading of any other length is dropped, so the history always holds whole 16-byte rows
        // for column averaging.
        if (reading.GetSize() != ChannelCount)
            return;
        AppendAdReading(m_History, reading, m_Count);
    } catch (CCmdError* e) {
        // The smart pointer takes ownership and frees the error. A failed read shows nothing and
        // leaves the display as it was.
        CCmdErrorPtr dropped(e);
        return;
    }
    ShowAverages();
}

void CADConDlg::ShowAverages()
{
    // Nothing is shown until a full reading has arrived.
    if (m_History.GetSize() < ChannelCount)
        return;
    CByteArray averages;
    averages.SetSize(ChannelCount);
    m_History.AverageColumns(averages);
    for (int i = 0; i < ChannelCount; ++i) {
        SetTextIfChanged(this, HexControlId(i), FormatAdHex(averages[i]));
        SetTextIfChanged(this, DecControlId(i), FormatAdDec(averages[i]));
    }
}

void CADConDlg::OnDfdAdjust()
{
    CScannerParvane* pScanner = AfxGetScanner();
    // The mode only changes when the device accepts the command. The check state set below
    // therefore follows the stored mode, and a failed click leaves the button unchecked again.
    const int bNew = m_bDfdMode ? 0 : 1;
    if (pScanner) {
        try {
            pScanner->CmdSetDfdMode(bNew);
            m_bDfdMode = bNew;
        } catch (CCmdError* e) {
            CCmdErrorPtr dropped(e);
        }
    }
    CheckDlgButton(IDC_ADCON_DFD, m_bDfdMode ? BST_CHECKED : BST_UNCHECKED);
}

void CADConDlg::OnDestroy()
{
    // The timer is stopped before the count is saved and DFD is switched off.
    KillTimer(TimerId);
    WriteProfileLong(m_Count);
    if (m_bDfdMode) {
        if (CScannerParvane* pScanner = AfxGetScanner()) {
            try {
                pScanner->CmdSetDfdMode(FALSE);
            } catch (CCmdError* e) {
                CCmdErrorPtr dropped(e);
            }
        }
        // The mode is cleared even if the device refused the command.
        m_bDfdMode = 0;
    }
    CDialog::OnDestroy();
}
