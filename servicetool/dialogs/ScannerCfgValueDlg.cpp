#include "ScannerCfgValueDlg.h"
#include "ScannerCfgText.h"

void CScannerCfgValueDlg::ShowBytes(const BYTE* pBytes, size_t nSize)
{
    m_dwValue = CfgBytesToValue(pBytes, nSize);
    ShowValue();
}

void CScannerCfgValueDlg::TakeBytes(BYTE* pBytes, size_t nSize)
{
    ReadEdit();
    CfgValueToBytes(m_dwValue, pBytes, nSize);
}

void CScannerCfgValueDlg::OnEditChanged(int nID)
{
    if (nID == IDC_CFGPAGE_VALUE)
        ReadEdit();
}

void CScannerCfgValueDlg::ShowValue()
{
    SetDlgItemText(IDC_CFGPAGE_VALUE, FormatCfgNumber(m_dwValue, IsHex()));
}

void CScannerCfgValueDlg::ReadEdit()
{
    CString text;
    GetDlgItemText(IDC_CFGPAGE_VALUE, text);
    m_dwValue = ParseCfgNumber(text, IsHex());
}
