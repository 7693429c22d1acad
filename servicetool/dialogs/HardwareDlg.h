#pragma once
// "Hardware": reads and writes single bytes, words and double words of the
// scanner's memory at typed hexadecimal addresses; OK keeps the typed
// addresses in the profile section named by the template's caption.
#include "CDialog.h"
#include "OvnArchive.h"
#include "TulmoToolIIResource.h"

class CHardwareDlg : public CDialog {
public:
    enum { IDD = IDD_HARDWARE };
    enum { RowCount = 9 };

    explicit CHardwareDlg(CWnd* pParentWnd = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ReadRow(int nRow);
    void WriteRow(int nRow);
    void OnMemory();

    CString m_strSection;
    COvnArchiveString m_Address[RowCount];
};
