#pragma once
// The factory tool's firmware checksum check: the three flash sections the
// scanner sums, their texts, and their comparison with the reference values
// of the tool ini file.
#include "CString.h"
#include <windows.h>
#include <functional>

enum { ZentapSectionCount = 3 };

// The ini key of section nSection (1 to 3): "ZENTAP1" ... "ZENTAP3".
const char* GetZentapIniKey(int nSection);
// The ini section of the reference values: "Firmware Version Check", with
// the Mac box checked "Firmware Version Check Mac".
const char* GetZentapIniSection(BOOL bMac);

// The three section checksums, each the sum (modulo 2^32) of its areas'
// checksums as readArea(start, length) answers them, read in table order.
// An exception of readArea passes through.
void ReadZentapSections(const std::function<DWORD(DWORD, DWORD)>& readArea, DWORD sums[ZentapSectionCount]);
// "%08x".
CString FormatZentapChecksum(DWORD dwSum);
// The first section (1 to 3) whose shown text differs from its reference,
// both upper-cased and compared byte by byte; 0 when all three are equal.
int FindZentapMismatch(const CString shown[ZentapSectionCount], const CString expected[ZentapSectionCount]);
// "Zentap Section<n> CheckSum MissMatch".
CString MakeZentapMismatchText(int nSection);
