// Speed and memory of the image road, each figure beside an anchor, taken
// in pairs in turns in one process:
//   image_bench <folder> [pairs]    the speed figures (a wine path of a
//                                   folder for the files)
//   image_bench <folder> memory     the raw capture's memory, in a process
//                                   of its own (the system's peaks count
//                                   from the start of the process)
// prints the figures (medians with their spread), one line per goal with
// the median of the pairs' ratios, and exits 1 when a goal does not hold
// (2 when it cannot measure). scripts/bench-image.sh runs it in a prefix
// with the emulated scanner.
#include "BenchFigures.h"
#include "CDB.h"
#include "CmdError.h"
#include "DevicePages.h"
#include "EmuControl.h"
#include "HandleOwner.h"
#include "Image.h"
#include "ImageWriters.h"
#include "LightGuideData.h"
#include "PageSetting.h"
#include "PixelConvert.h"
#include "RawScanImages.h"
#include "ScanSaving.h"
#include "ScannerParvane.h"

#include <psapi.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

using bench::Figure;
using bench::Goal;
using bench::Seconds;

namespace {

volatile BYTE g_sink;

// The same bytes as the tool's file, written by the platform's own calls;
// false when it could not. The file is opened as the writers open theirs
// (write access, shared for reading, created or truncated), and in the
// pairs it is the file of the pair before, of the same size, as the
// writer's is: both truncate an existing file of that size, whose pages
// the system must give back, before a byte is written.
bool NativeWrite(const std::string& path, const std::vector<BYTE>& bytes)
{
    CHandle h(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                          nullptr));
    if (!h.IsValid())
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD piece = (DWORD)std::min<size_t>(bytes.size() - done, 0x40000000);
        DWORD wrote = 0;
        if (!WriteFile(h, bytes.data() + done, piece, &wrote, nullptr) || wrote == 0)
            break;
        done += wrote;
    }
    return h.Close() && done == bytes.size();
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

// Sends a file just written to the disk, outside every clock: a write of
// hundreds of MiB leaves that much for the system to write back, and the
// next sample, of either side, would be held up by it at random.
void WrittenBack(const std::string& path)
{
    CHandle h(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                          nullptr));
    if (h.IsValid())
        FlushFileBuffers(h);
}

// A writer of the tool against a native write of the file it wrote, in
// pairs. The writer answers whether it succeeded; a failed write of either
// side, or a file of another size than the layout gives, fails the goal.
// A goal of null prints the median of the pairs' ratios as a figure.
void WriterAgainstNative(const char* name, const char* goal, double limit, int pairs, const std::string& path,
                         size_t expectedBytes, const std::function<bool()>& write)
{
    const bool first = write();
    const std::vector<BYTE> bytes = ReadWhole(path);
    const std::string other = path + ".native";
    Figure tool = bench::Ms(name);
    Figure native = bench::Ms(std::string("  native write of the same ") + std::to_string(bytes.size()) + " bytes");
    char why[160] = "";
    if (!first)
        snprintf(why, sizeof why, "the writer failed (error %lu)", (unsigned long)GetLastError());
    else if (bytes.size() != expectedBytes)
        snprintf(why, sizeof why, "the writer wrote %zu bytes, not %zu", bytes.size(), expectedBytes);
    bool ok = !*why;
    // The native side's file is there before the pairs, as the writer's
    // is: every write of either side is over one of its own size.
    if (ok && !NativeWrite(other, bytes)) {
        snprintf(why, sizeof why, "the native write failed (error %lu)", (unsigned long)GetLastError());
        ok = false;
    }
    WrittenBack(path);
    WrittenBack(other);
    if (ok) {
        bench::InPairs(
            tool, native, pairs,
            [&] {
                bool wrote = false;
                const double t = Seconds([&] { wrote = write(); });
                WrittenBack(path);
                if (!wrote && ok) {
                    snprintf(why, sizeof why, "the writer failed (error %lu)", (unsigned long)GetLastError());
                    ok = false;
                }
                return t;
            },
            [&] {
                bool wrote = false;
                const double t = Seconds([&] { wrote = NativeWrite(other, bytes); });
                WrittenBack(other);
                if (!wrote && ok) {
                    snprintf(why, sizeof why, "the native write failed (error %lu)", (unsigned long)GetLastError());
                    ok = false;
                }
                return t;
            });
    }
    DeleteFileA(path.c_str());
    DeleteFileA(other.c_str());
    tool.Print();
    native.Print();
    if (!goal) {
        if (ok)
            printf("  %-64s %9.2fx  (not a goal)\n", "  against the native write, median of the pairs",
                   bench::MedianOf(bench::PairRatios(tool, native)));
        else
            printf("  %-64s %s\n", name, why);
    } else if (ok) {
        Goal(goal, tool, native, limit);
    } else {
        bench::GoalNotMeasured(goal, why);
    }
}

