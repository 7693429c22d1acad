// Figures of the emulated scanner, taken side by side in one process: each
// figure in pairs with its anchor, the two halves of a pair back to back,
// every figure reported as its median with the spread (lowest to highest),
// then one line per goal with the median of the pairs' ratios and whether
// it holds. scripts/bench.sh runs it; the test run never does, so no noisy
// figure fails a build.
//
//   emubench [rounds]
//   emubench persist write|read   the state across a restart of every wine
//                                 process: write marks, then read them back
#include "BenchFigures.h"
#include "AddressData.h"
#include "CmdError.h"
#include "DebugLog.h"
#include "FirmLoadDialog.h"
#include "FirmwareWriter.h"
#include "EmuControl.h"
#include "Message.h"
#include "MessageQueue.h"
#include "PassThrough.h"
#include "ScannerModel.h"
#include "ScannerParvane.h"
#include "FlashCommands.h"
#include "StateStoreFile.h"
#include "SystemLibrary.h"

#include <sti.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace txemu;
using bench::Figure;
using bench::Goal;
using bench::InTurns;
using bench::Ms;
using bench::Seconds;
using bench::Us;

namespace {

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
        HMODULE h = LoadSystemLibrary(L"sti.dll");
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

    void ImageRead(CByteArray& data)
    {
        scanner->CmdReadImage(data);
    }

    // An image READ of n bytes as the stand-in's escape, on this thread,
    // into reused request and reply areas.
    void DirectImageRead(DWORD n, std::vector<BYTE>& request, std::vector<BYTE>& reply)
    {
        BYTE cdb[10];
        std::copy(TxCdb::Read10, TxCdb::Read10 + 10, cdb);
        cdb[TxCdb::Read10Length] = (BYTE)(n >> 16);
        cdb[TxCdb::Read10Length + 1] = (BYTE)(n >> 8);
        cdb[TxCdb::Read10Length + 2] = (BYTE)n;
        request.resize(PassThroughRequestSize(PassThroughDataIn, n));
        reply.resize(PassThroughReplySize(PassThroughDataIn, n));
        BuildPassThroughRequest(request.data(), request.size(), PassThroughDataIn, cdb, sizeof cdb, nullptr, n);
        DWORD got = 0;
        device->Escape(EscapePassThrough, request.data(), (DWORD)request.size(), reply.data(), (DWORD)reply.size(),
                       &got);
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
        FileStateStore store;
        ok = ok && store.Transact([](ScannerState& s) {
            LogRecord r;
            r.kind = LogKind::Lock;
            r.value = 0x4B1D;
            AppendLog(s, r);
        });
        return ok ? 0 : 1;
    }
    std::vector<BYTE> page(128), back(4096);
    emu.GetPage(0x8C, 0, page.data(), (DWORD)page.size());
    emu.GetFlash(address, back.data(), (DWORD)back.size());
    std::vector<EmuLogEntry> locks = emu.Entries(EMU_LOG_LOCK);
    bool logKept = locks.size() == 1 && locks[0].value == 0x4B1D;
    bool ok = page == counter && back == flash && logKept;
    std::printf("counter page %s, flash page %s, log entry %s\n", page == counter ? "kept" : "LOST",
                back == flash ? "kept" : "LOST", logKept ? "kept" : "LOST");
    return ok ? 0 : 1;
}

// One device of this process reached through the model's door, on a state
// file of its own, for figures of the store alone.
struct DoorDevice {
    explicit DoorDevice(const std::wstring& path) : store(path), model(store) { model.Reset(); }
    ~DoorDevice()
    {
        DeleteFileW(store.Path().c_str());
        DeleteFileW((store.Path() + L".log").c_str());
    }
    void TestUnitReady()
    {
        ScsiCommand c;
        c.cdbLength = sizeof TxCdb::TestUnitReady;
        LogRecord r;
        r.cdbLength = (uint32_t)c.cdbLength;
        model.Execute(c, r);
    }
    FileStateStore store;
    ScannerModel model;
};

