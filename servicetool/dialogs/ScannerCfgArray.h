#pragma once
// Array page of the configuration editor: the item's bytes in a row of
// eight edits, hexadecimal or decimal; edits beyond the item's size are
// disabled and empty.
#include "CByteArray.h"
#include "ScannerCfgPage.h"
#include "TulmoToolIIResource.h"

class CScannerCfgArray : public CScannerCfgPage {
public:
    enum { IDD = IDD_SCANNER_CFG_ARRAY };
    enum { EditCount = 8 };

    CScannerCfgArray() : CScannerCfgPage(IDD) {}

protected:
    void ShowBytes(const BYTE* pBytes, size_t nSize) override;
    BOOL TakeBytes(BYTE* pBytes, size_t nSize) override;
    void OnBaseChanged() override { Refresh(); }
    void OnEditChanged(int nID) override;

private:
    void Refresh();
    void ReadEdits();

    CByteArray m_Row;
    bool m_bRefreshing = false;
};
