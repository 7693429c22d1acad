/*
 * Computes the size, shading and statistics texts of one averaged monitor line. The line is laid
 * out as planes, each split into a front half and then a back half, and FormatMonitorStats splits
 * it along that layout. ApplyMonitorShading corrects it only when the tables are long enough, and
 * ReorderPlaneTriples interleaves three planes for saving.
 */
#include "SensorMonitorLine.h"
#include "PixelConvert.h"

#include <cstdio>
#include <cstring>

int MonitorLineCount(int bDuplex, int nImageType, int nPixelsPerLine)
{
    if (nImageType <= 0 || nPixelsPerLine <= 0)
        return 0;
    // Computed in 64 bits: duplex colour at 5000 pixels gives 2 × 3 × 5000 = 30000, and a product
    // above the int range gives 0 instead of wrapping.
    const long long n = (long long)(bDuplex ? 2 : 1) * nImageType * nPixelsPerLine;
    return n > 0x7FFFFFFF ? 0 : (int)n;
}

BOOL MonitorShadingPossible(const CSumBuf& black, const CSumBuf& white, int nCount)
{
    // Only the white line's length is matched; the black line need only hold values, and
    // ApplyMonitorShading checks its length.
    return !black.IsEmpty() && nCount > 0 && white.GetSize() == nCount;
}

BOOL ApplyMonitorShading(CSumBuf& line, const CSumBuf& white, const CSumBuf& black, int nCount)
{
    // A table captured at another resolution or colour would be read past
    // its end.
    if (nCount <= 0 || line.GetSize() < nCount || white.GetSize() < nCount || black.GetSize() < nCount)
        return FALSE;
    ApplyShadingCorrection(line.GetData(), white.GetData(), black.GetData(), nCount);
    return TRUE;
}

namespace {

CString FormatStatsLine(char chName, const CSumBuf& values)
{
    // A side without values (no line read yet) shows as an all-zero one,
    // not with the minimum of nothing.
    const int nMin = values.IsEmpty() ? 0 : (int)values.GetMin();
    char text[96];
    snprintf(text, sizeof text, "%c : Max = %3d, Min = %3d, Avg = %3d", chName, (int)values.GetMax(), nMin,
             (int)values.GetAverage());
    return CString(text);
}

} // namespace

CString FormatColourStats(const CSumBuf& red, const CSumBuf& green, const CSumBuf& blue)
{
    CString text = FormatStatsLine('R', red);
    text += "\n";
    text += FormatStatsLine('G', green);
    text += "\n";
    text += FormatStatsLine('B', blue);
    return text;
}

CString FormatGrayStats(char chSide, const CSumBuf& side)
{
    return FormatStatsLine(chSide, side);
}

BOOL FormatMonitorStats(const CSumBuf& line, int nImageType, CString& front, CString& back)
{
    if (nImageType == 3) {
        // Plane 0 is shown as red, 1 as green and 2 as blue; half 0 of each plane is the front
        // side.
        CSumBuf plane[3], side[3][2];
        line.SplitThirds(plane[0], plane[1], plane[2]);
        for (int p = 0; p < 3; ++p)
            plane[p].SplitHalves(side[p][0], side[p][1]);
        front = FormatColourStats(side[0][0], side[1][0], side[2][0]);
        back = FormatColourStats(side[0][1], side[1][1], side[2][1]);
        return TRUE;
    }
    if (nImageType == 1) {
        CSumBuf half[2];
        // The halves are sized up front, so an empty line still gives two empty halves, which
        // print a minimum of 0.
        half[0].SetSize(line.GetSize() / 2);
        half[1].SetSize(line.GetSize() / 2);
        if (!line.IsEmpty())
            line.SplitHalves(half[0], half[1]);
        front = FormatGrayStats('F', half[0]);
        back = FormatGrayStats('B', half[1]);
        return TRUE;
    }
    return FALSE;
}

BOOL IsPlaneTripleFileName(const char* pszFileName)
{
    return pszFileName && (strcmp(pszFileName, "cwhite.txt") == 0 || strcmp(pszFileName, "cblack.txt") == 0);
}

void ReorderPlaneTriples(const CSumBuf& line, CSumBuf& triples)
{
    CSumBuf plane[3];
    line.SplitPlanes(plane[0], plane[1], plane[2]);
    const int n = plane[0].GetSize();
    CSumBuf out(3 * n);
    for (int x = 0; x < n; ++x) {
        out[3 * x] = plane[2][x];
        out[3 * x + 1] = plane[1][x];
        out[3 * x + 2] = plane[0][x];
    }
    out.m_nLines = line.m_nLines;
    // The result is built separately and assigned last, so triples may be the same buffer as line.
    // With planes a, b, c and two positions it holds c0 b0 a0 c1 b1 a1.
    triples = out;
}
