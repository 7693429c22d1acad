/*
 * Each row in kRows ties a flag, a Set button, an edit and spin to a dword offset in the counter
 * page. OnInitDialog reads the page once and fills the edits and the derived roller and pad
 * counts. If that read fails, it shows zeros, disables the Set buttons and leaves m_bCountsRead
 * false, and SetCounters checks that flag too. Each write goes through UpdateCounterPage, which
 * reads the page, patches it and writes it back. A reset computes its base from the page it is
 * patching, not from the edits.
 */
#include "CountersDlg.h"
#include "CByteArray.h"
#include "CmdError.h"
#include "CommonCtrls.h"
#include "CounterPageRead.h"
#include "DevicePages.h"
#include "ScannerParvane.h"
#include "TranslateDialog.h"

#include <functional>
#include <vector>

namespace {

// One row of the dialog: a counter field, its edit, spin and Set button.
struct CounterRow {
    // The row's CCountersDlg flag bit. SetCounters tests it against the flags it is given, and
    // SetAll matches every row.
    DWORD flag;
    int nSetId;
    int nEditId;
    int nSpinId;
    // Byte offset of this counter's dword in the counter page.
    size_t offset;
    bool bAlsoTotal2;  // the total is kept twice
};
// Rows are written in this order. The total row also writes TotalCount2 with the same value.
const CounterRow kRows[] = {
    {CCountersDlg::SetTotal, IDC_COUNTERS_SET_TOTAL, IDC_COUNTERS_TOTAL, IDC_COUNTERS_SPIN_TOTAL,
     CounterPage::TotalCount, true},
    {CCountersDlg::SetJam1, IDC_COUNTERS_SET_JAM1, IDC_COUNTERS_JAM1, IDC_COUNTERS_SPIN_JAM1, CounterPage::Jam1Count,
     false},
    {CCountersDlg::SetJam2, IDC_COUNTERS_SET_JAM2, IDC_COUNTERS_JAM2, IDC_COUNTERS_SPIN_JAM2, CounterPage::Jam2Count,
     false},
    {CCountersDlg::SetJam3, IDC_COUNTERS_SET_JAM3, IDC_COUNTERS_JAM3, IDC_COUNTERS_SPIN_JAM3, CounterPage::Jam3Count,
     false},
    {CCountersDlg::SetRollerBase, IDC_COUNTERS_SET_ROLLER_BASE, IDC_COUNTERS_ROLLER_BASE,
     IDC_COUNTERS_SPIN_ROLLER_BASE, CounterPage::RollerBase, false},
    {CCountersDlg::SetPadBase, IDC_COUNTERS_SET_PAD_BASE, IDC_COUNTERS_PAD_BASE, IDC_COUNTERS_SPIN_PAD_BASE,
     CounterPage::PadBase, false},
    {CCountersDlg::SetLastResetBase, IDC_COUNTERS_SET_LAST_RESET, IDC_COUNTERS_LAST_RESET,
     IDC_COUNTERS_SPIN_LAST_RESET, CounterPage::LastResetBase, false},
    {CCountersDlg::SetCard, IDC_COUNTERS_SET_CARD, IDC_COUNTERS_CARD, IDC_COUNTERS_SPIN_CARD, CounterPage::CardCount,
     false},
};

// Reads the page fresh, patches it and writes it whole, with no other
// command of this program in between; TRUE when written. A device error
// ends it without a message.
BOOL UpdateCounterPage(const std::function<void(BYTE*)>& patch)
{
    CScannerParvane* pScanner = AfxGetScanner();
    // With no scanner nothing is read or written, and the caller sees FALSE.
    if (!pScanner)
        return FALSE;
    try {
        pScanner->PatchServiceData(CounterPage::Qualifier, patch);
        return TRUE;
    } catch (CCmdError* e) {
        // The error is wrapped only so that it is freed. The caller learns of it only through
        // FALSE.
        CCmdErrorPtr dropped(e);
        return FALSE;
    }
}

} // namespace

// Digits only, checked after every digit so the 64-bit sum never overflows. "4294967295" passes,
// while "4294967296" fails at its last digit. "", " 5" and "-1" all fail.
BOOL ParseCounterValue(const char* pszText, DWORD* pdwValue)
{
    if (!pszText || !*pszText)
        return FALSE;
    unsigned long long value = 0;
    for (const char* p = pszText; *p; ++p) {
        if (*p < '0' || *p > '9')
            return FALSE;
        value = value * 10 + (unsigned)(*p - '0');
        if (value > 0xFFFFFFFFull)
            return FALSE;
    }
    *pdwValue = (DWORD)value;
    return TRUE;
}

DWORD CounterResetBase(DWORD dwTotal, DWORD dwCard)
{
    // Example: total 1000 and card 50 give 950. Total 10 and card 20 wrap to 4294967286, and 10 -
    // 4294967286 - 20 is still 0 modulo 2^32.
    return dwTotal - dwCard;
}

CCountersDlg::CCountersDlg() : CDialog(IDD) {}

