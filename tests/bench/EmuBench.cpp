// Figures of the emulated scanner, taken side by side in one process: each
// pair is measured in turns, every figure repeated and reported as its
// median with the spread (lowest to highest), then one line per goal with
// the ratio of the medians and whether it holds. scripts/bench.sh runs it;
// the test run never does, so no noisy figure fails a build.
//
//   emubench [rounds]
//   emubench persist write|read   the state across a restart of every wine
//                                 process: write marks, then read them back
#include "AddressData.h"
#include "CmdError.h"
#include "EmuControl.h"
#include "Message.h"
#include "PassThrough.h"
#include "ScannerModel.h"
#include "ScannerParvane.h"
#include "StateStoreFile.h"

#include <sti.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace txemu;

namespace {

double Now()
{
    static LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / (double)freq.QuadPart;
}

double Seconds(const std::function<void()>& fn)
{
    double t0 = Now();
    fn();
    return Now() - t0;
}

struct Figure {
    std::string name;
    double scale = 1;  // seconds -> shown unit
    const char* unit = "ms";
    std::vector<double> samples;

    double Median() const
    {
        std::vector<double> v = samples;
        std::sort(v.begin(), v.end());
        size_t n = v.size();
        return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    void Print() const
    {
        auto mm = std::minmax_element(samples.begin(), samples.end());
        std::printf("  %-58s %10.3f %s  (%.3f-%.3f, %zu runs)\n", name.c_str(), Median() * scale, unit,
                    *mm.first * scale, *mm.second * scale, samples.size());
    }
};

Figure Ms(const std::string& name)
{
    Figure f;
    f.name = name;
    f.scale = 1e3;
    return f;
}

Figure Us(const std::string& name)
{
    Figure f;
    f.name = name;
    f.scale = 1e6;
    f.unit = "us";
    return f;
}

int g_failed = 0;

void Goal(const char* text, const Figure& a, const Figure& b, double limit)
{
    double ratio = a.Median() / b.Median();
    bool holds = ratio <= limit;
    if (!holds)
        ++g_failed;
    std::printf("goal: %-66s %6.2fx (limit %.1fx) %s\n", text, ratio, limit, holds ? "holds" : "DOES NOT HOLD");
}

std::vector<BYTE> Pattern(size_t n, unsigned seed)
{
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (BYTE)((i * 31 + seed * 17 + (i >> 8)) & 0xFF);
    return v;
}

const DWORD FlashBase = 0x10000000;
const DWORD Region = 0x10000;        // one erase sector
const DWORD ImageBytes = 2u << 20;   // the firmware image
const DWORD Regions = ImageBytes / Region;
const DWORD Pieces = ImageBytes / (DWORD)TxCdb::FlashPiece;
// Commands of one write and read-back: an erase per region, a write and a
// read per piece.
const DWORD ImageCommands = Regions + 2 * Pieces;

class Bench {
public:
    bool Start()
    {
        if (!emu.Load()) {
            std::printf("no emulated sti.dll in the system folder\n");
            return false;
        }
        emu.Reset();
        emu.SetRestartTime(0);
        scanner.reset(new CScannerParvane);
        if (!scanner->Probe({CString("STI\\TARVO TX-K480II")}) || scanner->m_nUseIF != CScanner::UseSti) {
            std::printf("the scanner object found no still-image scanner\n");
            return false;
        }
        return OpenDirect();
    }

    void Stop()
    {
        if (device)
            device->Release();
        if (sti)
            sti->Release();
        scanner->UnloadDevice();
        scanner.reset();
    }

    // The stand-in's device object, called on this thread with no worker.
    bool OpenDirect()
    {
        WCHAR path[MAX_PATH];
        GetSystemDirectoryW(path, MAX_PATH);
        lstrcatW(path, L"\\sti.dll");
        HMODULE h = LoadLibraryW(path);
        typedef HRESULT(WINAPI * Create)(HINSTANCE, DWORD, IStillImageW**, LPUNKNOWN);
        Create create = h ? reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(h, "StiCreateInstanceW")))
                          : nullptr;
        if (!create || FAILED(create(GetModuleHandleW(NULL), STI_VERSION_REAL, &sti, NULL)))
            return false;
        WCHAR name[] = L"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0000";
        return SUCCEEDED(sti->CreateDevice(name, STI_DEVICE_CREATE_BOTH, &device, NULL));
    }

    void DirectTestUnitReady()
    {
        BYTE request[64] = {};
        BYTE reply[128] = {};
        size_t size = PassThroughRequestSize(PassThroughNoData, 0);
        BuildPassThroughRequest(request, size, PassThroughNoData, TxCdb::TestUnitReady,
                                sizeof TxCdb::TestUnitReady, nullptr, 0);
        DWORD got = 0;
        device->Escape(EscapePassThrough, request, (DWORD)size, reply, (DWORD)PassThroughReplySize(PassThroughNoData, 0),
                       &got);
    }

    void TestUnitReadys(DWORD n)
    {
        for (DWORD i = 0; i < n; ++i)
            scanner->CmdTestUnitReady();
    }

