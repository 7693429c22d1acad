#pragma once
// Texts of the memory dialogs: hexadecimal input as the hardware and the
// dump dialogs take it, the dump's hexadecimal lines, and the pieces a
// dump save reads.
#include "CString.h"

#include <windows.h>

// Hexadecimal digits only (any case); empty gives 0; only the last eight
// digits count. FALSE for any other character.
BOOL ParseHardwareHex(const char* pszText, DWORD* pdwValue);
// As above after an optional leading "0x" and then an optional trailing
// "h"; what is left must not be empty.
BOOL ParseAddressHex(const char* pszText, DWORD* pdwValue);
// Upper-case, zero-padded to nDigits.
CString FormatHexDigits(DWORD dwValue, int nDigits);
// Sixteen bytes a line: "00 01 02 03 04 05 06 07-08 09 ... 0F", lines ended
// by "\r\n"; a short last line keeps its blank after each byte.
CString FormatMemoryDump(const BYTE* pData, size_t nLength);
// Bytes read for what remains of a save: 256 while more remain, else the
// rest raised to a multiple of 32.
DWORD DumpChunkSize(DWORD dwRemaining);
