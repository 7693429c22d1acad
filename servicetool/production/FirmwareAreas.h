#pragma once
// The flash areas whose checksums the firmware check compares, and the line
// it shows for each.
#include "CString.h"
#include <windows.h>

struct FirmwareArea {
    const char* pszName;
    DWORD dwStart;
    DWORD dwLength;
};

// "MAIN", "BOOT", "ZENTAP1", "ZENTAP2" in check order.
const FirmwareArea* GetFirmwareAreas(size_t* pCount);
// The area of this name; a CCmdError "SOFTWARE ERROR : Unknown Device Id"
// for an unknown name.
const FirmwareArea& FindFirmwareArea(const char* pszName);
// "<name> = <%08x>" then " ............. OK!" when expected equals it byte
// for byte, else " ########NG########" and *pbNG set; CR LF at the end.
CString FormatFirmwareAreaLine(const char* pszName, DWORD dwChecksum, const CString& strExpected, bool* pbNG);