// A writer of the product that throws its CCmdError on failure, as a
// writer that answers whether it succeeded.
bool Succeeds(const std::function<void()>& write)
{
    try {
        write();
        return true;
    } catch (CCmdError* e) {
        printf("  writer error: %s\n", (const char*)e->GetErrorMessage());
        delete e;
        return false;
    }
}

size_t BmpFileBytes(int width, int height, int bits, int dpi)
{
    const DWORD image = BmpRowBytes(width, bits) * (DWORD)height;
    return BmpHeaders(width, height, bits, image, BmpPixelsPerMetre(dpi), FALSE, FALSE).size() + image;
}

size_t TiffFileBytes(int width, int height, int type)
{
    return TIFF_HEADER_SIZE + (size_t)TiffLineBytes(width, type) * (size_t)height;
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

    // The scan commands of a page, sent before the READs' clock.
    void StartPage()
    {
        scanner->CmdDefineScanMode();
        scanner->CmdSetWindow(0);
        scanner->CmdSetWindow(1);
        scanner->StartScan();
        scanner->m_bEndOfData = 0;
    }

    // Every image READ of the page into one reused block, and nothing else:
    // the floor the device sets. The bytes read.
    INT_PTR ReadsAlone(CByteArray& block)
    {
        INT_PTR bytes = 0;
        while (!scanner->m_bEndOfData) {
            block.SetSize(CScanner::ImageBlockSize);
            scanner->CmdReadImage(block);
            bytes += block.GetSize();
        }
        return bytes;
    }

    // The page information the reader asks for after the last READ, after
    // the clock.
    void EndPage()
    {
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
    }

    CEmuControl emu;
    std::unique_ptr<CScannerParvane> scanner;
};

// A page's bytes landed in fresh memory, as the threaded scan's page is,
// on a thread of its own.
DWORD WINAPI LandPage(LPVOID p)
{
    const SIZE_T bytes = *static_cast<const SIZE_T*>(p);
    CMemoryBlock page;
    if (page.SetSize(bytes)) {
        for (SIZE_T at = 0; at < bytes; at += CScanner::ImageBlockSize)
            memset(page.GetData() + at, 0x5A, (size_t)std::min<SIZE_T>(bytes - at, CScanner::ImageBlockSize));
        g_sink = page.GetData()[bytes / 2];
    }
    return 0;
}

