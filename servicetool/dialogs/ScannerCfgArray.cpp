/*
 * Keeps the item's bytes in m_Row and mirrors up to eight of them in the edits. ShowBytes copies
 * the bytes in and Refresh writes them out. Each user edit is parsed back into m_Row by ReadEdits,
 * and TakeBytes checks every edit before it copies m_Row out. m_bRefreshing stops Refresh's own
 * text changes from being read back halfway through.
 */
#include "ScannerCfgArray.h"
#include "MemoryText.h"
#include "ScannerCfgText.h"

#include <cstring>

void CScannerCfgArray::ShowBytes(const BYTE* pBytes, size_t nSize)
{
    // A zero size empties the row, so Refresh disables every edit.
    m_Row.SetSize((INT_PTR)nSize);
    if (nSize)
        memcpy(m_Row.GetData(), pBytes, nSize);
    Refresh();
}

BOOL CScannerCfgArray::TakeBytes(BYTE* pBytes, size_t nSize)
{
    // Every edit is a byte: one that holds no byte refuses the whole row.
    const INT_PTR nEdits = m_Row.GetSize() < (INT_PTR)EditCount ? m_Row.GetSize() : (INT_PTR)EditCount;
    const BOOL bHex = IsHex();
    // All edits are checked before any is stored, so a refusal leaves both m_Row and the caller's
    // bytes unchanged.
    for (INT_PTR i = 0; i < nEdits; ++i) {
        CString text;
        GetDlgItemText(IDC_CFGPAGE_BYTE0 + (int)i, text);
        DWORD dwByte = 0;
        if (!ParseCfgValue(text, bHex, 1, dwByte)) {
            m_strRefusal.Format("Byte %d: %s", (int)i, (const char*)FormatCfgRefusal(text, bHex, 1));
            return FALSE;
        }
    }
    ReadEdits();
    // Only the shorter of the row and the caller's buffer is copied. Row bytes past the eighth
    // keep the values ShowBytes gave them.
    const size_t n = nSize < (size_t)m_Row.GetSize() ? nSize : (size_t)m_Row.GetSize();
    if (n)
        memcpy(pBytes, m_Row.GetData(), n);
    return TRUE;
}

void CScannerCfgArray::OnEditChanged(int nID)
{
    // Changes caused by Refresh, and changes from controls that are not byte edits, are ignored.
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
            // Edits past the item's size are disabled and cleared, so ReadEdits never reads them.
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
        // The cast keeps the low 8 bits of whatever is typed; TakeBytes' check decides whether the
        // row is used.
        m_Row.SetAt(i, (BYTE)ParseCfgNumber(text, bHex));
    }
}
