#pragma once
// The computations of the light-guide correction and its two data files:
// entry lines, the near/far ratio, its sides and smoothing, the saturation
// check and the stored blocks.
#include "CByteArray.h"
#include "GaussianFilter.h"
#include "LCAInfoHeaderList.h"

#include <windows.h>

// Scale of the stored ratio: this value stands for 1.
const UINT DokotaiScale = 4096;
// A near white level of this or more is saturated.
const UINT DokotaiSaturation = 3800;

// One measuring mode: image type and colour options, with the name the
// sheet method's logs give it.
struct DokotaiMode {
    const char* pszLogName;
    WORD wImageType;
    BYTE byDropout;
    BYTE byEmphasis;
};
const int DokotaiModeCount = 3;
const DokotaiMode& GetDokotaiMode(int nMode);
const int DokotaiResolutionCount = 2;
int GetDokotaiResolution(int nIndex);

// The line of an entry from a measured line (both sides of every plane side
// by side): per plane the front half, then the back half reversed; with a
// width (> 0) each half is first resized to it. A width of 0 or less keeps
// the halves as read.
CSumBuf BuildEntryLine(const CSumBuf& line, BOOL bColour, int nWidth = 0);

// TRUE when any value is DokotaiSaturation or more.
BOOL HasSaturatedValue(const CSumBuf& line);

// The head of an entry in the lists.
DokotaiBlockHead MakeEntryHead(WORD wImageType, int nPixels, int nResolution, BYTE byDropout, BYTE byEmphasis);

// near x DokotaiScale / far per position; a far value of 0 leaves
// near x DokotaiScale there.
CSumBuf MakeRatioLine(const CSumBuf& nearLine, const CSumBuf& farLine);

// The two sides of an entry line, each in its sensor's own order: per plane
// the front half, and the back half reversed back; planes joined in order.
void SplitEntrySides(const CSumBuf& line, BOOL bColour, CSumBuf& front, CSumBuf& back);

// One side smoothed, plane by plane in colour.
CSumBuf SmoothSide(CGaussianFilter& filter, const CSumBuf& side, BOOL bColour, int nResolution);

// What one entry stores: its head (with the files' sizes and scale) and
// the front and back lines of the raw and of the smoothed ratio.
struct DokotaiEntryLines {
    DokotaiBlockHead head;
    CSumBuf front, back;                   // near / far, each side in its sensor's order
    CSumBuf frontSmoothed, backSmoothed;
};
void MakeDokotaiEntry(CGaussianFilter& filter, const CSumBuf& nearLine, const CSumBuf& farLine,
                      const DokotaiBlockHead& listHead, DokotaiEntryLines& out);

// Head of Dokotai.dat and DokotaiRaw.dat, little-endian.
#pragma pack(push, 1)
struct DokotaiFileHeader {
    DWORD dwTime;    // seconds since 1970, low 32 bits
    DWORD dwZero;
    DWORD dwBlocks;  // 0 until the file is complete
};
#pragma pack(pop)
static_assert(sizeof(DokotaiFileHeader) == 12, "the file header is 12 bytes");

// The stored form of a block: the head, then each value as a 16-bit word
// (65535 for 65536 or more).
void AppendDokotaiBlock(CByteArray& out, const DokotaiBlockHead& head, const CSumBuf& values);
// Writes one block at the file's position and counts it in the header; a
// write failure throws a CCmdError with the system's error text.
void WriteDokotaiBlock(HANDLE hFile, DokotaiFileHeader& header, const DokotaiBlockHead& head, const CSumBuf& values);
// The header at the file's start.
void WriteDokotaiFileHeader(HANDLE hFile, const DokotaiFileHeader& header);

// The blocks a light-guide table (Dokotai.dat, or the flash it was written
// to) holds, or 0 for no table. The header decides: one still erased (a
// write that was cut short before it), one that counts no block, or one
// that vouches for a block that is not whole within the bytes makes no
// table, whatever the bytes after it hold.
DWORD CountDokotaiTableBlocks(const BYTE* pBytes, size_t nBytes);
