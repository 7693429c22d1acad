#pragma once
// The registration pair as raw signed numbers: bottom (first) and top
// (second); "&Set" writes them and reads the pair back.
#include "CDialog.h"
#include "TulmoToolIIResource.h"

class CRegistDataDlg : public CDialog {
public:
    enum { IDD = IDD_REGIST_DATA };

    explicit CRegistDataDlg(CWnd* pParentWnd = nullptr);

    BOOL OnInitDialog() override;
    void OnSet();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ReadPair();
};
