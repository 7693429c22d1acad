// Test control of what scans deliver (see emulator/control/EmuControl.h).
#include "EmuControlExports.h"
#include "EmuScanner.h"

#include <cstdint>

using namespace txemu;

extern "C" {

// Zero sheets with a null array is allowed and clears the stack, while a non-zero count with null
// is refused.
BOOL __cdecl EmuSetSheets(const EmuSheet* sheets, DWORD count)
{
    if (count && !sheets)
        return FALSE;
    // The whole array is checked before any state changes, so one kind above SheetRegistChart
    // leaves the previous sheets in place.
    for (DWORD i = 0; i < count; ++i)
        if (sheets[i].kind > SheetRegistChart)
            return FALSE;
    // The feeder count and the sheet list are replaced within one WithState call, so they always
    // change together.
    EmuScanner().WithState([&](ScannerState& s) {
        ScanState& sc = s.device.scan;
        sc.feederSheets = count;
        sc.page.topSheets.clear();
        for (DWORD i = 0; i < count; ++i) {
            Sheet sheet;
            sheet.kind = (uint8_t)sheets[i].kind;
            // A length of 0 selects DefaultSheetLength.
            sheet.length = sheets[i].length ? sheets[i].length : DefaultSheetLength;
            sc.page.topSheets.push_back(sheet);
        }
    });
    return TRUE;
}

void __cdecl EmuSetReadoutPattern(BOOL on)
{
    EmuScanner().WithState([&](ScannerState& s) { s.device.scan.page.readoutPattern = on != FALSE; });
}

void __cdecl EmuCutPage(DWORD bytes)
{
    EmuScanner().WithState([&](ScannerState& s) { s.device.scan.page.cutBytes = bytes; });
}

void __cdecl EmuFailImageRead(DWORD block, BYTE key, BYTE asc, BYTE ascq)
{
    EmuScanner().WithState([&](ScannerState& s) {
        ScanPageState& p = s.device.scan.page;
        p.failAtRead = block;
        // The sense data is reset to its default first, so fields set by an earlier call do not
        // carry over.
        p.failSense = SenseData();
        p.failSense.key = key;
        p.failSense.asc = asc;
        p.failSense.ascq = ascq;
    });
}

void __cdecl EmuSetImagingNoise(BOOL on)
{
    // Stored inverted: turning noise on clears noiseOff.
    EmuScanner().WithState([&](ScannerState& s) { s.device.imaging.noiseOff = on == FALSE; });
}

BOOL __cdecl EmuSetSideStuck(DWORD side, int level)
{
    if (side > 1)
        return FALSE;
    // Any negative level becomes -1, so -5 is stored as -1 while 0 and above are kept.
    EmuScanner().WithState([&](ScannerState& s) { s.device.imaging.stuckLevel[side] = level < 0 ? -1 : level; });
    return TRUE;
}

BOOL __cdecl EmuSetSideWithoutLight(DWORD side, BOOL dark)
{
    if (side > 1)
        return FALSE;
    EmuScanner().WithState([&](ScannerState& s) { s.device.imaging.noLight[side] = dark != FALSE; });
    return TRUE;
}

BOOL __cdecl EmuSetRegistErrors(int errorH, int errorO)
{
    // Range is checked before narrowing to int16_t, so 40000 is refused instead of wrapping.
    if (errorH < INT16_MIN || errorH > INT16_MAX || errorO < INT16_MIN || errorO > INT16_MAX)
        return FALSE;
    EmuScanner().WithState([&](ScannerState& s) {
        s.device.scan.page.registErrorH = (int16_t)errorH;
        s.device.scan.page.registErrorO = (int16_t)errorO;
    });
    return TRUE;
}

BOOL __cdecl EmuSetSensorType(DWORD side, DWORD type)
{
    // Side must be 0 or 1 and type must fit in a byte.
    if (side > 1 || type > 0xFF)
        return FALSE;
    EmuScanner().WithState([&](ScannerState& s) { s.device.imaging.sensorType[side] = (uint8_t)type; });
    return TRUE;
}

BOOL __cdecl EmuSetBadPixels(DWORD side, DWORD colour, DWORD count)
{
    // Side must be 0 or 1 and colour 0 to 2; count has no bound.
    if (side > 1 || colour > 2)
        return FALSE;
    EmuScanner().WithState([&](ScannerState& s) { s.device.imaging.badPixels[side][colour] = count; });
    return TRUE;
}

BOOL __cdecl EmuSetBrightWindow(DWORD factor)
{
    if (factor > 64)
        return FALSE;
    // Factors above 64 are refused and 0 is stored as 1.
    EmuScanner().WithState([&](ScannerState& s) { s.device.imaging.brightWindowFactor = factor ? factor : 1; });
    return TRUE;
}

}  // extern "C"

extern "C" {

BOOL __cdecl EmuSetWindowExposure(BYTE window, DWORD percent)
{
    // ExposureIndex returns a negative value for a window it does not map; percent itself has no
    // bound.
    const int index = ExposureIndex(window);
    if (index < 0)
        return FALSE;
    EmuScanner().WithState([&](ScannerState& s) { s.device.imaging.windowExposure[index] = percent; });
    return TRUE;
}

}
