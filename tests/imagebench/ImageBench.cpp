// Speed of the image road, each figure beside a copy of the same bytes:
//   image_bench <folder>   (a wine path of a folder the host can read)
// prints "name value" lines in milliseconds for scripts/bench-image.sh,
// which adds the host's tiffcp and prints the ratios.
#include "BenchClock.h"
#include "EmuControl.h"
#include "Image.h"
#include "ImageWriters.h"
#include "LightGuideData.h"
#include "PixelConvert.h"
#include "ScanSaving.h"
#include "ScannerParvane.h"

#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Milliseconds.
double Now()
{
    return BenchSeconds() * 1000.0;
}

// Best of a few runs, in milliseconds.
double Best(int runs, const std::function<void()>& fn)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        double t0 = Now();
        fn();
        double t = Now() - t0;
        if (t < best)
            best = t;
    }
    return best;
}

void Report(const char* name, double ms)
{
    printf("%s %.3f\n", name, ms);
    fflush(stdout);
}

volatile BYTE g_sink;

double CopyOf(const std::vector<BYTE>& bytes)
{
    std::vector<BYTE> copy(bytes.size());
    double ms = Best(5, [&] {
        memcpy(copy.data(), bytes.data(), bytes.size());
        g_sink = copy[copy.size() / 2];
    });
    return ms;
}

// 300 dpi A4 grey, 8 bits: the reader's blocks made beforehand; the reader
// thread posts them as it would after each READ, and the assembler, the
// page collection and the join do their work.
void ThreadedRoad()
{
    const int pixels = 2480, lines = 3508;
    CScannerParvane scanner;
    tagSETTING& s = scanner.m_Setting;
    s.wXResolution = s.wYResolution = 300;
    s.wBitsPerSample = 8;
    s.wImageType = 1;
    s.bDuplex = 0;
    scanner.SetPixelsPerLine(pixels);
    s.nLines = lines;
    const INT_PTR pageBytes = (INT_PTR)s.nBytesPerLine * lines;
    std::vector<BYTE> page((size_t)pageBytes);
    for (INT_PTR i = 0; i < pageBytes; ++i)
        page[(size_t)i] = (BYTE)(i * 7 + i / 4096);
    double ms = 1e300;
    for (int run = 0; run < 5; ++run) {
        std::vector<CMsgBuffer*> made;
        for (INT_PTR at = 0; at < pageBytes; at += CScanner::ImageBlockSize) {
            INT_PTR n = pageBytes - at < (INT_PTR)CScanner::ImageBlockSize ? pageBytes - at : (INT_PTR)CScanner::ImageBlockSize;
            CMsgBuffer* b = new CMsgBuffer;
            b->SetData(page.data() + at, n);
            made.push_back(b);
        }
        double t0 = Now();
        std::thread assembler([&] { scanner.AssembleImageThread(); });
        std::thread reader([&] {
            scanner.m_RawQueue.Post(new CMessageLong(SETITEM_BYTESPERLINE, s.nBytesPerLine));
            for (CMsgBuffer* b : made)
                scanner.m_RawQueue.Post(b);
            scanner.m_RawQueue.Post(new CMessagePageEnd);
            scanner.m_RawQueue.Post(new CMessageEnd);
        });
        CSetting copy(scanner);
        CMessageImage* result = scanner.CollectPageImage(copy);
        reader.join();
        assembler.join();
        double t = Now() - t0;
        if (!result || result->nDataSize != pageBytes || memcmp(result->pBits, page.data(), (size_t)pageBytes) != 0) {
            fprintf(stderr, "threaded road: the page differs\n");
            exit(1);
        }
        delete result;
        scanner.StopImageThreads();
        if (t < ms)
            ms = t;
    }
    Report("threaded_ms", ms);
    Report("threaded_copy_ms", CopyOf(page));
}

// 64 lines at 600 dpi colour duplex, full A4 width: unpack and average.
void UnpackAndAverage()
{
    CScannerParvane scanner;
    tagSETTING& s = scanner.m_Setting;
    s.wXResolution = s.wYResolution = 600;
    s.wBitsPerSample = 12;
    s.wImageType = 3;
    s.bDuplex = 1;
    s.bySensorMode = 16;
    scanner.SetPixelsPerLine(5100);
    const int lines = 64;
    std::vector<BYTE> packed((size_t)s.nBytesPerLine * lines);
    for (size_t i = 0; i < packed.size(); ++i)
        packed[i] = (BYTE)(i * 13);
    CSumBuf sum;
    Report("unpack_ms", Best(5, [&] { AveragePackedLines(sum, packed.data(), lines, s); }));
    Report("unpack_copy_ms", CopyOf(packed));
}

