/*
 * The value page keeps one number, m_dwValue: ShowBytes loads it from the item's bytes, every edit
 * updates it loosely through ReadEdit, and a base change redraws it. Only TakeBytes checks the
 * text against the item's size.
 */
#include "ScannerCfgValueDlg.h"
#include "ScannerCfgText.h"

void CScannerCfgValueDlg::ShowBytes(const BYTE* pBytes, size_t nSize)
{
    m_dwValue = CfgBytesToValue(pBytes, nSize);
    ShowValue();
}

BOOL CScannerCfgValueDlg::TakeBytes(BYTE* pBytes, size_t nSize)
{
    CString text;
    GetDlgItemText(IDC_CFGPAGE_VALUE, text);
    DWORD dwValue = 0;
    // A refused text leaves m_dwValue and the bytes untouched.
    if (!ParseCfgValue(text, IsHex(), nSize, dwValue)) {
        m_strRefusal = FormatCfgRefusal(text, IsHex(), nSize);
        return FALSE;
    }
    m_dwValue = dwValue;
    CfgValueToBytes(m_dwValue, pBytes, nSize);
    return TRUE;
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
