// Speed and memory of the image road, each figure beside an anchor that
// does the same work, measured in turns in one process:
//   image_bench <folder> [rounds]   (a wine path of a folder for the files)
// prints the figures (medians with their spread), one line per goal with its
// ratio, and exits 1 when a goal does not hold (2 when it cannot measure).
// scripts/bench-image.sh runs it in a prefix with the emulated scanner.
#include "BenchFigures.h"
#include "CDB.h"
#include "CmdError.h"
#include "DevicePages.h"
#include "EmuControl.h"
#include "HandleOwner.h"
#include "Image.h"
#include "ImageWriters.h"
#include "LightGuideData.h"
#include "PixelConvert.h"
#include "ScanSaving.h"
#include "ScannerParvane.h"

#include <malloc.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <vector>

using bench::Figure;
using bench::Goal;
using bench::Seconds;

// ---- heap accounting: the program's own operator new counts live bytes,
// their peak and the largest single block (the device stand-in, a DLL of
// its own, is not counted).
namespace {

std::atomic<long long> g_live{0}, g_peak{0}, g_largest{0};
const size_t Header = 16;

void* CountedNew(size_t n)
{
    void* p = malloc(n + Header);
    if (!p)
        throw std::bad_alloc();
    *(size_t*)p = n;
    long long now = (g_live += (long long)n);
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    long long big = g_largest.load();
    while ((long long)n > big && !g_largest.compare_exchange_weak(big, (long long)n)) {
    }
    return (char*)p + Header;
}

void CountedDelete(void* p)
{
    if (!p)
        return;
    void* base = (char*)p - Header;
    g_live -= (long long)*(size_t*)base;
    free(base);
}

void ResetPeak()
{
    g_peak = g_live.load();
    g_largest = 0;
}

}  // namespace

