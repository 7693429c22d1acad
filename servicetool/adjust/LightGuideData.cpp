/*
 * Builds and stores the light-guide correction data. BuildEntryLine arranges a measured line into
 * an entry: per plane, the front half followed by the reversed back half. MakeDokotaiEntry divides
 * a near entry by its far entry with MakeRatioLine. SplitEntrySides then undoes that arrangement
 * into per-side lines, and SmoothSide filters them. WriteDokotaiBlock serialises a head plus
 * 16-bit words and counts the block in the file header, which WriteDokotaiFileHeader writes at
 * offset 0. CountDokotaiTableBlocks walks the same layout to decide whether bytes hold a complete
 * table.
 */
#include "LightGuideData.h"

#include "ScanSaving.h"

#include <string.h>

namespace {

// The order decides which list index holds which mode.
const DokotaiMode Modes[DokotaiModeCount] = {
    {"Gray", 1, 0, 0},
    {"Color", 3, 0, 0},
    {"GrayRedEmpha", 1, 0, 1},
};
const int Resolutions[DokotaiResolutionCount] = {300, 600};

// Written into every head; CountDokotaiTableBlocks rejects a head whose length differs.
const WORD HeadLength = (WORD)sizeof(DokotaiBlockHead);
const WORD BitsPerValue = 16;

void WriteAll(HANDLE hFile, const void* pData, DWORD nLength)
{
    DWORD done = 0;
    // A short write counts as failure, as does a failed call.
    if (!WriteFile(hFile, pData, nLength, &done, nullptr) || done != nLength)
        ThrowFileError(GetLastError());
}

// The planes of a line: its thirds in colour, else the line itself.
int SplitPlanes(const CSumBuf& line, BOOL bColour, CSumBuf planes[3])
{
    // Gray passes the line through as one plane; colour splits it into three thirds.
    if (!bColour) {
        planes[0] = line;
        return 1;
    }
    line.SplitThirds(planes[0], planes[1], planes[2]);
    return 3;
}

void Append(CSumBuf& line, const CSumBuf& tail)
{
    // Joined in a separate buffer, then assigned back.
    CSumBuf joined;
    joined.Concat(line, tail);
    line = joined;
}

} // namespace

const DokotaiMode& GetDokotaiMode(int nMode)
{
    // An out-of-range index falls back to entry 0 (Gray, and 300 dpi below).
    return Modes[nMode >= 0 && nMode < DokotaiModeCount ? nMode : 0];
}

int GetDokotaiResolution(int nIndex)
{
    return Resolutions[nIndex >= 0 && nIndex < DokotaiResolutionCount ? nIndex : 0];
}

// Colour example with width w: out = F0, B0 reversed, F1, B1 reversed, F2, B2 reversed, each w
// long, so 6w values. The input's line count is carried over.
CSumBuf BuildEntryLine(const CSumBuf& line, BOOL bColour, int nWidth)
{
    CSumBuf planes[3];
    const int nPlanes = SplitPlanes(line, bColour, planes);
    CSumBuf out;
    for (int p = 0; p < nPlanes; ++p) {
        CSumBuf front, back;
        planes[p].SplitHalves(front, back);
        if (nWidth > 0) {
            front.Resize(nWidth, CSumBuf::ResizeMean);
            back.Resize(nWidth, CSumBuf::ResizeMean);
        }
        back.Reverse();
        Append(out, front);
        Append(out, back);
    }
    out.m_nLines = line.m_nLines;
    return out;
}

BOOL HasSaturatedValue(const CSumBuf& line)
{
    for (int i = 0; i < line.GetSize(); ++i)
        if (line[i] >= DokotaiSaturation)
            return TRUE;
    return FALSE;
}

DokotaiBlockHead MakeEntryHead(WORD wImageType, int nPixels, int nResolution, BYTE byDropout, BYTE byEmphasis)
{
    DokotaiBlockHead head;
    memset(&head, 0, sizeof head);
    head.wHeadLength = HeadLength;
    head.wImageType = wImageType;
    head.wBits = BitsPerValue;
    // A negative width is stored as 0. The size fields and scale stay 0 until MakeDokotaiEntry
    // fills them.
    head.dwPixels = nPixels > 0 ? (DWORD)nPixels : 0;
    head.wResolution = (WORD)nResolution;
    head.wOne = 1;
    head.byDropout = byDropout;
    head.byEmphasis = byEmphasis;
    return head;
}

CSumBuf MakeRatioLine(const CSumBuf& nearLine, const CSumBuf& farLine)
{
    // Example: near 3000, far 3200 gives about 3840, under 4096 because the near white is darker.
    CSumBuf ratio(nearLine);
    ratio.Multiply(DokotaiScale);
    ratio.DivideBy(farLine);
    return ratio;
}