BOOL CCountersDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    TranslateDialog(this);

    CByteArray page;
    BOOL bRead = FALSE;
    // Cleared before the read, so a throw leaves writing blocked.
    m_bCountsRead = FALSE;
    try {
        if (CScannerParvane* pScanner = AfxGetScanner()) {
            ReadCounterPage(*pScanner, page);
            bRead = TRUE;
        }
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
    }
    m_bCountsRead = bRead;
    if (!bRead) {
        page.SetSize(CounterPage::Size);
        memset(page.GetData(), 0, CounterPage::Size);
    }
    const BYTE* p = page.GetData();

    for (const CounterRow& row : kRows) {
        CSpinButtonCtrl spin;
        if (spin.Attach(::GetDlgItem(m_hWnd, row.nSpinId))) {
            // The spin runs from 0 to 0x7FFFFFFF, while the edits show the full unsigned value
            // read from the page.
            spin.SetRange32(0, 0x7FFFFFFF);
            spin.Detach();
        }
    }
    for (const CounterRow& row : kRows)
        SetDlgItemInt(row.nEditId, DevicePage::GetDword(p, row.offset), FALSE);
    // The roller and pad counts are derived by CounterPage from the page, not stored in an edit.
    SetDlgItemInt(IDC_COUNTERS_ROLLER_COUNT, CounterPage::RollerCount(p, true), FALSE);
    SetDlgItemInt(IDC_COUNTERS_PAD_COUNT, CounterPage::PadCount(p, true), FALSE);
    for (const CounterRow& row : kRows)
        SendDlgItemMessage(row.nEditId, EM_SETMODIFY, FALSE);

    // The card controls are shown and enabled whatever the template says.
    for (int nID : {IDC_COUNTERS_SET_CARD, IDC_COUNTERS_CARD, IDC_COUNTERS_CARD_LABEL, IDC_COUNTERS_SPIN_CARD}) {
        if (CWnd* pWnd = GetDlgItem(nID)) {
            pWnd->EnableWindow(TRUE);
            pWnd->ShowWindow(SW_SHOW);
        }
    }
    if (!bRead) {
        // Only Set buttons are disabled. The reset buttons stay enabled, since a reset reads the
        // page itself.
        for (const CounterRow& row : kRows)
            if (CWnd* pWnd = GetDlgItem(row.nSetId))
                pWnd->EnableWindow(FALSE);
        if (CWnd* pWnd = GetDlgItem(IDC_COUNTERS_SET_ALL))
            pWnd->EnableWindow(FALSE);
    }
    return TRUE;
}

BOOL CCountersDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) != BN_CLICKED)
        return CDialog::OnCommand(wParam, lParam);
    const int nID = LOWORD(wParam);
    if (nID == IDC_COUNTERS_RESET_ROLLER) {
        OnResetRoller();
        return TRUE;
    }
    if (nID == IDC_COUNTERS_RESET_PAD) {
        OnResetPad();
        return TRUE;
    }
    if (nID == IDC_COUNTERS_SET_ALL) {
        SetCounters(SetAll);
        return TRUE;
    }
    // Any other clicked id is looked up as a row's Set button.
    for (const CounterRow& row : kRows) {
        if (row.nSetId == nID) {
            SetCounters(row.flag);
            return TRUE;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CCountersDlg::SetCounters(DWORD flags)
{
    // Without the counts read, the zeros shown would overwrite them.
    if (!m_bCountsRead)
        return;
    // The edits are read before the page: the device waits for no window.
    struct Field {
        size_t offset;
        DWORD value;
    };
    std::vector<Field> fields;
    // Example: SetTotal|SetCard writes the total, TotalCount2 and the card count. Edits that don't
    // parse are skipped silently.
    for (const CounterRow& row : kRows) {
        if (!(flags & row.flag))
            continue;
        CString text;
        GetDlgItemText(row.nEditId, text);
        DWORD value = 0;
        if (!ParseCounterValue(text, &value))
            continue;
        fields.push_back({row.offset, value});
        if (row.bAlsoTotal2)
            fields.push_back({CounterPage::TotalCount2, value});
    }
    // The page is read and written even when no edit parsed. The result is not checked, and the
    // edits are not refreshed.
    UpdateCounterPage([&](BYTE* p) {
        for (const Field& f : fields)
            DevicePage::SetDword(p, f.offset, f.value);
    });
}

void CCountersDlg::OnResetRoller()
{
    ResetBase(CounterPage::RollerBase, IDC_COUNTERS_ROLLER_COUNT, IDC_COUNTERS_ROLLER_BASE);
}

void CCountersDlg::OnResetPad()
{
    ResetBase(CounterPage::PadBase, IDC_COUNTERS_PAD_COUNT, IDC_COUNTERS_PAD_BASE);
}

void CCountersDlg::ResetBase(size_t nBaseOffset, int nCountId, int nBaseEditId)
{
    // Stays 0 only when the write fails, and then it is not shown.
    DWORD base = 0;
    const BOOL bWritten = UpdateCounterPage([&](BYTE* p) {
        // Every reader (this dialog, ZdkCPL, the plug-ins) counts
        // total - base - card: this base makes all of them read 0.
        // LastResetBase is the property page's record and stays as read.
        base = CounterResetBase(DevicePage::GetDword(p, CounterPage::TotalCount),
                                DevicePage::GetDword(p, CounterPage::CardCount));
        DevicePage::SetDword(p, nBaseOffset, base);
    });
    // On failure the shown count and base stay unchanged.
    if (!bWritten)
        return;
    // The count is shown as 0 directly rather than read back.
    SetDlgItemInt(nCountId, 0, FALSE);
    // "&Set" writes the hidden base edits: they must hold the new base.
    SetDlgItemInt(nBaseEditId, base, FALSE);
}
