/*
 * Saves a range of scanner memory into a file. OnInitDialog fills the start and end edits from the
 * profile section named by the caption. OnSave parses both as hexadecimal, orders them, asks for a
 * file named after the range in the last folder used, and reads the memory into it in chunks. Once
 * a file is chosen it stores the range and folder and closes; a cancelled choice keeps the dialog
 * open.
 */
#include "DumpSaveDlg.h"
#include "HandleOwner.h"
#include "AfxMessageBox.h"
#include "CByteArray.h"
#include "CmdErrorBox.h"
#include "FileFilter.h"
#include "Localization.h"
#include "MemoryText.h"
#include "ProfileSettings.h"
#include "ScannerParvane.h"

#include <cstdio>
#include <string>
#include <vector>


CString FolderOfPath(const char* pszPath)
{
    // A null path gives an empty folder.
    if (!pszPath)
        return CString();
    // Double-byte characters may carry a backslash as their second byte.
    int nLast = -1;
    for (int i = 0; pszPath[i]; ++i) {
        // A lead byte and its trail byte are stepped over together, so a trail byte equal to '\\'
        // is never taken for a separator. A lead byte at the very end of the string counts as a
        // single byte.
        if (IsDBCSLeadByte((BYTE)pszPath[i]) && pszPath[i + 1]) {
            ++i;
            continue;
        }
        // A backslash at position 0 is ignored. Example: "C:\\dump\\a.dat" gives "C:\\dump\\", and
        // "\\a.dat" gives an empty folder.
        if (pszPath[i] == '\\' && i > 0)
            nLast = i;
    }
    if (nLast < 0)
        return CString();
    return CString(pszPath, nLast + 1);
}

CDumpSaveDlg::CDumpSaveDlg(CWnd* pParentWnd) : CDialog(IDD, pParentWnd) {}

BOOL CDumpSaveDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    GetWindowText(m_strSection);
    ReadProfileString(m_StartAddress, m_strSection, "StartAddress", "");
    ReadProfileString(m_EndAddress, m_strSection, "EndAddress", "");
    ReadProfileString(m_InitialDir, m_strSection, "InitalDir", "");
    SetDlgItemText(IDC_DUMPSAVE_START, m_StartAddress.value);
    SetDlgItemText(IDC_DUMPSAVE_END, m_EndAddress.value);
    return TRUE;
}

BOOL CDumpSaveDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The default button: a click or Enter.
    if (LOWORD(wParam) == IDC_DUMPSAVE_SAVE && HIWORD(wParam) == BN_CLICKED) {
        OnSave();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CDumpSaveDlg::OnSave()
{
    CString strStart, strEnd;
    GetDlgItemText(IDC_DUMPSAVE_START, strStart);
    GetDlgItemText(IDC_DUMPSAVE_END, strEnd);
    DWORD dwStart = 0, dwEnd = 0;
    if (!ParseAddressHex(strStart, &dwStart) || !ParseAddressHex(strEnd, &dwEnd)) {
        AfxMessageBox("Invalid param", MB_OK);
        return;
    }
    // Either order is accepted: a start of 2000 and an end of 1000 become the range 1000 to 2000.
    if (dwStart > dwEnd) {
        const DWORD t = dwStart;
        dwStart = dwEnd;
        dwEnd = t;
    }
    const CString strPath = AskFile(dwStart, dwEnd);
    if (strPath.IsEmpty())
        return;
    // Equal addresses make an empty range, and nothing is read or written; the settings are still
    // stored and the dialog still closes.
    if (dwEnd != dwStart)
        SaveRange(strPath, dwStart, dwEnd - dwStart);

    // The range and folder are stored even when SaveRange reported an error.
    m_InitialDir.SetValue(FolderOfPath(strPath));
    // Both addresses are stored as eight hex digits, in their sorted order.
    m_StartAddress.SetValue(FormatHexDigits(dwStart, 8));
    m_EndAddress.SetValue(FormatHexDigits(dwEnd, 8));
    WriteProfileString(m_StartAddress);
    WriteProfileString(m_EndAddress);
    WriteProfileString(m_InitialDir);
    EndDialog(IDOK);
}

CString CDumpSaveDlg::AskFile(DWORD dwStart, DWORD dwEnd)
{
    char name[32];
    // The 32-byte buffer holds the two 8-digit addresses, the underscore, ".dat" and the
    // terminator.
    snprintf(name, sizeof name, "%08lX_%08lX.dat", (unsigned long)dwStart, (unsigned long)dwEnd);
    // FolderOfPath keeps the trailing backslash, so the name is appended directly; an empty folder
    // suggests the bare name.
    CString strSuggested = m_InitialDir.value;
    strSuggested += name;
    return ChooseFile(m_hWnd, FALSE, TranslateString("Dat File(*.DAT)|*.Dat|All Files(*.*)|*.*||"), "DAT",
                      OFN_EXPLORER | OFN_HIDEREADONLY, strSuggested);
}

void CDumpSaveDlg::SaveRange(const char* pszPath, DWORD dwStart, DWORD dwLength)
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    // CREATE_ALWAYS replaces an existing file, and a share mode of 0 keeps other openers out while
    // it is written.
    CHandle hFile(CreateFileA(pszPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!hFile.IsValid()) {
        ShowSystemErrorBox(GetLastError(), pszPath);
        return;
    }
    CByteArray chunk;
    DWORD dwAddress = dwStart;
    DWORD dwRemaining = dwLength;
    while (dwRemaining) {
        // Each read asks for a whole chunk, but only the remaining count is written, so the file
        // holds exactly dwLength bytes.
        const DWORD dwChunk = DumpChunkSize(dwRemaining);
        const DWORD dwWrite = dwRemaining < dwChunk ? dwRemaining : dwChunk;
        chunk.SetSize(dwChunk);
        try {
            pScanner->CmdReadMemory(dwAddress, chunk);
        } catch (CCmdError* e) {
            // A failed read or write shows its error and ends the loop; bytes already written stay
            // in the file.
            ShowCmdErrorBox(e);
            break;
        }
        DWORD dwWritten = 0;
        if (!WriteFile(hFile, chunk.GetData(), dwWrite, &dwWritten, nullptr) || dwWritten != dwWrite) {
            ShowSystemErrorBox(GetLastError(), pszPath);
            break;
        }
        // The address moves by a whole chunk; only the last chunk can be written short.
        dwAddress += dwChunk;
        dwRemaining -= dwWrite;
    }
}
