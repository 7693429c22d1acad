#pragma once
// Uncompressed BMP and TIFF files of test captures and debug images, each
// written whole in one call.
#include <windows.h>

#include <functional>
#include <vector>

// BMP of a caller's lines: type 24 (blue, green, red per pixel), 8 (grey)
// or 1 (a set source bit is black). 0 on success, -1 when the file cannot
// be made or written; any other type gives an empty file and 0.
int SaveBitmapFile(const char* pszPath, const BYTE* pLines, int nWidth, int nHeight, int nDpi, int nType,
                   int nStride);

// SaveBitmapFile with each image line asked for when its row is written
// (the last line first): a caller can make the lines one by one instead
// of holding the whole image. The pointer must hold until the next call.
int SaveBitmapLines(const char* pszPath, int nWidth, int nHeight, int nDpi, int nType,
                    const std::function<const BYTE*(int)>& line);
// SaveBitmapLines for a caller that makes a row's data bytes (the pixels,
// no padding; for type 1 as written, set bits white) straight into the
// piece being written: fill(line, out), the last line first.
int SaveBitmapRows(const char* pszPath, int nWidth, int nHeight, int nDpi, int nType,
                   const std::function<void(int, BYTE*)>& fill);

// Little-endian TIFF of 16-bit samples holding 12-bit values: type 8 and
// 24 keep the top 8 bits (grey, RGB), 16 and 48 the words as they stand.
// 0 on success, -1 when the file cannot be made or written, or for another
// type.
int WriteTiffFile(const char* pszPath, const WORD* pSamples, int nWidth, int nHeight, int nStride, int nDpi,
                  int nType);
// WriteTiffFile with each line's samples asked for in turn, top line first.
int WriteTiffLines(const char* pszPath, int nWidth, int nHeight, int nDpi, int nType,
                   const std::function<const WORD*(int)>& line);
// The TIFF of type 16 or 48 for a caller that makes a line's samples
// straight into the piece being written: fill(line, out), top line first.
int WriteTiffSamples(const char* pszPath, int nWidth, int nHeight, int nDpi, int nType,
                     const std::function<void(int, WORD*)>& fill);

// ---- the file layouts, for the writers and their tests
// Bytes of a BMP row: lines padded to 32 bits.
DWORD BmpRowBytes(int nWidth, int nBitsPerPixel);
// Entries of the grey palette of a depth: 2, 16, 256, or 0 for the others.
int BmpPaletteEntries(int nBitsPerPixel);
// File header, information header and palette (1-bit: black, white, or
// swapped with bInvertPalette; 4 and 8 bits: grey ramps). Colours used is
// the palette's entry count, important colours too when bCountImportant.
// Empty when the file would pass 4 GiB.
std::vector<BYTE> BmpHeaders(int nWidth, int nHeight, int nBitsPerPixel, DWORD dwImageSize, LONG nPixelsPerMetre,
                             BOOL bInvertPalette, BOOL bCountImportant);
// dpi to the BMP's pixels per metre.
LONG BmpPixelsPerMetre(int nDpi);

enum { TIFF_HEADER_SIZE = 256 };
// The fixed 256-byte header of a TIFF type (8, 16, 24 or 48); empty for
// another type.
std::vector<BYTE> TiffHeader(int nWidth, int nHeight, int nDpi, int nType);
// Bytes of a TIFF line of that type; 0 for another type.
DWORD TiffLineBytes(int nWidth, int nType);
