#pragma once
// "Scanner Configration": named device parameters, picked from a list and
// edited on one of two pages (a byte row or one number). "&Set" carries the
// cancel command: Esc and the close box set the value too, and only
// "&Close" ends the dialog.
#include "CDialog.h"
#include "ScannerCfgArray.h"
#include "ScannerCfgList.h"
#include "ScannerCfgValueDlg.h"
#include "TulmoToolIIResource.h"

class CScannerCfgDlg : public CDialog {
public:
    enum { IDD = IDD_SCANNER_CFG };
    enum { PageArray = 0, PageValue = 1, PageCount = 2 };

    explicit CScannerCfgDlg(CWnd* pParentWnd = nullptr);

    BOOL OnInitDialog() override;
    // "&Set".
    void OnCancel() override;
    // Enter does nothing: the dialog has no OK button.
    void OnOK() override {}
    void OnGet();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The items offered: the scanner's.
    virtual void BuildItems(CScannerCfgList& list);

private:
    CScannerCfg* SelectedItem() const;
    // Shows the selected item, reading it first when bRead; a device error
    // is thrown.
    void ShowItem(BOOL bRead);
    void CreatePages();
    void SelectPage(int nPage);

    CScannerCfgList m_List;
    CScannerCfgArray m_ArrayPage;
    CScannerCfgValueDlg m_ValuePage;
    CScannerCfgPage* m_Pages[PageCount] = {&m_ArrayPage, &m_ValuePage};
    int m_nCurrentPage = -1;
};
