#include "AspiBus.h"
#include "StateStoreFile.h"

#include <mutex>

namespace {

// Log entries kept, oldest dropped first.
const size_t MaxAspiLog = 20000;
const size_t MaxAspiLogData = AspiLogDataKept;

std::mutex& BusLock()
{
    static std::mutex lock;
    return lock;
}

static_assert(EMU_ASPI_DEFAULT_SUPPORT == txemu::ScsiBusState().supportInfo &&
                  EMU_ASPI_DEFAULT_ADAPTER == txemu::ScsiBusState().adapter &&
                  EMU_ASPI_DEFAULT_TARGET == txemu::ScsiBusState().target,
              "the bus a reset leaves is the one the control header names");

std::vector<AspiLogRecord>& Log()
{
    static std::vector<AspiLogRecord> log;
    return log;
}

// The bus outlives the tool's unloads of WNASPI32, as hardware does, and a
// completion thread may still be leaving the library when its caller wakes.
void PinThisModule()
{
    HMODULE self = NULL;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&PinThisModule), &self);
}

void PinOnce()
{
    static bool pinned = (PinThisModule(), true);
    (void)pinned;
}

}  // namespace

txemu::ScannerModel& AspiScanner()
{
    // One scanner per machine: the state lives in the file TX_EMU_STATE
    // names (or the default one), shared with every other stand-in.
    static txemu::FileStateStore store;
    static txemu::ScannerModel model(store);
    PinOnce();
    return model;
}

AspiBusSettings AspiGetSettings()
{
    AspiBusSettings settings;
    AspiScanner().WithState([&](txemu::ScannerState& s) { settings = s.device.scsiBus; });
    return settings;
}

void AspiChangeSettings(const std::function<void(AspiBusSettings&)>& fn)
{
    AspiScanner().WithState([&](txemu::ScannerState& s) { fn(s.device.scsiBus); });
}

void AspiAddLog(AspiLogRecord record)
{
    if (record.dataOut.size() > MaxAspiLogData)
        record.dataOut.resize(MaxAspiLogData);
    if (record.dataIn.size() > MaxAspiLogData)
        record.dataIn.resize(MaxAspiLogData);
    std::lock_guard<std::mutex> guard(BusLock());
    std::vector<AspiLogRecord>& log = Log();
    if (log.size() >= MaxAspiLog)
        log.erase(log.begin(), log.begin() + MaxAspiLog / 8);  // a chunk of the oldest at once
    log.push_back(std::move(record));
}

void AspiWithLog(const std::function<void(std::vector<AspiLogRecord>&)>& fn)
{
    std::lock_guard<std::mutex> guard(BusLock());
    fn(Log());
}
