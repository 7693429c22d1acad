#pragma once
// Texts and numbers of the engineering test dialog, out of its window
// procedure: the delay record's edits, the speed-test and checksum texts,
// the read-buffer timing and the typed numbers.
#include "CString.h"

#include <windows.h>

// Edit of each byte of the delay record: colour 150, 200, 300, 600 dpi,
// gray 300, 600 dpi.
int DelayEditId(int nIndex);
// The byte a delay edit gives: the C library's atoi, low 8 bits.
BYTE DelayByteFromText(const char* pszText);

// A count or size typed for "ReadBuffer": unsigned decimal digits after
// optional blanks (anything else counts as 0), held to [0, dwMax].
DWORD ReadBufferFieldValue(const char* pszText, DWORD dwMax);
enum : DWORD { ReadBufferMaxBytes = 0x200000, ReadBufferMaxCount = 10000 };
// "%d [msec]" for (counts x 1000) / frequency in 64-bit arithmetic, or
// "Cannot display" when that does not fit a 32-bit int.
CString FormatReadBufferTime(LONGLONG llCounts, LONGLONG llFrequency);
CString FormatReadBufferCaption(DWORD dwSize, DWORD dwCount);

// INQUIRY bytes 8 to 35 (vendor, product, revision), up to a zero byte.
CString InquiryProductText(const BYTE* pData, int nSize);
// A flash area's checksum: eight lower-case hexadecimal digits.
CString FormatChecksum(DWORD dwSum);

// Entries of the feed-speed mode list, in their order.
enum { FeedSpeedModeCount = 6 };
extern const char* const kFeedSpeedModes[FeedSpeedModeCount];
struct FeedSpeedMode {
    int nXResolution;
    int nYResolution;
    int nImageType;  // 1 gray, 3 colour
};
// The scan a mode text names; anything unknown is 600 dpi gray.
FeedSpeedMode FeedSpeedModeFromText(const char* pszText);

// "Karayomi Scan": pages and the time in microseconds; 0 ppm without pages
// or time.
CString FormatKarayomiResult(int nPages, int nMicroseconds);
// "Measure Speed": pages after the first and their time (not 0).
CString FormatMeasureSpeedResult(int nPages, int nMicroseconds);
// "Measure Speed" with one page or none.
extern const char kSinglePageText[];