    void Drain()
    {
        while (CMessage* m = scanner->PeekProgress())
            delete m;
    }

    void BootProgram()
    {
        emu.SetIdentity("TARVO", "TX-K480II", "1.0B");
        scanner->m_bBootMode = 1;
    }

    // The image written region by region and read back; the times of the
    // first and last region's erase and write.
    double WriteAndReadBack(double* first, double* last)
    {
        std::vector<BYTE> image = Pattern(ImageBytes, 3);
        double t0 = Now();
        for (DWORD r = 0; r < Regions; ++r) {
            DWORD at = FlashBase + r * Region;
            double s = Seconds([&] {
                scanner->CmdEraseFlash(at);
                scanner->CmdWriteFlash(at, image.data() + r * Region, Region);
            });
            if (r == 0)
                *first = s;
            if (r == Regions - 1)
                *last = s;
        }
        for (DWORD r = 0; r < Regions; ++r) {
            CAddressData record(FlashBase + r * Region, image.data(), Region);
            scanner->ReadFlash(record);
            Drain();
        }
        return Now() - t0;
    }

    // Log entries of 1 KiB writes up to the cap, put in by a store of this
    // process as another process would.
    void FillLog()
    {
        FileStateStore store;
        store.Transact([](ScannerState& s) {
            s.log.clear();
            LogRecord r;
            std::copy(TxCdb::FlashWrite, TxCdb::FlashWrite + 10, r.cdb);
            r.cdbLength = 10;
            r.mode = 2;
            r.dataLength = (uint32_t)TxCdb::FlashPiece;
            r.dataOut.assign(TxCdb::FlashPiece, 0x5A);
            while (s.log.size() < MaxLogRecords)
                s.log.push_back(r);
        });
    }

    void ImageRead(CByteArray& data)
    {
        scanner->CmdReadImage(data);
    }

    CEmuControl emu;
    std::unique_ptr<CScannerParvane> scanner;
    IStillImageW* sti = nullptr;
    IStiDevice* device = nullptr;
};

// An A4 colour page at 600 dpi: 1 MiB READs stay inside it.
tagSETTING A4Colour()
{
    tagSETTING s = {};
    s.wXResolution = s.wYResolution = 600;
    s.nPixelsPerLine = 4960;
    s.nLines = 7016;
    s.wBitsPerSample = 8;
    s.wImageType = 3;
    s.nComposition = 5;
    s.bySensorMode = 0x10;
    return s;
}

