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
    // "R" or "W" of a row; an address or data that is not hexadecimal is
    // refused before anything is sent.
    void AccessRow(int nRow, bool bWrite);
    void OnMemory();

    CString m_strSection;
    COvnArchiveString m_Address[RowCount];
};