// The real threaded scan of an A4 600 dpi colour duplex page (reader,
// assembler, page collection over the still-image stand-in) against the
// same device READs while a second thread lands a page of the same size in
// fresh memory: what any design that delivers the page must do at least.
// On a machine with a core to spare the landing hides behind the READs; on
// a loaded one it adds to them (on two cores beside two CPU hogs: 3.2 s of
// READs alone, 7.7 s with the page landed), and no design that delivers
// the page keeps the READs' time there: the anchor carries the landing
// too. The READs alone into one reused block, the device's own floor, are
// printed beside them, not a goal.
bool ThreadedScan(Device& d, int pairs)
{
    Figure threaded = bench::Ms("threaded scan, A4 600 dpi colour duplex page");
    Figure landed = bench::Ms("  the same device READs, a page landed in fresh memory beside them");
    Figure alone = bench::Ms("  the same device READs alone, into one reused block");
    CByteArray block;
    block.SetSize(CScanner::ImageBlockSize);
    INT_PTR pageBytes = 0, readBytes = 0;
    auto reads = [&](bool land) {
        d.emu.SetFeederSheets(2);
        d.A4ColourDuplex();
        d.StartPage();
        SIZE_T bytes = (SIZE_T)d.scanner->m_Setting.nBytesPerLine * (SIZE_T)d.scanner->m_Setting.nLines;
        const double t = Seconds([&] {
            CHandle lander(land ? CreateThread(NULL, 0, LandPage, &bytes, 0, NULL) : NULL);
            readBytes = d.ReadsAlone(block);
            if (lander.IsValid())
                WaitForSingleObject(lander, INFINITE);
        });
        d.EndPage();
        g_sink = block.GetSize() ? block[0] : 0;
        return t;
    };
    bench::InPairs(
        threaded, landed, pairs,
        [&] {
            d.emu.SetFeederSheets(2);
            d.A4ColourDuplex();
            CImage page;
            const double t = Seconds([&] { d.scanner->ReadPageThreaded({}, page); });
            pageBytes = page.nDataSize;
            g_sink = page.pBits ? page.pBits[page.nDataSize / 2] : 0;
            page.Free();
            return t;
        },
        [&] {
            const double t = reads(true);
            alone.samples.push_back(reads(false));
            return t;
        });
    if (pageBytes != readBytes || pageBytes != (INT_PTR)d.scanner->m_Setting.nBytesPerLine * 7016) {
        printf("threaded scan: %ld bytes in the page, %ld read alone\n", (long)pageBytes, (long)readBytes);
        return false;
    }
    threaded.Print();
    landed.Print();
    alone.Print();
    printf("  %-64s %9.2fx  (not a goal)\n", "  the threaded scan against the READs alone",
           bench::MedianOf(bench::PairRatios(threaded, alone)));
    Goal("threaded scan of an A4 600 dpi colour duplex page <= 1.5x its READs, the page landed", threaded, landed,
         1.5);
    return true;
}

// What the system says this process holds: its working set, the peak of
// it, and its commit charge (wine counts the anonymous memory the process
// has touched; its private bytes stay 0).
struct Held {
    SIZE_T workingSet, peakWorkingSet, commit, peakCommit;
};

Held HeldNow()
{
    PROCESS_MEMORY_COUNTERS c = {};
    c.cb = sizeof c;
    GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
    return {c.WorkingSetSize, c.PeakWorkingSetSize, c.PagefileUsage, c.PeakPagefileUsage};
}

// The highest commit seen while it runs: the system keeps a peak of the
// working set, but wine's peak of the commit is only the commit of the
// moment, so a thread of its own looks every millisecond.
class CommitWatch {
public:
    CommitWatch() : m_stop(CreateEventW(NULL, TRUE, FALSE, NULL))
    {
        m_highest = HeldNow().commit;
        m_thread.Reset(CreateThread(NULL, 0, Watch, this, 0, NULL));
    }
    ~CommitWatch() { Stop(); }
    SIZE_T Stop()
    {
        if (m_thread.IsValid()) {
            SetEvent(m_stop);
            WaitForSingleObject(m_thread, INFINITE);
            m_thread.Close();
        }
        return m_highest;
    }

private:
    static DWORD WINAPI Watch(LPVOID p)
    {
        CommitWatch* w = static_cast<CommitWatch*>(p);
        do {
            w->m_highest = std::max(w->m_highest, HeldNow().commit);
        } while (WaitForSingleObject(w->m_stop, 1) == WAIT_TIMEOUT);
        return 0;
    }
    CHandle m_stop;
    CHandle m_thread;
    SIZE_T m_highest = 0;
};

