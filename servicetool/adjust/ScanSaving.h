#pragma once
// The test scan's page as a BMP file: the page's bytes as the scanner sent
// them (8 bits, planes red, green, blue; in duplex the two sides' bytes
// alternate) turned into BMP lines. Each routine checks the setting and the
// length first and throws a CCmdError ("invalid", "image buffer length from
// scanner is invalid", "no memory", or the system's text of a file error).
#include "CByteArray.h"
#include "Setting.h"

#include <windows.h>

void SaveSimplexGray(const char* pszPath, const BYTE* pData, INT_PTR nBytes, const tagSETTING& setting);
void SaveSimplexColor(const char* pszPath, const BYTE* pData, INT_PTR nBytes, const tagSETTING& setting);
void SaveDuplexGray(const char* pszPath, const BYTE* pData, INT_PTR nBytes, const tagSETTING& setting);
void SaveDuplexColor(const char* pszPath, const BYTE* pData, INT_PTR nBytes, const tagSETTING& setting);
// The routine of the chosen side and colour mode (grey when bGray).
void SaveScanPage(const char* pszPath, const CByteArray& page, const tagSETTING& setting, BOOL bSimplex,
                  BOOL bGray);

// Throws a CCmdError with the system's text of a file error (dwError 0:
// a write fault).
[[noreturn]] void ThrowFileError(DWORD dwError);

// ---- the line conversions, for the routines, their tests and the bench
// One line of three planes of planeBytes bytes into nPixels BMP pixels
// (third, second, first plane byte: blue, green, red).
void InterleavePlanes(BYTE* pOut, const BYTE* pLine, int nPixels, int nPlaneBytes);
// One duplex grey line of 2 × nPixels alternating bytes into the first
// side's pixels followed by the second side's.
void SplitSides(BYTE* pOut, const BYTE* pLine, int nPixels);
// One duplex colour line (three plane lines of 2 × nPixels alternating
// bytes) into 6 × nPixels bytes: the first side's BMP pixels, then the
// second side's.
void SplitSidesColor(BYTE* pOut, const BYTE* pLine, int nPixels);
