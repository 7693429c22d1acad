#pragma once
// "Restore": writes the raw bytes of a range of the scanner's memory
// (start included, end not) into a file the user chooses. The range and the
// folder are kept in the profile section named by the template's caption.
#include "CDialog.h"
#include "OvnArchive.h"
#include "TulmoToolIIResource.h"

class CDumpSaveDlg : public CDialog {
public:
    enum { IDD = IDD_DUMP_SAVE };

    explicit CDumpSaveDlg(CWnd* pParentWnd = nullptr);

    BOOL OnInitDialog() override;
    void OnSave();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    // The chosen path, or empty when the user cancelled.
    CString AskFile(DWORD dwStart, DWORD dwEnd);
    // dwLength bytes from dwStart into the file; a failure is shown.
    void SaveRange(const char* pszPath, DWORD dwStart, DWORD dwLength);

    CString m_strSection;
    COvnArchiveString m_StartAddress;
    COvnArchiveString m_EndAddress;
    COvnArchiveString m_InitialDir;
};

// The folder part of a path: up to and including its last backslash when
// there is one after the first character, else empty.
CString FolderOfPath(const char* pszPath);
