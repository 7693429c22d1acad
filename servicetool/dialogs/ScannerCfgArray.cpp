#include "ScannerCfgArray.h"
#include "MemoryText.h"
#include "ScannerCfgText.h"

#include <cstring>

void CScannerCfgArray::ShowBytes(const BYTE* pBytes, size_t nSize)
{
    m_Row.SetSize((INT_PTR)nSize);
    if (nSize)
        memcpy(m_Row.GetData(), pBytes, nSize);
    Refresh();
}

void CScannerCfgArray::TakeBytes(BYTE* pBytes, size_t nSize)
{
    ReadEdits();
    const size_t n = nSize < (size_t)m_Row.GetSize() ? nSize : (size_t)m_Row.GetSize();
    if (n)
        memcpy(pBytes, m_Row.GetData(), n);
}

void CScannerCfgArray::OnEditChanged(int nID)
{
    if (!m_bRefreshing && nID >= IDC_CFGPAGE_BYTE0 && nID < IDC_CFGPAGE_BYTE0 + EditCount)
        ReadEdits();
}

void CScannerCfgArray::Refresh()
{
    m_bRefreshing = true;
    const BOOL bHex = IsHex();
    for (int i = 0; i < EditCount; ++i) {
        const int nID = IDC_CFGPAGE_BYTE0 + i;
        CWnd* pEdit = GetDlgItem(nID);
        if (i < m_Row.GetSize()) {
            const BYTE b = m_Row.GetAt(i);
            SetDlgItemText(nID, bHex ? FormatHexDigits(b, 2) : FormatCfgNumber(b, FALSE));
            if (pEdit)
                pEdit->EnableWindow(TRUE);
        } else {
            if (pEdit)
                pEdit->EnableWindow(FALSE);
            SetDlgItemText(nID, "");
        }
    }
    m_bRefreshing = false;
}

void CScannerCfgArray::ReadEdits()
{
    const INT_PTR n = m_Row.GetSize() < (INT_PTR)EditCount ? m_Row.GetSize() : (INT_PTR)EditCount;
    const BOOL bHex = IsHex();
    for (INT_PTR i = 0; i < n; ++i) {
        CString text;
        GetDlgItemText(IDC_CFGPAGE_BYTE0 + (int)i, text);
        m_Row.SetAt(i, (BYTE)ParseCfgNumber(text, bHex));
    }
}
