#pragma once
// Numbers of the configuration editor's pages and its status line. Text
// that is not a number never fails: a character that is no hexadecimal
// digit counts as 0, and a decimal text that is not a number gives 0.
#include "CString.h"

#include <windows.h>

DWORD ParseCfgNumber(const char* pszText, BOOL bHex);
// A value to be written into an item of nBytes bytes: digits of the chosen
// base only (hexadecimal ones in either case), blanks around them allowed;
// an empty text is 0. FALSE when the text is no number in that base or the
// number does not fit nBytes bytes (32 bits at most); the value is then
// left alone.
BOOL ParseCfgValue(const char* pszText, BOOL bHex, size_t nBytes, DWORD& dwValue);
// What the editor says of such a refused text.
CString FormatCfgRefusal(const char* pszText, BOOL bHex, size_t nBytes);
// "%lX" or "%lu".
CString FormatCfgNumber(DWORD dwValue, BOOL bHex);
// The bytes read big-endian, within 32 bits.
DWORD CfgBytesToValue(const BYTE* pBytes, size_t nSize);
// The value big-endian into nSize bytes, its low byte last; bytes before
// the last four get 0.
void CfgValueToBytes(DWORD dwValue, BYTE* pBytes, size_t nSize);
// The item's name, " : " and every byte as "%02X ".
CString FormatCfgStatus(const char* pszName, const BYTE* pBytes, size_t nSize);