void* operator new(size_t n)
{
    return CountedNew(n);
}
void* operator new[](size_t n)
{
    return CountedNew(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept
{
    try {
        return CountedNew(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept
{
    try {
        return CountedNew(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept
{
    CountedDelete(p);
}
void operator delete[](void* p) noexcept
{
    CountedDelete(p);
}
void operator delete(void* p, size_t) noexcept
{
    CountedDelete(p);
}
void operator delete[](void* p, size_t) noexcept
{
    CountedDelete(p);
}

namespace {

volatile BYTE g_sink;

// The same bytes as the tool's file, written by the platform's own calls.
void NativeWrite(const std::string& path, const std::vector<BYTE>& bytes)
{
    CHandle h(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.IsValid())
        return;
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD piece = (DWORD)std::min<size_t>(bytes.size() - done, 0x40000000);
        DWORD wrote = 0;
        if (!WriteFile(h, bytes.data() + done, piece, &wrote, nullptr) || wrote == 0)
            break;
        done += wrote;
    }
}

std::vector<BYTE> ReadWhole(const std::string& path)
{
    std::vector<BYTE> bytes;
    CHandle h(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!h.IsValid())
        return bytes;
    LARGE_INTEGER size;
    GetFileSizeEx(h, &size);
    bytes.resize((size_t)size.QuadPart);
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD piece = (DWORD)std::min<size_t>(bytes.size() - done, 0x40000000);
        DWORD got = 0;
        if (!ReadFile(h, bytes.data() + done, piece, &got, nullptr) || got == 0)
            break;
        done += got;
    }
    bytes.resize(done);
    return bytes;
}

// A writer of the tool against a native write of the file it wrote, in turns.
void WriterAgainstNative(const char* name, const char* goal, double limit, int rounds, const std::string& path,
                         const std::function<void()>& write)
{
    write();
    const std::vector<BYTE> bytes = ReadWhole(path);
    const std::string other = path + ".native";
    Figure tool = bench::Ms(name);
    Figure native = bench::Ms(std::string("  native write of the same ") + std::to_string(bytes.size()) + " bytes");
    for (int i = 0; i < rounds; ++i) {
        tool.samples.push_back(Seconds(write));
        native.samples.push_back(Seconds([&] { NativeWrite(other, bytes); }));
    }
    DeleteFileA(path.c_str());
    DeleteFileA(other.c_str());
    tool.Print();
    native.Print();
    Goal(goal, tool, native, limit);
}

class Device {
public:
    bool Open()
    {
        if (!emu.Load()) {
            printf("no emulated sti.dll in the system folder\n");
            return false;
        }
        emu.Reset();
        emu.SetRestartTime(0);
        scanner.reset(new CScannerParvane);
        if (!scanner->Probe({CString("STI\\TARVO TX-K480II")}) || scanner->m_nUseIF != CScanner::UseSti) {
            printf("the scanner object found no still-image scanner\n");
            return false;
        }
        return true;
    }
    void Close()
    {
        if (scanner)
            scanner->UnloadDevice();
        scanner.reset();
    }

    // An A4 page at 600 dpi, colour, both sides, 8 bits.
    void A4ColourDuplex()
    {
        tagSETTING& s = scanner->m_Setting;
        s.wXResolution = s.wYResolution = 600;
        s.nLeft = s.nTop = 0;
        s.wBitsPerSample = 8;
        s.wImageType = 3;
        s.bDuplex = 1;
        s.bySensorMode = 16;
        s.nScanCode = 0;
        s.bShortPage = 0;
        s.bCallerStarted = 0;
        scanner->SetPixelsPerLine(4960);
        s.nLines = 7016;
    }

    // What the reader thread sends for a page, alone: the scan commands,
    // every image READ into one reused block, the page information. Each
    // block's bytes land at their place in a page of fresh memory, as the
    // threaded scan's do: the caller gets its page in memory it did not
    // have, and first touching those pages is a cost of either road.
    INT_PTR ReadsAlone(CByteArray& block, CImage& page)
    {
        const tagSETTING& s = scanner->m_Setting;
        const int samples = s.wImageType > 0 ? s.wImageType : 1;
        const int bytesPerLine = BytesPerLine(s.nPixelsPerLine, s.wBitsPerSample, s.wImageType, s.bDuplex);
        if (!page.Create((s.bDuplex ? 2 : 1) * s.nPixelsPerLine, bytesPerLine / samples, s.nLines, s.wBitsPerSample,
                         samples, IMAGE_LAYOUT_PLANES))
            return -1;
        scanner->CmdDefineScanMode();
        scanner->CmdSetWindow(0);
        scanner->CmdSetWindow(1);
        scanner->StartScan();
        INT_PTR bytes = 0;
        scanner->m_bEndOfData = 0;
        while (!scanner->m_bEndOfData) {
            block.SetSize(CScanner::ImageBlockSize);
            scanner->CmdReadImage(block);
            const INT_PTR n = std::min<INT_PTR>(block.GetSize(), (INT_PTR)page.nDataSize - bytes);
            if (n > 0)
                memcpy(page.pBits + bytes, block.GetData(), (size_t)n);
            bytes += block.GetSize();
        }
        scanner->m_bEndOfData = 0;
        try {
            CCDB_Read cdb;
            cdb.SetByte(TxCdb::Read10DataType, 0x80);
            cdb.SetUInt24(TxCdb::Read10Length, 16);
            BYTE info[16] = {};
            scanner->ReadRawDispatch(cdb, info, 16);
        } catch (CCmdError* e) {
            delete e;
        }
        return bytes;
    }

    CEmuControl emu;
    std::unique_ptr<CScannerParvane> scanner;
};

// The real threaded scan of an A4 600 dpi colour duplex page (reader,
// assembler, page collection over the still-image stand-in) against the
// same device READs sent alone into a reused block, each copied to its
// place in a fresh page (the memory the threaded scan's caller gets).
bool ThreadedScan(Device& d, int rounds)
{
    Figure threaded = bench::Ms("threaded scan, A4 600 dpi colour duplex page");
    Figure alone = bench::Ms("  the same device READs alone, one reused block, landed in a fresh page");
    CByteArray block;
    block.SetSize(CScanner::ImageBlockSize);
    INT_PTR pageBytes = 0, readBytes = 0;
    for (int i = 0; i < rounds; ++i) {
        d.emu.SetFeederSheets(2);
        d.A4ColourDuplex();
        CImage page;
        threaded.samples.push_back(Seconds([&] { d.scanner->ReadPageThreaded({}, page); }));
        pageBytes = page.nDataSize;
        g_sink = page.pBits ? page.pBits[page.nDataSize / 2] : 0;
        page.Free();
        d.A4ColourDuplex();
        CImage landed;
        alone.samples.push_back(Seconds([&] { readBytes = d.ReadsAlone(block, landed); }));
        g_sink = landed.pBits ? landed.pBits[landed.nDataSize / 2] : 0;
        landed.Free();
    }
    if (pageBytes != readBytes || pageBytes != (INT_PTR)d.scanner->m_Setting.nBytesPerLine * 7016) {
        printf("threaded scan: %ld bytes in the page, %ld read alone\n", (long)pageBytes, (long)readBytes);
        return false;
    }
    threaded.Print();
    alone.Print();
    Goal("threaded scan of an A4 600 dpi colour duplex page <= 1.5x its READs alone", threaded, alone, 1.5);
    return true;
}

// The raw capture of a full-length 600 dpi colour duplex page: its peak of
// heap memory above what was live before, and its largest block, against
// the packed page the device delivers.
bool RawCapture(Device& d, const std::string& folder)
{
    tagSETTING& s = d.scanner->m_Setting;
    // A sheet as long as the path: the page runs the whole length.
    EmuSheet sheet = {EMU_SHEET_PATTERN, 16800};
    d.emu.SetSheets(&sheet, 1);
    s.wXResolution = s.wYResolution = 600;
    s.nLeft = s.nTop = 0;
    s.wImageType = 3;
    s.bDuplex = 1;
    s.bySensorMode = 16;
    const std::string tif = folder + "\\rawcapture.tif";
    char old[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, old);
    SetCurrentDirectoryA(folder.c_str());
    ResetPeak();
    const long long before = g_live.load();
    double t = Seconds([&] { d.scanner->SaveRawScanImages(tif.c_str()); });
    const long long peak = g_peak.load() - before, largest = g_largest.load();
    SetCurrentDirectoryA(old);
    const long long packed = (long long)s.nBytesPerLine * s.nLines;
    WIN32_FILE_ATTRIBUTE_DATA a = {};
    const bool wrote = GetFileAttributesExA(tif.c_str(), GetFileExInfoStandard, &a) && a.nFileSizeLow + a.nFileSizeHigh;
    DeleteFileA(tif.c_str());
    DeleteFileA((folder + "\\shading.bmp").c_str());
    if (!wrote || packed <= 0) {
        printf("raw capture: no file written\n");
        return false;
    }
    printf("  %-64s %10.1f MiB  (%d lines, %.0f ms)\n", "raw capture, full-length 600 dpi colour duplex: packed page",
           packed / 1048576.0, s.nLines, t * 1e3);
    printf("  %-64s %10.1f MiB\n", "  peak of heap memory above the start", peak / 1048576.0);
    printf("  %-64s %10.1f MiB\n", "  largest block", largest / 1048576.0);
    const double r = (double)peak / (double)packed, b = (double)largest / (double)packed;
    bench::GoalRatio("raw capture: peak memory <= 1.25x the packed page", r, r, r, 1.25);
    bench::GoalRatio("raw capture: no block larger than the packed page", b, b, b, 1.0);
    return true;
}

// 64 lines at 600 dpi colour duplex, full A4 width: unpack and average,
// against a memcpy of the packed bytes into a warm buffer.
void UnpackAndAverage(int rounds)
{
    tagSETTING s = {};
    s.wXResolution = s.wYResolution = 600;
    s.wBitsPerSample = 12;
    s.wImageType = 3;
    s.bDuplex = 1;
    s.bySensorMode = 16;
    s.nPixelsPerLine = 5100;
    s.nBytesPerLine = BytesPerLine(5100, 12, 3, TRUE);
    const int lines = 64;
    std::vector<BYTE> packed((size_t)s.nBytesPerLine * lines), copy(packed.size());
    for (size_t i = 0; i < packed.size(); ++i)
        packed[i] = (BYTE)(i * 13);
    CSumBuf sum;
    Figure unpack = bench::Ms("unpack+average 64 lines, 600 dpi colour duplex");
    Figure memcopy = bench::Ms("  memcpy of the packed bytes");
    bench::InTurns(unpack, memcopy, rounds, 3, 1, [&] { AveragePackedLines(sum, packed.data(), lines, s); },
                   [&] {
                       memcpy(copy.data(), packed.data(), packed.size());
                       g_sink = copy[copy.size() / 2];
                   });
    unpack.Print();
    memcopy.Print();
    Goal("unpack+average of 64 lines <= 15x a memcpy of them", unpack, memcopy, 15);
}

void Writers(const std::string& folder, int rounds)
{
    // 100 MB of 16-bit RGB samples: 4096 × 4096 × 6 bytes.
    {
        const int w = 4096, h = 4096;
        std::vector<WORD> samples((size_t)w * h * 3);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = (WORD)((i * 5) & 0xFFF);
        const std::string tif = folder + "\\bench48.tif";
        WriterAgainstNative("WriteTiffFile type 48, 100 MB", "WriteTiffFile type 48 <= 1.5x a native write", 1.5,
                            rounds, tif, [&] { WriteTiffFile(tif.c_str(), samples.data(), w, h, w * 6, 300, 48); });
    }
    // 100 MB of 24-bit pixels: 5792 × 5792 × 3 bytes.
    {
        const int w = 5792, h = 5792;
        std::vector<BYTE> bgr((size_t)w * h * 3);
        for (size_t i = 0; i < bgr.size(); ++i)
            bgr[i] = (BYTE)(i * 3);
        const std::string bmp = folder + "\\bench24.bmp";
        WriterAgainstNative("SaveBitmapFile type 24, 100 MB", "SaveBitmapFile type 24 <= 1.5x a native write", 1.5,
                            rounds, bmp, [&] { SaveBitmapFile(bmp.c_str(), bgr.data(), w, h, 300, 24, w * 3); });
    }
}

// A full-length 600 dpi colour duplex page of the test scan: its save (the
// sides split, the planes interleaved, the BMP written), and the raw
// capture's 16-bit TIFF of such a page, each against a native write of the
// file it wrote.
void TestScanPage(const std::string& folder, int rounds)
{
    const int P = 5104, L = 8400;
    {
        tagSETTING s = {};
        s.wXResolution = s.wYResolution = 600;
        s.wBitsPerSample = 8;
        s.wImageType = 3;
        s.bDuplex = 1;
        s.nPixelsPerLine = P;
        s.nBytesPerLine = BytesPerLine(P, 8, 3, TRUE);
        s.nLines = L;
        std::vector<BYTE> page((size_t)s.nBytesPerLine * L);
        for (size_t i = 0; i < page.size(); ++i)
            page[i] = (BYTE)(i * 5 + i / 7919);
        const std::string bmp = folder + "\\scanpage.bmp";
        WriterAgainstNative("test-scan save, 600 dpi colour duplex page",
                            "test-scan save of a 600 dpi colour duplex page <= 1.5x a native write", 1.5, rounds,
                            bmp, [&] { SaveDuplexColor(bmp.c_str(), page.data(), (INT_PTR)page.size(), s); });
    }
    {
        std::vector<WORD> pixels((size_t)2 * P * L * 3);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = (WORD)((i * 11) & 0xFFF);
        const std::string tif = folder + "\\rawpage.tif";
        WriterAgainstNative("raw capture TIFF, 600 dpi colour duplex page",
                            "raw capture's TIFF of a 600 dpi colour duplex page <= 1.5x a native write", 1.5, rounds,
                            tif, [&] { WriteTiffFile(tif.c_str(), pixels.data(), 2 * P, L, 2 * P * 6, 600, 48); });
    }
}

// The light-guide output stage of a whole run: ratio, sides and smoothing
// of the six entries at 300 dpi and the six at 600 dpi (full A4 width),
// with one filter as the routine keeps it. Its time alone.
void LightGuideOutput(int rounds)
{
    Figure f = bench::Ms("light-guide output stage, 12 entries");
    for (int i = 0; i < rounds; ++i)
        f.samples.push_back(Seconds([] {
            CGaussianFilter filter;
            for (int dpi : {300, 600}) {
                const int w = dpi * 2480 / 300;
                for (int m = 0; m < DokotaiModeCount; ++m) {
                    const DokotaiMode& mode = GetDokotaiMode(m);
                    const int n = 2 * w * (mode.wImageType == 3 ? 3 : 1);
                    CSumBuf nearLine(n), farLine(n);
                    for (int k = 0; k < n; ++k) {
                        nearLine[k] = 2600 + (UINT)(k % 97);
                        farLine[k] = 1500 + (UINT)(k % 89);
                    }
                    DokotaiEntryLines entry;
                    MakeDokotaiEntry(filter, nearLine, farLine, MakeEntryHead(mode.wImageType, w, dpi, 0, 0), entry);
                    g_sink = (BYTE)entry.backSmoothed[0];
                }
            }
        }));
    f.Print();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: image_bench <folder> [rounds]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int rounds = argc > 2 ? std::max(3, atoi(argv[2])) : 5;
    CMemoryBlock::SetRetryDelay(0);
    printf("image figures: median (lowest-highest) of %d runs, pairs in turns in one process\n", rounds);
    Device d;
    if (!d.Open())
        return 2;
    bool ok = true;
    try {
        // First, while little else has been live: the memory figures.
        ok = RawCapture(d, folder) && ThreadedScan(d, rounds);
    } catch (CCmdError* e) {
        printf("device error: %s\n", (const char*)e->GetErrorMessage());
        delete e;
        ok = false;
    }
    d.Close();
    if (!ok)
        return 2;
    UnpackAndAverage(rounds);
    Writers(folder, rounds);
    TestScanPage(folder, rounds);
    LightGuideOutput(rounds);
    return bench::FailedGoals() ? 1 : 0;
}