void SplitEntrySides(const CSumBuf& line, BOOL bColour, CSumBuf& front, CSumBuf& back)
{
    CSumBuf planes[3];
    const int nPlanes = SplitPlanes(line, bColour, planes);
    front.RemoveAll();
    back.RemoveAll();
    for (int p = 0; p < nPlanes; ++p) {
        CSumBuf f, b;
        planes[p].SplitHalves(f, b);
        // Reversing again restores the back's sensor order that BuildEntryLine reversed.
        b.Reverse();
        Append(front, f);
        Append(back, b);
    }
}

CSumBuf SmoothSide(CGaussianFilter& filter, const CSumBuf& side, BOOL bColour, int nResolution)
{
    CSumBuf out;
    if (!bColour) {
        SmoothLine(filter, out, side, nResolution);
        return out;
    }
    CSumBuf planes[3];
    side.SplitThirds(planes[0], planes[1], planes[2]);
    // Each colour third is smoothed separately, then the results are joined in order.
    for (const CSumBuf& plane : planes) {
        CSumBuf smoothed;
        SmoothLine(filter, smoothed, plane, nResolution);
        Append(out, smoothed);
    }
    return out;
}

void MakeDokotaiEntry(CGaussianFilter& filter, const CSumBuf& nearLine, const CSumBuf& farLine,
                      const DokotaiBlockHead& listHead, DokotaiEntryLines& out)
{
    DokotaiBlockHead& head = out.head;
    // The head comes from the near list's entry. dwLineBytes counts 2 bytes per pixel; dwDataBytes
    // is the smoothed front's value count × 2.
    head = listHead;
    const BOOL colour = head.wImageType == 3;
    SplitEntrySides(MakeRatioLine(nearLine, farLine), colour, out.front, out.back);
    out.frontSmoothed = SmoothSide(filter, out.front, colour, head.wResolution);
    out.backSmoothed = SmoothSide(filter, out.back, colour, head.wResolution);
    head.dwLineBytes = head.dwPixels * 2;
    head.dwDataBytes = (DWORD)out.frontSmoothed.GetSize() * 2;
    head.dwScale = DokotaiScale;
}

void AppendDokotaiBlock(CByteArray& out, const DokotaiBlockHead& head, const CSumBuf& values)
{
    const INT_PTR at = out.GetSize();
    const int n = values.GetSize();
    out.SetSize(at + (INT_PTR)sizeof head + 2 * (INT_PTR)n);
    BYTE* p = out.GetData() + at;
    memcpy(p, &head, sizeof head);
    p += sizeof head;
    for (int i = 0; i < n; ++i) {
        // Values of 65536 or more are stored as 65535. Each word goes low byte first whatever the
        // host order: 3840 (0x0F00) gives 0x00 then 0x0F.
        const UINT v = values[i];
        const WORD w = v > 0xFFFF ? (WORD)0xFFFF : (WORD)v;
        *p++ = (BYTE)w;
        *p++ = (BYTE)(w >> 8);
    }
}

void WriteDokotaiBlock(HANDLE hFile, DokotaiFileHeader& header, const DokotaiBlockHead& head, const CSumBuf& values)
{
    CByteArray bytes;
    AppendDokotaiBlock(bytes, head, values);
    WriteAll(hFile, bytes.GetData(), (DWORD)bytes.GetSize());
    // The block is counted only after its bytes were written in full.
    ++header.dwBlocks;
}

void WriteDokotaiFileHeader(HANDLE hFile, const DokotaiFileHeader& header)
{
    // Seeks to the start so the header can be rewritten after the blocks.
    if (SetFilePointer(hFile, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        ThrowFileError(GetLastError());
    WriteAll(hFile, &header, (DWORD)sizeof header);
}

DWORD CountDokotaiTableBlocks(const BYTE* pBytes, size_t nBytes)
{
    DokotaiFileHeader header;
    if (!pBytes || nBytes < sizeof header)
        return 0;
    // The header is copied out rather than read in place, so the byte buffer needs no alignment.
    memcpy(&header, pBytes, sizeof header);
    if (header.dwZero != 0 || header.dwBlocks == 0)
        return 0;
    size_t at = sizeof header;
    for (DWORD i = 0; i < header.dwBlocks; ++i) {
        DokotaiBlockHead head;
        // The loop keeps at ≤ nBytes, so this subtraction cannot wrap. Example: a header counting
        // 2 blocks over bytes holding one gives 0. Bytes after the last counted block are ignored.
        if (nBytes - at < sizeof head)
            return 0;
        memcpy(&head, pBytes + at, sizeof head);
        at += sizeof head;
        if (head.wHeadLength != sizeof head || head.dwDataBytes > nBytes - at)
            return 0;
        at += head.dwDataBytes;
    }
    return header.dwBlocks;
}