void Writers(const std::string& folder)
{
    // 100 MB of 16-bit RGB samples: 4096 × 4096 × 6 bytes.
    const int w = 4096, h = 4096;
    std::vector<WORD> samples((size_t)w * h * 3);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (WORD)((i * 5) & 0xFFF);
    const std::string tif48 = folder + "\\bench48.tif";
    Report("tiff48_ms", Best(3, [&] { WriteTiffFile(tif48.c_str(), samples.data(), w, h, w * 6, 300, 48); }));
    // 100 MB of 24-bit pixels: 5792 × 5792 × 3 bytes, and a TIFF of the
    // same pixels for the host's copy.
    const int bw = 5792, bh = 5792;
    std::vector<BYTE> bgr((size_t)bw * bh * 3);
    for (size_t i = 0; i < bgr.size(); ++i)
        bgr[i] = (BYTE)(i * 3);
    const std::string bmp = folder + "\\bench24.bmp";
    Report("bmp24_ms", Best(3, [&] { SaveBitmapFile(bmp.c_str(), bgr.data(), bw, bh, 300, 24, bw * 3); }));
    std::vector<WORD> wide(bgr.size());
    for (size_t i = 0; i < bgr.size(); ++i)
        wide[i] = (WORD)(bgr[i] << 4);
    WriteTiffFile((folder + "\\bench24.tif").c_str(), wide.data(), bw, bh, bw * 6, 300, 24);
}

// A full-length 600 dpi colour duplex page of the test scan: its save
// (the sides split, the planes interleaved, the BMP written) and the raw
// capture's 16-bit TIFF of the same page, each with a TIFF of the same
// pixels for the host's copy.
void TestScanPage(const std::string& folder)
{
    const int P = 5104, L = 8400;
    tagSETTING s = {};
    s.wXResolution = s.wYResolution = 600;
    s.wBitsPerSample = 8;
    s.wImageType = 3;
    s.bDuplex = 1;
    s.nPixelsPerLine = P;
    s.nBytesPerLine = BytesPerLine(P, 8, 3, TRUE);
    s.nLines = L;
    {
        std::vector<BYTE> page((size_t)s.nBytesPerLine * L);
        for (size_t i = 0; i < page.size(); ++i)
            page[i] = (BYTE)(i * 5 + i / 7919);
        const std::string bmp = folder + "\\scanpage.bmp";
        Report("scansave_ms", Best(3, [&] { SaveDuplexColor(bmp.c_str(), page.data(), (INT_PTR)page.size(), s); }));
        std::vector<WORD> wide(page.size());
        for (size_t i = 0; i < page.size(); ++i)
            wide[i] = (WORD)(page[i] << 4);
        WriteTiffFile((folder + "\\scanpage.tif").c_str(), wide.data(), 2 * P, L, 2 * P * 6, 600, 24);
        DeleteFileA(bmp.c_str());
    }
    {
        std::vector<WORD> pixels((size_t)2 * P * L * 3);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = (WORD)((i * 11) & 0xFFF);
        const std::string tif = folder + "\\rawpage.tif";
        Report("rawtiff_ms", Best(3, [&] { WriteTiffFile(tif.c_str(), pixels.data(), 2 * P, L, 2 * P * 6, 600, 48); }));
    }
}

// The light-guide output stage of a whole run: ratio, sides and smoothing
// of the six entries at 300 dpi and the six at 600 dpi (full A4 width),
// with one filter as the routine keeps it.
void LightGuideOutput()
{
    Report("lightguide_ms", Best(2, [] {
        CGaussianFilter filter;
        for (int dpi : {300, 600}) {
            const int w = dpi * 2480 / 300;
            for (int m = 0; m < DokotaiModeCount; ++m) {
                const DokotaiMode& mode = GetDokotaiMode(m);
                const int n = 2 * w * (mode.wImageType == 3 ? 3 : 1);
                CSumBuf nearLine(n), farLine(n);
                for (int i = 0; i < n; ++i) {
                    nearLine[i] = 2600 + (UINT)(i % 97);
                    farLine[i] = 1500 + (UINT)(i % 89);
                }
                DokotaiEntryLines entry;
                MakeDokotaiEntry(filter, nearLine, farLine, MakeEntryHead(mode.wImageType, w, dpi, 0, 0), entry);
                g_sink = (BYTE)entry.backSmoothed[0];
            }
        }
    }));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: image_bench <folder>\n");
        return 2;
    }
    CMemoryBlock::SetRetryDelay(0);
    ThreadedRoad();
    UnpackAndAverage();
    Writers(argv[1]);
    TestScanPage(argv[1]);
    LightGuideOutput();
    return 0;
}
