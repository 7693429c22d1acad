#pragma once
// The one SCSI bus behind this stand-in: its settings and the scanner it
// leads to, both shared by every process, and the log of the requests that
// reached this process's library.
#include "EmuAspiControl.h"
#include "ScannerModel.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

// The bus's settings live in the shared device state: a test or another
// process sets them, every process's library answers by them.
using AspiBusSettings = txemu::ScsiBusState;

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