// Marks in the counter page, a flash page and the log; `read` checks that a
// new process finds them all.
int Persist(bool write)
{
    CEmuControl emu;
    if (!emu.Load())
        return 2;
    const DWORD address = FlashBase + 0x123000;
    std::vector<BYTE> flash = Pattern(4096, 11);
    std::vector<BYTE> counter(128);
    for (size_t i = 0; i < counter.size(); ++i)
        counter[i] = (BYTE)(i * 3 + 1);
    if (write) {
        emu.Reset();
        bool ok = emu.SetPage(0x8C, 0, counter.data(), (DWORD)counter.size()) &&
                  emu.SetFlash(address, flash.data(), (DWORD)flash.size());
        emu.SetDeviceStatus(0x4B1D);
        return ok ? 0 : 1;
    }
    std::vector<BYTE> page(128), back(4096);
    emu.GetPage(0x8C, 0, page.data(), (DWORD)page.size());
    emu.GetFlash(address, back.data(), (DWORD)back.size());
    bool ok = page == counter && back == flash;
    std::printf("counter page %s, flash page %s, log of %lu entries\n", page == counter ? "kept" : "LOST",
                back == flash ? "kept" : "LOST", (unsigned long)emu.GetLogCount());
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::string(argv[1]) == "persist")
        return Persist(std::string(argv[2]) == "write");
    int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 7;
    Bench b;
    if (!b.Start())
        return 2;
    std::printf("emulated scanner figures, %d runs each, pairs in turns in one process\n", rounds);
    try {
        // ---- 2 MiB write and read-back against as many TEST UNIT READY ----
        Figure image = Ms("2 MiB erase, 1 KiB writes, 1 KiB read-back (scanner, sti)");
        Figure turs = Ms("same number of TEST UNIT READY (scanner, sti)");
        Figure firstRegion = Ms("first 64 KiB region erased and written");
        Figure lastRegion = Ms("last 64 KiB region erased and written");
        b.BootProgram();
        for (int i = 0; i < rounds; ++i) {
            double first = 0, last = 0;
            image.samples.push_back(b.WriteAndReadBack(&first, &last));
            firstRegion.samples.push_back(first);
            lastRegion.samples.push_back(last);
            turs.samples.push_back(Seconds([&] { b.TestUnitReadys(ImageCommands); }));
        }

        // ---- TEST UNIT READY: empty device, 2 MiB of flash, full log ----
        const DWORD Batch = 1000;
        Figure turEmpty = Us("TEST UNIT READY, empty device (per command)");
        Figure turFlash = Us("TEST UNIT READY, 2 MiB in flash (per command)");
        Figure turLogEmpty = Us("TEST UNIT READY, empty log (per command)");
        Figure turLogFull = Us("TEST UNIT READY, full command log (per command)");
        std::vector<BYTE> full = Pattern(ImageBytes, 5);
        for (int i = 0; i < rounds; ++i) {
            b.emu.Reset();
            b.emu.SetRestartTime(0);
            turEmpty.samples.push_back(Seconds([&] { b.TestUnitReadys(Batch); }) / Batch);
            b.emu.SetFlash(FlashBase, full.data(), ImageBytes);
            turFlash.samples.push_back(Seconds([&] { b.TestUnitReadys(Batch); }) / Batch);
            b.emu.ClearLog();
            turLogEmpty.samples.push_back(Seconds([&] { b.TestUnitReadys(Batch); }) / Batch);
            b.FillLog();
            b.TestUnitReadys(1);  // the stand-in's store reads the filled log once
            turLogFull.samples.push_back(Seconds([&] { b.TestUnitReadys(Batch); }) / Batch);
        }

        // ---- the scanner object against the stand-in's escape ----
        Figure turScanner = Us("TEST UNIT READY through the scanner object");
        Figure turEscape = Us("TEST UNIT READY as the stand-in's escape, called directly");
        b.emu.Reset();
        for (int i = 0; i < rounds; ++i) {
            b.emu.ClearLog();
            turScanner.samples.push_back(Seconds([&] { b.TestUnitReadys(Batch); }) / Batch);
            b.emu.ClearLog();
            turEscape.samples.push_back(Seconds([&] {
                                            for (DWORD k = 0; k < Batch; ++k)
                                                b.DirectTestUnitReady();
                                        }) /
                                        Batch);
        }

        // ---- 1 MiB image READ: scanner object against the command table ----
        Figure readScanner = Ms("1 MiB image READ through the scanner object");
        Figure readTable = Ms("1 MiB image READ given to the model's command table");
        MemoryStateStore memory;
        ScannerModel model(memory);
        b.emu.Reset();
        const tagSETTING page = A4Colour();
        for (int i = 0; i < rounds; ++i) {
            b.emu.SetFeederSheets(10);
            b.emu.ClearLog();
            b.scanner->CmdSetWindow(0, &page);
            b.scanner->CmdScan(FALSE, 0);
            CByteArray data;
            data.SetSize(CScanner::ImageBlockSize);
            readScanner.samples.push_back(Seconds([&] { b.ImageRead(data); }));
            // The same window and scan on a device of this process alone.
            memory.Transact([&](ScannerState& s) {
                s = ScannerState();
                for (DWORD k = 0; k < b.emu.GetLogCount(); ++k) {
                    EmuLogEntry e;
                    if (!b.emu.GetLogEntry(k, &e) || e.kind != EMU_LOG_ESCAPE || e.escapeCode != 1 ||
                        (e.cdb[0] != 0x24 && e.cdb[0] != 0x1B))
                        continue;
                    std::vector<BYTE> out = b.emu.Data(k, EMU_DATA_OUT);
                    ScsiCommand c;
                    std::copy(e.cdb, e.cdb + e.cdbLength, c.cdb);
                    c.cdbLength = e.cdbLength;
                    c.direction = DataDirection::Out;
                    c.dataOut = out.data();
                    c.dataOutLength = out.size();
                    ExecuteCommand(model.Commands(), s, c);
                }
            });
            ScsiCommand read;
            std::copy(TxCdb::Read10, TxCdb::Read10 + 10, read.cdb);
            read.cdbLength = 10;
            read.cdb[TxCdb::Read10Length] = (BYTE)(CScanner::ImageBlockSize >> 16);
            read.direction = DataDirection::In;
            read.readLength = CScanner::ImageBlockSize;
            memory.Transact([&](ScannerState& s) {
                readTable.samples.push_back(Seconds([&] { model.Commands().Dispatch(s.device, read); }));
            });
        }

        std::printf("\n");
        for (const Figure* f : {&image, &turs, &firstRegion, &lastRegion, &turEmpty, &turFlash, &turLogEmpty,
                                &turLogFull, &turScanner, &turEscape, &readScanner, &readTable})
            f->Print();
        std::printf("\n");
        Goal("2 MiB write and read-back <= 2x as many TEST UNIT READY", image, turs, 2.0);
        Goal("last 64 KiB region <= 1.5x the first", lastRegion, firstRegion, 1.5);
        Goal("TEST UNIT READY with 2 MiB in flash <= 1.5x an empty device", turFlash, turEmpty, 1.5);
        Goal("TEST UNIT READY with a full log <= 1.5x an empty log", turLogFull, turLogEmpty, 1.5);
        Goal("TEST UNIT READY via the scanner object <= 2x the escape called directly", turScanner, turEscape, 2.0);
        Goal("1 MiB image READ via the scanner object <= 1.5x the command table", readScanner, readTable, 1.5);
    } catch (CCmdError* e) {
        std::printf("device error: %s\n", (const char*)e->GetErrorMessage());
        delete e;
        b.Stop();
        return 2;
    }
    b.Stop();
    return g_failed ? 1 : 0;
}
