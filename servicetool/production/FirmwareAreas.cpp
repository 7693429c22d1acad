/*
 * Holds a fixed table of four named flash areas, each with a start and a length, and the helpers
 * the firmware check uses on it. GetFirmwareAreas hands out the table in order, FindFirmwareArea
 * maps a name back to its entry, and FormatFirmwareAreaLine turns one checksum into a report line.
 */
#include "FirmwareAreas.h"
#include "CmdError.h"

#include <cstring>

namespace {

const FirmwareArea kAreas[] = {
    {"MAIN", 0x10010000, 0x70000},
    {"BOOT", 0x10000000, 0x10000},
    {"ZENTAP1", 0x10100000, 0x700000},
    {"ZENTAP2", 0x10800000, 0x700000},
};

} // namespace

const FirmwareArea* GetFirmwareAreas(size_t* pCount)
{
    *pCount = sizeof kAreas / sizeof kAreas[0];
    return kAreas;
}

const FirmwareArea& FindFirmwareArea(const char* pszName)
{
    for (const FirmwareArea& area : kAreas) {
        if (pszName && std::strcmp(area.pszName, pszName) == 0)
            return area;
    }
    throw new CCmdError("SOFTWARE ERROR : Unknown Device Id");
}

CString FormatFirmwareAreaLine(const char* pszName, DWORD dwChecksum, const CString& strExpected, bool* pbNG)
{
    CString checksum;
    checksum.Format("%08lx", (unsigned long)dwChecksum);
    CString line = CString(pszName) + " = " + checksum;
    // Lengths are compared first, so an expected string of another length, such as a
    // four-character default against eight hex digits, always counts as NG.
    if (strExpected.GetLength() == checksum.GetLength() &&
        std::memcmp((LPCSTR)strExpected, (LPCSTR)checksum, (size_t)checksum.GetLength()) == 0) {
        line += " ............. OK!";
    } else {
        line += " ########NG########";
        *pbNG = true;
    }
    line += "\r\n";
    return line;
}
