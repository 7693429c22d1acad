#pragma once
// The one SCSI bus behind this stand-in: its settings, the scanner it leads
// to and the log of the requests that reached the library.
#include "EmuAspiControl.h"
#include "ScannerModel.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

struct AspiBusSettings {
    DWORD supportInfo = EMU_ASPI_DEFAULT_SUPPORT;
    int adapter = EMU_ASPI_DEFAULT_ADAPTER;
    int target = EMU_ASPI_DEFAULT_TARGET;
    DWORD missingAdapters = 0;  // bit n: adapter n does not answer
    bool async = true;

    int AdapterCount() const { return (int)(supportInfo & 0xFF); }
    // An adapter the support answer counts and that has not gone away.
    bool Answers(int ha) const
    {
        return ha >= 0 && ha < AdapterCount() && !(ha < 32 && (missingAdapters >> ha) & 1u);
    }
};

struct AspiLogRecord {
    EmuAspiLogEntry entry = {};
    std::vector<uint8_t> dataOut;
    std::vector<uint8_t> dataIn;
};

// The machine's emulated scanner, as every stand-in sees it.
txemu::ScannerModel& AspiScanner();

AspiBusSettings AspiGetSettings();
void AspiChangeSettings(const std::function<void(AspiBusSettings&)>& fn);

// Bytes the log keeps of each data field.
const size_t AspiLogDataKept = 64 * 1024;

void AspiAddLog(AspiLogRecord record);
// Runs fn on the log under its lock.
void AspiWithLog(const std::function<void(std::vector<AspiLogRecord>&)>& fn);
