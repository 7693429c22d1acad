#pragma once
// Value page of the configuration editor: the item's bytes as one unsigned
// big-endian number in hexadecimal or decimal.
#include "ScannerCfgPage.h"
#include "TulmoToolIIResource.h"

class CScannerCfgValueDlg : public CScannerCfgPage {
public:
    enum { IDD = IDD_SCANNER_CFG_VALUE };

    CScannerCfgValueDlg() : CScannerCfgPage(IDD) {}

protected:
    void ShowBytes(const BYTE* pBytes, size_t nSize) override;
    BOOL TakeBytes(BYTE* pBytes, size_t nSize) override;
    void OnBaseChanged() override { ShowValue(); }
    void OnEditChanged(int nID) override;

private:
    void ShowValue();
    void ReadEdit();

    DWORD m_dwValue = 0;
};
