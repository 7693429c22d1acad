/*
 * Reads a block of scanner memory at the typed address and shows it as hexadecimal text in a
 * fixed-pitch edit. OnInitDialog restores the size and address from the profile, sets the font and
 * loads once. Load runs again for Enter and for the Load button. OnSize grows the text box by the
 * change in client size, and OnDestroy stores the size and the last address that loaded.
 */
#include "DumpDialog.h"
#include "CByteArray.h"
#include "CDC.h"
#include "CmdError.h"
#include "DumpSaveDlg.h"
#include "MemoryText.h"
#include "ProfileSettings.h"
#include "ScannerParvane.h"
#include "TranslateDialog.h"

#include <cmath>

namespace {
const char kSection[] = "DumpDialog";
const int kDefaultSize = 256;
} // namespace

int DumpLoadSize(int nStored)
{
    // Example: a stored 0 or 0x1000000 gives 256, while 4096 stays 4096.
    return nStored >= 1 && nStored <= 0xFFFFFF ? nStored : kDefaultSize;
}

CDumpDialog::CDumpDialog(CWnd* pParentWnd) : CDialog(IDD, pParentWnd) {}

BOOL CDumpDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    ReadProfileLong(m_DumpSize, kSection, "Dump Memory Size", kDefaultSize);
    ReadProfileString(m_StartAddress, kSection, "Start Address", "");
    TranslateDialog(this);
    SetDlgItemText(IDC_DUMP_ADDRESS, m_StartAddress.value);
    // The starting client size is the base that OnSize measures changes from; m_bInitialized is
    // set only once that base exists.
    GetClientRect(&m_rcClient);
    m_bInitialized = true;

    const int nLogPixelsY = ::GetDeviceCaps(CClientDC(this), LOGPIXELSY);
    // Converts 14 points to pixels: at 96 dpi, 14 × 96 / 72 = 18.67, rounded to 19. The value is
    // negated so that the character height is matched, not the cell height.
    const int nHeight = -(int)std::lround(14.0 * nLogPixelsY / 72.0);
    if (m_Font.CreateFont(nHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_DONTCARE, "FixedSys")) {
        // If the font cannot be made, the edit keeps its default font.
        if (CWnd* pText = GetDlgItem(IDC_DUMP_TEXT))
            pText->SetFont(&m_Font);
    }
    Load();
    return TRUE;
}

void CDumpDialog::OnOK()
{
    Load();
}

void CDumpDialog::Load()
{
    CString strAddress;
    GetDlgItemText(IDC_DUMP_ADDRESS, strAddress);
    DWORD dwAddress = 0;
    // An address that does not parse clears the dump, rather than leaving old bytes under a new
    // address.
    if (!ParseAddressHex(strAddress, &dwAddress)) {
        SetDlgItemText(IDC_DUMP_TEXT, "");
        return;
    }
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    CByteArray data;
    data.SetSize(DumpLoadSize(m_DumpSize.value));
    // On a command error, the shown text and the stored address stay as they were.
    try {
        pScanner->CmdReadMemory(dwAddress, data);
    } catch (CCmdError* e) {
        CCmdErrorPtr error(e);
        return;
    }
    SetDlgItemText(IDC_DUMP_TEXT, FormatMemoryDump(data.GetData(), (size_t)data.GetSize()));
    // The address is stored only after a successful read, so OnDestroy keeps the last address that
    // loaded.
    m_StartAddress.SetValue(strAddress);
}

BOOL CDumpDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_DUMP_LOAD:
            Load();
            return TRUE;
        case IDC_DUMP_SAVE:
            OnSave();
            return TRUE;
        case IDC_DUMP_CLOSE:
            EndDialog(IDCANCEL);
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CDumpDialog::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Sizes sent while the window is being created come before the layout
    // is known; a minimised window has no client area to follow.
    if (!m_bInitialized || nType == SIZE_MINIMIZED)
        return;
    // dx and dy are the change since the last size. Example: a client area 400 wide that grows to
    // 500 adds 100 to the edit's width.
    const int dx = cx - (m_rcClient.right - m_rcClient.left);
    const int dy = cy - (m_rcClient.bottom - m_rcClient.top);
    if (CWnd* pText = GetDlgItem(IDC_DUMP_TEXT)) {
        RECT rc;
        ::GetWindowRect(pText->m_hWnd, &rc);
        ::MapWindowPoints(nullptr, m_hWnd, (POINT*)&rc, 2);
        pText->MoveWindow(rc.left, rc.top, rc.right - rc.left + dx, rc.bottom - rc.top + dy);
    }
    // Becomes the base for the next change.
    GetClientRect(&m_rcClient);
}

void CDumpDialog::OnDestroy()
{
    // Written when the window goes, whichever way the dialog was closed.
    WriteProfileLong(m_DumpSize);
    WriteProfileString(m_StartAddress);
    CDialog::OnDestroy();
}

void CDumpDialog::OnSave()
{
    CDumpSaveDlg dlg(this);
    dlg.DoModal();
}
