/*
 * Holds the tables and pure conversions that the test dialog uses: the delay edits in record
 * order, the feed-speed mode texts paired with their scans, and the parsing and formatting of
 * typed numbers, INQUIRY data, checksums and timing results. Nothing here touches a window or the
 * scanner, so the same input always gives the same text or number.
 */
#include "TestBenchText.h"
#include "TulmoToolIIResource.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

const int kDelayEdits[] = {IDC_TEST_DELAY_COLOR_150, IDC_TEST_DELAY_COLOR_200, IDC_TEST_DELAY_COLOR_300,
                           IDC_TEST_DELAY_COLOR_600, IDC_TEST_DELAY_GRAY_300,  IDC_TEST_DELAY_GRAY_600};

// Each mode text sits beside its scan, so kFeedSpeedModes and FeedSpeedModeFromText read the same
// rows in the combo box's order; the 200 dpi modes keep X at 300 and lower only Y.
const struct {
    const char* text;
    FeedSpeedMode mode;
} kModes[FeedSpeedModeCount] = {
    {"300 dpi, color", {300, 300, 3}}, {"300 dpi, gray", {300, 300, 1}}, {"200 dpi, color", {300, 200, 3}},
    {"200 dpi, gray", {300, 200, 1}},  {"600 dpi, color", {600, 600, 3}}, {"600 dpi, gray", {600, 600, 1}},
};

} // namespace

const char* const kFeedSpeedModes[FeedSpeedModeCount] = {kModes[0].text, kModes[1].text, kModes[2].text,
                                                         kModes[3].text, kModes[4].text, kModes[5].text};

const char kSinglePageText[] = "1枚はメー";

int DelayEditId(int nIndex)
{
    // An index outside the six edits, such as 6 or -1, gives 0 rather than an id.
    return nIndex >= 0 && nIndex < (int)(sizeof kDelayEdits / sizeof kDelayEdits[0]) ? kDelayEdits[nIndex] : 0;
}

BYTE DelayByteFromText(const char* pszText)
{
    return (BYTE)(atoi(pszText ? pszText : "") & 0xFF);
}

DWORD ReadBufferFieldValue(const char* pszText, DWORD dwMax)
{
    const char* p = pszText ? pszText : "";
    while (*p == ' ' || *p == '\t')
        ++p;
    ULONGLONG value = 0;
    // The cap is tested on every digit, so the value never grows past dwMax: with dwMax 10000,
    // "123456" stops after "12345" and returns 10000. A sign or letter first ends the loop at once
    // and gives 0.
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (ULONGLONG)(*p - '0');
        if (value > dwMax)
            return dwMax;
    }
    return (DWORD)value;
}

CString FormatReadBufferTime(LONGLONG llCounts, LONGLONG llFrequency)
{
    CString text;
    if (llFrequency <= 0)
        return text;
    // Seconds' worth of counts at most a few hours: the product stays far
    // from 64 bits.
    const LONGLONG llMs = llCounts * 1000 / llFrequency;
    if (llMs < INT_MIN || llMs > INT_MAX)
        text = "Cannot display";
    else
        text.Format("%d [msec]", (int)llMs);
    return text;
}

CString FormatReadBufferCaption(DWORD dwSize, DWORD dwCount)
{
    CString text;
    text.Format("ReadBuffer %d[Bytes] x %d", (int)dwSize, (int)dwCount);
    return text;
}

CString InquiryProductText(const BYTE* pData, int nSize)
{
    char text[29] = "";
    int n = 0;
    // At most 28 bytes (indexes 8 to 35) are copied, so text[29] always has room for the
    // terminator; a short or null buffer gives fewer characters.
    for (int i = 8; i < 36 && i < nSize && pData && pData[i]; ++i)
        text[n++] = (char)pData[i];
    text[n] = 0;
    return CString(text);
}

CString FormatChecksum(DWORD dwSum)
{
    CString text;
    text.Format("%08x", (unsigned)dwSum);
    return text;
}

FeedSpeedMode FeedSpeedModeFromText(const char* pszText)
{
    for (const auto& m : kModes)
        if (pszText && strcmp(pszText, m.text) == 0)
            return m.mode;
    return kModes[FeedSpeedModeCount - 1].mode;
}

CString FormatKarayomiResult(int nPages, int nMicroseconds)
{
    const double t = (double)nMicroseconds;
    // Pages per minute come from the mean seconds per page: 2 pages in 3,000,000 µs is 1.5 s a
    // page, so 40 ppm.
    const double ppm = nPages > 0 && nMicroseconds > 0 ? 60.0 / (t / 1000000.0 / nPages) : 0.0;
    CString text;
    text.Format("Page Count : %d\r\nTime : %f[msec]\r\n\r\n%f[ppm]", nPages, t / 1000.0, ppm);
    return text;
}

CString FormatMeasureSpeedResult(int nPages, int nMicroseconds)
{
    CString text;
    text.Format("page : %d, ppm : %1.2f", nPages, 60.0 / ((double)nMicroseconds / 1000000.0 / nPages));
    return text;
}
