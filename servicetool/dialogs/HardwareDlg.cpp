/*
 * Reads and writes single values in scanner memory through nine rows, each fixed to a width of
 * one, two or four bytes. kRows ties each row's controls and width to the profile entry for its
 * address. OnCommand maps a Read or Write click to AccessRow with the row index, and the memory
 * button opens the dump dialog. Addresses are restored on open and stored only by OK, under a
 * section named by the caption.
 */
#include "HardwareDlg.h"
#include "AfxMessageBox.h"
#include "CmdErrorBox.h"
#include "DumpDialog.h"
#include "MemoryText.h"
#include "ProfileSettings.h"
#include "ScannerParvane.h"
#include "TranslateDialog.h"

namespace {

// One row: its controls, the width of its value in bytes and the setting
// that keeps its address.
struct HardwareRow {
    int nAddressId, nReadId, nWriteId, nDataId;
    int nBytes;
    const char* pszEntry;
};
// Indexed like m_Address: row i's profile entry is read into and written from m_Address[i].
const HardwareRow kRows[CHardwareDlg::RowCount] = {
    {IDC_HW_ADDR_B, IDC_HW_READ_B, IDC_HW_WRITE_B, IDC_HW_DATA_B, 1, "Address BYTE(0)"},
    {IDC_HW_ADDR_W1, IDC_HW_READ_W1, IDC_HW_WRITE_W1, IDC_HW_DATA_W1, 2, "Address WORD(1)"},
    {IDC_HW_ADDR_W2, IDC_HW_READ_W2, IDC_HW_WRITE_W2, IDC_HW_DATA_W2, 2, "Address WORD(2)"},
    {IDC_HW_ADDR_W3, IDC_HW_READ_W3, IDC_HW_WRITE_W3, IDC_HW_DATA_W3, 2, "Address WORD(3)"},
    {IDC_HW_ADDR_W4, IDC_HW_READ_W4, IDC_HW_WRITE_W4, IDC_HW_DATA_W4, 2, "Address WORD(4)"},
    {IDC_HW_ADDR_D1, IDC_HW_READ_D1, IDC_HW_WRITE_D1, IDC_HW_DATA_D1, 4, "Address DWORD(1)"},
    {IDC_HW_ADDR_D2, IDC_HW_READ_D2, IDC_HW_WRITE_D2, IDC_HW_DATA_D2, 4, "Address DWORD(2)"},
    {IDC_HW_ADDR_D3, IDC_HW_READ_D3, IDC_HW_WRITE_D3, IDC_HW_DATA_D3, 4, "Address DWORD(3)"},
    {IDC_HW_ADDR_D4, IDC_HW_READ_D4, IDC_HW_WRITE_D4, IDC_HW_DATA_D4, 4, "Address DWORD(4)"},
};

} // namespace

CHardwareDlg::CHardwareDlg(CWnd* pParentWnd) : CDialog(IDD, pParentWnd) {}

BOOL CHardwareDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Taken before TranslateDialog runs, so the section is the caption as the template gives it.
    GetWindowText(m_strSection);
    TranslateDialog(this);
    for (int i = 0; i < RowCount; ++i) {
        ReadProfileString(m_Address[i], m_strSection, kRows[i].pszEntry, "");
        SetDlgItemText(kRows[i].nAddressId, m_Address[i].value);
    }
    return TRUE;
}

void CHardwareDlg::OnOK()
{
    // OK stores every row's address, including empty ones; closing any other way keeps the stored
    // ones.
    for (int i = 0; i < RowCount; ++i) {
        CString text;
        GetDlgItemText(kRows[i].nAddressId, text);
        m_Address[i].SetValue(text);
        WriteProfileString(m_Address[i]);
    }
    EndDialog(IDOK);
}

BOOL CHardwareDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        const int nID = LOWORD(wParam);
        if (nID == IDC_HW_MEMORY) {
            OnMemory();
            return TRUE;
        }
        for (int i = 0; i < RowCount; ++i) {
            // One loop finds both the row and which of its two buttons was clicked.
            if (nID == kRows[i].nReadId || nID == kRows[i].nWriteId) {
                AccessRow(i, nID == kRows[i].nWriteId);
                return TRUE;
            }
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CHardwareDlg::AccessRow(int nRow, bool bWrite)
{
    const HardwareRow& row = kRows[nRow];
    CString strAddress, strData;
    GetDlgItemText(row.nAddressId, strAddress);
    if (bWrite)
        GetDlgItemText(row.nDataId, strData);
    // Both parsed before anything is sent.
    DWORD dwAddress = 0, dwData = 0;
    // A parse failure shows a message before the scanner is even looked up.
    if (!ParseHardwareHex(strAddress, &dwAddress) || !ParseHardwareHex(strData, &dwData)) {
        AfxMessageBox("Invalid param", MB_OK);
        return;
    }
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    try {
        if (bWrite) {
            // The value is cut to the row's width: 0x1234 in the byte row writes 0x34.
            if (row.nBytes == 1)
                pScanner->WriteMemoryByte(dwAddress, (BYTE)dwData);
            else if (row.nBytes == 2)
                pScanner->WriteMemoryWord(dwAddress, (WORD)dwData);
            else
                pScanner->WriteMemoryDword(dwAddress, dwData);
            // A write shows nothing back and leaves the data field as typed.
            return;
        }
        DWORD value = 0;
        if (row.nBytes == 1)
            value = pScanner->ReadMemoryByte(dwAddress);
        else if (row.nBytes == 2)
            value = pScanner->ReadMemoryWord(dwAddress);
        else
            value = pScanner->ReadMemoryDword(dwAddress);
        // The value is shown in twice as many hex digits as the row has bytes: four for a word
        // row, eight for a double word.
        SetDlgItemText(row.nDataId, FormatHexDigits(value, row.nBytes * 2));
    } catch (CCmdError* e) {
        // The error is shown, and the data field keeps its previous text.
        ShowCmdErrorBox(e);
    }
}

void CHardwareDlg::OnMemory()
{
    CDumpDialog dlg(this);
    dlg.DoModal();
}
