/*
 * Moves one configuration item's bytes between the device and memory. The constructor sizes the
 * value buffer and zeroes it. Read fills the buffer through the parameter-get command and Write
 * sends it through the parameter-set command, each with the buffer's size as the length.
 */
#include "ScannerCfg.h"
#include "Scanner.h"

#include <cstring>

CScannerCfg::CScannerCfg(const char* pszName, BYTE nReadKind, int nReadCode, BYTE nWriteKind, int nWriteCode,
                         int nValueType, int nSize)
    : m_strName(pszName), m_nReadKind(nReadKind), m_nWriteKind(nWriteKind), m_nReadCode(nReadCode),
      m_nWriteCode(nWriteCode), m_nValueType(nValueType)
{
    // A negative or zero size leaves an empty value, so both commands then move no bytes.
    m_Value.SetSize(nSize > 0 ? nSize : 0);
    if (m_Value.GetSize())
        memset(m_Value.GetData(), 0, (size_t)m_Value.GetSize());
}

void CScannerCfg::Read(CScanner& scanner)
{
    // Only the low 24 bits of the code go into the command, so a code above 0xFFFFFF loses its top
    // byte.
    scanner.CmdGetParameter(m_nReadKind, (DWORD)m_nReadCode & 0xFFFFFF, m_Value.GetData(), (DWORD)m_Value.GetSize());
}

void CScannerCfg::Write(CScanner& scanner) const
{
    scanner.CmdSetParameter(m_nWriteKind, (DWORD)m_nWriteCode & 0xFFFFFF, m_Value.GetData(),
                            (DWORD)m_Value.GetSize());
}
