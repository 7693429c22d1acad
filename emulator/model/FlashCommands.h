#pragma once
// Flash erase, write and read (2C, 2D, 2E), memory read and write (3B, 3C),
// area checksums (FF B2, FF B3), device versions (FF CF), the restarts
// (FF 65 into the boot program, FF 66 switching program, FF C7 reselect)
// and FF FC initialize.
#include "CommandTable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace txemu {

// The main flash: 512 sectors of 64 KiB from 0x10000000. The sub flash: two
// areas, each erased as a whole.
struct FlashArea {
    uint32_t first;
    uint32_t size;
    uint32_t sectorSize;
};
const FlashArea FlashAreas[] = {
    {0x10000000u, 512u * 0x10000u, 0x10000u},
    {0x00008000u, 0x8000u, 0x8000u},
    {0x00104000u, 0xC000u, 0xC000u},
};
// Bytes of one stored page of the sparse flash and memory.
const uint32_t FlashPageSize = 0x1000;
const uint32_t MemoryPageSize = 0x100;
// Most bytes one flash write or read moves (the tool sends 1 KiB pieces).
const uint32_t MaxFlashTransfer = 0x10000;
// Most bytes one memory read or write moves.
const uint32_t MaxMemoryTransfer = 0x100000;

void AddFlashCommands(CommandTable& table);

// The area holding [address, address + length), or null.
const FlashArea* FindFlashArea(uint32_t address, uint64_t length);
// Flash contents as the device reads them (erased bytes 0xFF); the range
// must lie in one area.
std::vector<uint8_t> ReadFlashBytes(const FlashState& flash, uint32_t address, uint32_t length);
// Sets bytes as they are, as a programmer does to a fresh chip (no erase
// needed); the range must lie in one area. False when it does not.
bool PutFlashBytes(FlashState& flash, uint32_t address, const uint8_t* data, uint32_t length);
// The checksum of FlashChecksum.h over [first, last] of one area.
uint32_t FlashChecksum(const FlashState& flash, uint32_t first, uint32_t last);

// The main flash holds the main firmware, but for the two areas the tool
// keeps data in: the adjustment area (region 6) and the adjustment data
// written from 0x10080000 (regions 8 to 15), which may be written in part.
struct FlashDataArea {
    uint32_t first;
    uint32_t size;
};
const FlashDataArea FlashDataAreas[] = {
    {0x10060000u, 0x10000u},
    {0x10080000u, 0x80000u},
};
// True for a sector of the main flash that holds main firmware.
bool HoldsMainFirmware(uint32_t sector);
// The main firmware may be started: no sector of it is erased or only
// partly programmed (the boot program checks it before it starts it).
bool MainFirmwareComplete(const FlashState& flash);

// The device leaves the bus now and comes back restartTimeMs later,
// running the boot program or the main firmware (the boot program while
// the main firmware is incomplete).
void LeaveBus(DeviceState& device, bool backInBoot);
// Brings a device whose restart time is over back onto the bus, unless a
// test holds it away; the model calls it before every look at the state.
void SettleRestart(DeviceState& device);
// Unplugged: the scanner is switched off, so no restart under way brings it
// back. Plugged in again: switched on, it starts the main firmware its flash
// holds, with its memory forgotten, whichever program ran before; a main
// firmware left incomplete is not started, and the boot program runs.
void SwitchOff(DeviceState& device);
void SwitchOn(DeviceState& device);
// Milliseconds of the clock restarts are timed by (shared by processes).
uint64_t RestartClockMs();

}  // namespace txemu