// The raw capture of a full-length 600 dpi colour duplex page, in a process
// that did nothing else: the peak of its working set and of its commit
// above what the process held before it, against the packed page the
// device delivers. Everything counts: the heap, VirtualAlloc'd image
// blocks, the emulated device in this process.
int RawCaptureMemory(const std::string& folder)
{
    Device d;
    if (!d.Open())
        return 2;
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
    const Held before = HeldNow();
    CommitWatch watch;
    bool captured = false;
    const double t = Seconds([&] { captured = Succeeds([&] { d.scanner->SaveRawScanImages(tif.c_str()); }); });
    const SIZE_T highestCommit = watch.Stop();
    const Held after = HeldNow();
    SetCurrentDirectoryA(old);
    const int lines = s.nLines;
    const long long packed = (long long)s.nBytesPerLine * lines;
    const size_t expected = TiffFileBytes(2 * s.nPixelsPerLine, lines, 48);
    WIN32_FILE_ATTRIBUTE_DATA a = {};
    const bool wrote = GetFileAttributesExA(tif.c_str(), GetFileExInfoStandard, &a) &&
                       ((ULONGLONG)a.nFileSizeHigh << 32 | a.nFileSizeLow) == expected;
    DeleteFileA(tif.c_str());
    DeleteFileA((folder + "\\shading.bmp").c_str());
    d.Close();
    const char* wsGoal = "raw capture: peak working set <= 1.25x the packed page";
    const char* commitGoal = "raw capture: peak commit <= 1.25x the packed page";
    if (!captured || !wrote || packed <= 0) {
        printf("raw capture: %s\n", captured ? "the TIFF is missing or of another size" : "failed");
        bench::GoalNotMeasured(wsGoal, "the capture failed");
        bench::GoalNotMeasured(commitGoal, "the capture failed");
        return 1;
    }
    // Peaks the process reached before the capture count as the capture's:
    // a figure may come out high, never low.
    const double peakWs = (double)after.peakWorkingSet - (double)before.workingSet;
    const double peakCommit = (double)std::max(highestCommit, after.peakCommit) - (double)before.commit;
    printf("raw capture memory, from the system (GetProcessMemoryInfo), in a process of its own\n");
    printf("  %-64s %10.1f MiB  (%d lines, %.0f ms)\n", "raw capture, full-length 600 dpi colour duplex: packed page",
           packed / 1048576.0, lines, t * 1e3);
    printf("  %-64s %10.1f MiB\n", "  peak working set above the start", peakWs / 1048576.0);
    printf("  %-64s %10.1f MiB\n", "  peak commit above the start", peakCommit / 1048576.0);
    const double w = peakWs / (double)packed, c = peakCommit / (double)packed;
    bench::GoalRatio(wsGoal, w, w, w, 1.25);
    bench::GoalRatio(commitGoal, c, c, c, 1.25);
    return bench::FailedGoals() ? 1 : 0;
}

// 64 lines at 600 dpi colour duplex, full A4 width: unpack and average,
// against a memcpy of the packed bytes into a warm buffer.
void UnpackAndAverage(int pairs)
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
    bench::InTurns(unpack, memcopy, pairs, 8, 1, [&] { AveragePackedLines(sum, packed.data(), lines, s); },
                   [&] {
                       memcpy(copy.data(), packed.data(), packed.size());
                       g_sink = copy[copy.size() / 2];
                   });
    unpack.Print();
    memcopy.Print();
    Goal("unpack+average of 64 lines <= 15x a memcpy of them", unpack, memcopy, 15);
}

