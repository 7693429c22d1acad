#pragma once
// One named device parameter of the configuration editor: the kind and code
// it is read and written with, how the editor shows it, and its bytes (their
// count is the transfer length of both commands).
#include "CByteArray.h"
#include "CString.h"

class CScanner;

class CScannerCfg {
public:
    enum { TypeValue = 0, TypeArray = 1 };

    CScannerCfg(const char* pszName, BYTE nReadKind, int nReadCode, BYTE nWriteKind, int nWriteCode,
                int nValueType, int nSize);
    virtual ~CScannerCfg() = default;

    // The device's bytes into the value; throws the device's CCmdError.
    void Read(CScanner& scanner);
    // The value to the device; throws the device's CCmdError.
    void Write(CScanner& scanner) const;

    CString m_strName;
    BYTE m_nReadKind;
    BYTE m_nWriteKind;
    int m_nReadCode;
    int m_nWriteCode;
    int m_nValueType;
    CByteArray m_Value;
};