std::wstring TempStatePath(const wchar_t* tag)
{
    WCHAR dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    WCHAR name[MAX_PATH];
    wsprintfW(name, L"%sTxEmuBench-%s-%lu.state", dir, tag, (unsigned long)GetCurrentProcessId());
    DeleteFileW(name);
    DeleteFileW((std::wstring(name) + L".log").c_str());
    return name;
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
    std::printf("emulated scanner figures: median (lowest-highest) of the runs; %d rounds; goals as medians of pair ratios\n",
                rounds);
    try {
        // ---- the firmware writer against as many TEST UNIT READY ----
        // The real writer of the firmware load (erase and 1 KiB writes with
        // the per-chunk log line and progress record, then the read-back
        // compared chunk by chunk) over a 2 MiB image, then as many TEST
        // UNIT READY as it sent commands. The producer's records are queued
        // before the clock, as the producer queues them while the device
        // restarts; the load's fixed waits are printed apart.
        // Twice: as the tool ships (its log line made but no log file), and
        // with the log file a checker or WRITELOG=1 writes, which the writer
        // holds open for its loop.
        Figure image = Ms("2 MiB through the firmware writer (write, compare, progress)");
        Figure turs = Ms("as many TEST UNIT READY (scanner, sti)");
        Figure imageLogged = Ms("the same, writing the log file (checker, WRITELOG=1)");
        Figure tursLogged = Ms("as many TEST UNIT READY (scanner, sti)");
        // The regions' totals: the erase is one of a region's 65 commands,
        // and a figure of single commands would not see it.
        Figure firstRegion = Ms("the first 64 KiB region: erase and 64 writes (empty flash)");
        Figure lastRegion = Ms("the last 64 KiB region: erase and 64 writes (1.94 MiB in flash)");
        b.BootProgram();
        std::vector<BYTE> content = Pattern(ImageBytes, 3);
        const DWORD perRegion = Region / (DWORD)TxCdb::FlashPiece;
        AfxSetScanner(b.scanner.get());
        char logPath[MAX_PATH + 32] = {};
        GetTempPathA(MAX_PATH, logPath);
        lstrcatA(logPath, "TxEmuBenchWriter.log");
        CMessageQueue work(TRUE), display(TRUE);
        auto writerRound = [&](Figure& writer, Figure& tursAlike) {
            b.emu.Reset();
            b.emu.SetRestartTime(0);
            b.BootProgram();
            work.Post(new CMessageStart);
            work.Post(new CMessagePageStart);
            for (DWORD r = 0; r < Regions; ++r)
                work.Post(new CAddressData(FlashBase + r * Region, content.data() + r * Region, Region));
            work.Post(new CMessagePageEnd);
            work.Post(new CMessagePageStart);
            for (DWORD r = 0; r < Regions; ++r)
                work.Post(new CAddressData(FlashBase + r * Region, content.data() + r * Region, Region));
            work.Post(new CMessagePageEnd);
            work.Post(new CMessageEnd);
            const DWORD before = b.emu.GetLogCount();
            // The display's side is in the clock too: its timer takes the
            // records the writer posts.
            writer.samples.push_back(Seconds([&] {
                delete WriteAndCompareFirmware(*b.scanner, work, display);
                display.RemoveAllMessages();
            }));
            const DWORD sent = b.emu.GetLogCount() - before;
            tursAlike.samples.push_back(Seconds([&] { b.TestUnitReadys(sent); }));
        };
        // The two ways round by round, so that both see the same load. The
        // goal's way (the log file written) three times a round: a pair is
        // seconds long, and load that changes within seconds needs many
        // pairs before their median stops moving.
        for (int i = 0; i < rounds; ++i) {
            SetDebugLogFile("");
            writerRound(image, turs);
            SetDebugLogFile(logPath);
            for (int k = 0; k < 3; ++k)
                writerRound(imageLogged, tursLogged);
        }
        SetDebugLogFile("");
        DeleteFileA(logPath);
        AfxSetScanner(nullptr);

        // Each round fills the flash from empty. The goal's pairs are the
        // last region of one round and the first of the next, taken back
        // to back (only the device's reset between them); the first and
        // the last of one round lie a whole round apart. A region is two
        // samples in a round of 32, so a burst of load lands in few of
        // them: three times the rounds of the other figures, for a median
        // that one burst cannot move.
        const int regionRounds = 3 * rounds;
        for (int i = 0; i < regionRounds; ++i) {
            b.emu.Reset();
            b.emu.SetRestartTime(0);
            b.BootProgram();
            for (DWORD r = 0; r < Regions; ++r) {
                const DWORD at = FlashBase + r * Region;
                Figure* edge = r == 0 ? &firstRegion : r == Regions - 1 ? &lastRegion : nullptr;
                // The region's total, erase and writes in one clock.
                const double region = Seconds([&] {
                    b.scanner->CmdEraseFlash(at);
                    for (DWORD k = 0; k < perRegion; ++k) {
                        const DWORD piece = k * (DWORD)TxCdb::FlashPiece;
                        b.scanner->CmdWriteFlash(at + piece, content.data() + r * Region + piece,
                                                 (DWORD)TxCdb::FlashPiece);
                    }
                });
                if (edge)
                    edge->samples.push_back(region);
            }
        }

        // Slices of ten commands, 2500 commands a round (a full log drops
        // one chunk in each).
        const int Slices = 250;
        const DWORD Slice = 10;

        // ---- the scanner object against the stand-in's escape ----
        // Pairs of single commands, interleaved, which of the two first in
        // turn, and many of them. The scanner object hands each command to
        // its still-image worker and sleeps until the answer: two wake-ups
        // a command, where a loaded machine may run something else first.
        // Slices of several commands put many such wake-ups in one sample
        // and a burst of load in a whole slice of one side; a pair of two
        // commands of about 100 us each is over before most bursts begin,
        // and thousands of them leave the median of their ratios to the
        // pairs that no burst touched on either side.
        Figure turScanner = Us("TEST UNIT READY through the scanner object");
        Figure turEscape = Us("TEST UNIT READY as the stand-in's escape, called directly");
        b.emu.Reset();
        bench::InPairs(turScanner, turEscape, rounds * 1500, [&] { return Seconds([&] { b.TestUnitReadys(1); }); },
                       [&] { return Seconds([&] { b.DirectTestUnitReady(); }); });

        // ---- 1 MiB image READ: scanner object against the command table ----
        Figure readScanner = Ms("1 MiB image READ through the scanner object");
        Figure readTable = Ms("1 MiB image READ given to the model's command table");
        Figure readDirect = Ms("1 MiB image READ as the stand-in's escape, called directly");
        std::vector<BYTE> directRequest, directReply;
        MemoryStateStore memory;
        ScannerModel model(memory);
        b.emu.Reset();
        const tagSETTING page = A4Colour();
        for (int i = 0; i < rounds; ++i) {
            b.emu.SetFeederSheets(10);
            b.emu.ClearLog();
            b.scanner->CmdSetWindow(0, &page);
            b.scanner->CmdScan(FALSE, 0);
            // The same window and scan on a device of this process alone.
            memory.Transact([&](ScannerState& s) {
                s = ScannerState();
                for (DWORD k = 0; k < b.emu.GetLogCount(); ++k) {
                    EmuLogEntry e;
                    if (!b.emu.GetLogEntry(k, &e) || e.kind != EMU_LOG_ESCAPE || e.escapeCode != 1 ||
                        (e.cdb[0] != TxCdb::SetWindow[0] && e.cdb[0] != TxCdb::Scan[0]))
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
            CByteArray data;
            data.SetSize(CScanner::ImageBlockSize);
            // The same work on both sides: the table reads into a reused
            // area as the scanner object reads into a reused block.
            std::vector<BYTE> area(CScanner::ImageBlockSize);
            read.readArea = area.data();
            // Many pairs of single READs, which of the two first in turn;
            // then as many READs as the stand-in's escape, called directly,
            // to show what the door adds (printed, not a goal): 80 of the
            // page's 99 MiB.
            auto scannerRead = [&] { return Seconds([&] { b.ImageRead(data); }); };
            auto tableRead = [&] {
                double t = 0;
                memory.Transact([&](ScannerState& s) {
                    t = Seconds([&] { model.Commands().Dispatch(s.device, read); });
                });
                return t;
            };
            bench::InPairs(readScanner, readTable, 40, scannerRead, tableRead);
            for (int k = 0; k < 40; ++k)
                readDirect.samples.push_back(
                    Seconds([&] { b.DirectImageRead(CScanner::ImageBlockSize, directRequest, directReply); }));
        }

        // ---- the store: TEST UNIT READY on devices side by side ----
        // Last: a full log of 1 KiB writes drops 17 MiB at a time, and the
        // writing-back of that would weigh on the figures after it.
        Figure turEmpty = Us("TEST UNIT READY at the door, empty device");
        Figure turFlash = Us("TEST UNIT READY at the door, 2 MiB in flash");
        Figure turLogEmpty = Us("TEST UNIT READY at the door, empty log (round of 2500, per command)");
        Figure turLogFull = Us("TEST UNIT READY at the door, full command log (round of 2500, per command)");
        {
            DoorDevice empty(TempStatePath(L"empty")), flash(TempStatePath(L"flash"));
            std::vector<BYTE> bytes = Pattern(ImageBytes, 5);
            flash.model.WithState(
                [&](ScannerState& s) { PutFlashBytes(s.device.flash, FlashBase, bytes.data(), ImageBytes); });
            auto run = [](DoorDevice& d, DWORD n) {
                for (DWORD k = 0; k < n; ++k)
                    d.TestUnitReady();
            };
            InTurns(turFlash, turEmpty, rounds, Slices, Slice, [&] { run(flash, Slice); },
                    [&] { run(empty, Slice); });
        }
        {
            DoorDevice empty(TempStatePath(L"log0")), full(TempStatePath(L"logfull"));
            full.model.WithState([](ScannerState& s) {
                LogRecord r;
                std::copy(TxCdb::FlashWrite, TxCdb::FlashWrite + 10, r.cdb);
                r.cdbLength = 10;
                r.mode = 2;
                r.dataLength = (uint32_t)TxCdb::FlashPiece;
                r.dataOut.assign(TxCdb::FlashPiece, 0x5A);
                while (s.log.size() < MaxLogRecords)
                    s.log.push_back(r);
            });
            auto run = [](DoorDevice& d, DWORD n) {
                for (DWORD k = 0; k < n; ++k)
                    d.TestUnitReady();
            };
            // A round's total (each round's 2500 commands drop one chunk of
            // the full log): slices of ten would leave the drop in 1 of 250.
            const DWORD roundCommands = Slices * Slice;
            InTurns(turLogFull, turLogEmpty, rounds, 1, roundCommands,
                    [&] { run(full, roundCommands); }, [&] { run(empty, roundCommands); },
                    [&] { empty.model.WithState([](ScannerState& s) { s.log.clear(); }); });
        }

        std::printf("\n");
        for (const Figure* f : {&image, &turs, &imageLogged, &tursLogged, &firstRegion, &lastRegion, &turEmpty, &turFlash, &turLogEmpty,
                                &turLogFull, &turScanner, &turEscape, &readScanner, &readDirect, &readTable})
            f->Print();
        std::printf("  %-64s %10.3f ms  (fixed; not in the writer's figure)\n",
                    "the load's fixed waits: the restart delay", (double)CFirmLoadDialog::RestartDelayMs);
        std::printf("  %-64s %10.3f ms  (fixed; not in the writer's figure)\n",
                    "the load's fixed waits: the writer's settling", (double)CFirmLoadDialog::WriterSettleMs);
        // The goal is the writer with its log line written, as a checker
        // (or WRITELOG=1) runs it: the heavier of the two. The ratio without
        // the log file is printed beside it.
        std::printf("  %-64s %9.2fx  (not a goal)\n", "the writer without its log file against as many TEST UNIT READY",
                    image.Median() / turs.Median());
        std::printf("\n");
        Goal("2 MiB through the firmware writer, log file written, <= 2x as many TEST UNIT READY", imageLogged,
             tursLogged, 2.0);
        {
            Figure lastThen = Ms("last region"), firstNext = Ms("first region of the next round");
            for (size_t i = 0; i + 1 < lastRegion.samples.size() && i + 1 < firstRegion.samples.size(); ++i) {
                lastThen.samples.push_back(lastRegion.samples[i]);
                firstNext.samples.push_back(firstRegion.samples[i + 1]);
            }
            Goal("last 64 KiB region <= 1.5x the first", lastThen, firstNext, 1.5);
        }
        Goal("TEST UNIT READY with 2 MiB in flash <= 1.5x an empty device", turFlash, turEmpty, 1.5);
        Goal("TEST UNIT READY with a full log <= 1.5x an empty log", turLogFull, turLogEmpty, 1.5);
        Goal("TEST UNIT READY via the scanner object <= 1.5x the escape called directly", turScanner, turEscape, 1.5);
        Goal("1 MiB image READ via the scanner object <= 1.5x the command table", readScanner, readTable, 1.5);
    } catch (CCmdError* e) {
        std::printf("device error: %s\n", (const char*)e->GetErrorMessage());
        delete e;
        b.Stop();
        return 2;
    }
    b.Stop();
    return bench::FailedGoals() ? 1 : 0;
}