// The writers as the product calls them, on a full-length 600 dpi colour
// duplex page (the longest the raw capture and the test scan save), each
// against a native write of the file it wrote:
//   - the raw capture's 16-bit TIFF, made line by line from the packed
//     12-bit page (unpacked, planes interleaved) as
//     CScannerEngine::SaveRawScanImages makes it, and its 8-bit BMP (a
//     figure, not a goal);
//   - the test scan's save of an 8-bit page (sides split, planes
//     interleaved, the BMP written);
//   - SaveBitmapFile of 100 MB of 24-bit pixels.
void Writers(const std::string& folder, int pairs)
{
    const int P = 5104, L = 8400, dpi = 600;
    {
        const int B = BytesPerLine(P, 12, 3, TRUE);
        std::vector<BYTE> packed((size_t)B * L);
        for (size_t i = 0; i < packed.size(); ++i)
            packed[i] = (BYTE)(i * 7 + i / 4099);
        if (!RawLinesFit((INT_PTR)packed.size(), L, B / 3, 3, 2, P)) {
            bench::GoalNotMeasured("raw capture's TIFF", "the packed page does not fit its layout");
            return;
        }
        CRawPageFiles files(packed.data(), B, L, 3, 2, P, dpi);
        const std::string tif = folder + "\\rawpage.tif";
        WriterAgainstNative("raw capture TIFF (WriteTiffLines, unpack, interleave), 600 dpi colour duplex page",
                            "raw capture's TIFF of a 600 dpi colour duplex page <= 1.5x a native write", 1.5, pairs,
                            tif, TiffFileBytes(2 * P, L, 48), [&] { return files.SaveTiff(tif.c_str()) == 0; });
        // Its BMP does the TIFF's unpacking for a file of half the bytes:
        // shown beside it, not a goal of a writer.
        const std::string bmp = folder + "\\rawpage.bmp";
        WriterAgainstNative("raw capture BMP (SaveBitmapLines, unpack, interleave, 8 bits), same page", nullptr, 0,
                            pairs, bmp, BmpFileBytes(2 * P, L, 24, dpi),
                            [&] { return files.SaveBitmap(bmp.c_str()) == 0; });
    }
    {
        const tagSETTING s = EightBitPageSetting(P, 3, TRUE, L, dpi);
        std::vector<BYTE> page((size_t)s.nBytesPerLine * L);
        for (size_t i = 0; i < page.size(); ++i)
            page[i] = (BYTE)(i * 5 + i / 7919);
        const std::string bmp = folder + "\\scanpage.bmp";
        WriterAgainstNative("test-scan save (SaveDuplexColor), 600 dpi colour duplex page",
                            "test-scan save of a 600 dpi colour duplex page <= 1.5x a native write", 1.5, pairs, bmp,
                            BmpFileBytes(2 * P, L, 24, dpi), [&] {
                                return Succeeds([&] {
                                    SaveDuplexColor(bmp.c_str(), page.data(), (INT_PTR)page.size(), s);
                                });
                            });
    }
    // 100 MB of 24-bit pixels: 5792 × 5792 × 3 bytes.
    {
        const int w = 5792, h = 5792;
        std::vector<BYTE> bgr((size_t)w * h * 3);
        for (size_t i = 0; i < bgr.size(); ++i)
            bgr[i] = (BYTE)(i * 3);
        const std::string bmp = folder + "\\bench24.bmp";
        WriterAgainstNative("SaveBitmapFile type 24, 100 MB", "SaveBitmapFile type 24 <= 1.5x a native write", 1.5,
                            pairs, bmp, BmpFileBytes(w, h, 24, 300),
                            [&] { return SaveBitmapFile(bmp.c_str(), bgr.data(), w, h, 300, 24, w * 3) == 0; });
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
        fprintf(stderr, "usage: image_bench <folder> [pairs | memory]\n");
        return 2;
    }
    const std::string folder = argv[1];
    CMemoryBlock::SetRetryDelay(0);
    if (argc > 2 && std::string(argv[2]) == "memory")
        return RawCaptureMemory(folder);
    const int pairs = argc > 2 ? std::max(3, atoi(argv[2])) : 9;
    printf("image figures: median (lowest-highest) of %d pairs, each pair in turns in one process\n", pairs);
    Device d;
    if (!d.Open())
        return 2;
    bool ok = true;
    try {
        ok = ThreadedScan(d, pairs);
    } catch (CCmdError* e) {
        printf("device error: %s\n", (const char*)e->GetErrorMessage());
        delete e;
        ok = false;
    }
    d.Close();
    if (!ok)
        return 2;
    UnpackAndAverage(pairs);
    Writers(folder, pairs);
    LightGuideOutput(pairs);
    return bench::FailedGoals() ? 1 : 0;
}
