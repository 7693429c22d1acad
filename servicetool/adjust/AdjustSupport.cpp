/*
 * Shared pieces of the sensor adjustments: a fixed six-channel LED table, progress texts
 * translated before posting, integers from the application profile, the read geometry and
 * calibration reads, copies between the live analog settings and their stored forms, debug dumps,
 * analog values loaded from the scanning driver's registry key, and small level computations. The
 * calibration reads change m_Setting in place, and ReadCalibrationLine puts the caller's colour
 * options back even when the read throws. Values that cannot be read from the registry load as 0,
 * and the getters and computations return 0 on out-of-range arguments.
 */
#include "AdjustSupport.h"
#include "ScannerEngine.h"

#include "DebugLog.h"
#include "Localization.h"
#include "RegKeyHandle.h"
#include "WinApp.h"

#include <string.h>
#include <vector>

// ---- LED channel table ----------------------------------------------------

CLEDAdjustment::CLEDAdjustment()
{
    // Channel i gets item codes 23 + 2i and 24 + 2i, so channel 2 has 27 front and 28 back; both
    // targets start at 0.
    for (int i = 0; i < Channels; ++i)
        m_Entry[i] = {0, 0, 23 + 2 * i, 24 + 2 * i};
}

void CLEDAdjustment::SetTargets(int nChannel, int nFront, int nBack)
{
    // Out-of-range channels are ignored, matching the getters, which return 0 for them.
    if (nChannel < 0 || nChannel >= Channels)
        return;
    m_Entry[nChannel].frontTarget = nFront;
    m_Entry[nChannel].backTarget = nBack;
}

int CLEDAdjustment::GetFrontTarget(int nChannel)
{
    return nChannel >= 0 && nChannel < Channels ? m_Entry[nChannel].frontTarget : 0;
}

int CLEDAdjustment::GetBackTarget(int nChannel)
{
    return nChannel >= 0 && nChannel < Channels ? m_Entry[nChannel].backTarget : 0;
}

int CLEDAdjustment::GetFrontItem(int nChannel)
{
    return nChannel >= 0 && nChannel < Channels ? m_Entry[nChannel].frontItem : 0;
}

int CLEDAdjustment::GetBackItem(int nChannel)
{
    return nChannel >= 0 && nChannel < Channels ? m_Entry[nChannel].backItem : 0;
}

// ---- progress and profile -------------------------------------------------

void PostTranslatedProgress(CScannerEngine& scanner, const char* pszText)
{
    const int nLength = GetTranslatedLength(pszText);
    if (nLength <= 0) {
        scanner.PostProgress(nullptr);
        return;
    }
    // One byte more than the translated length, all zeroed, leaving room for the terminator.
    std::vector<char> buffer((size_t)nLength + 1, 0);
    TranslateText(buffer.data(), buffer.size(), pszText);
    scanner.PostProgress(buffer.data());
}

int AdjustProfileInt(const char* pszEntry, int nDefault)
{
    CWinApp* pApp = AfxGetApp();
    // Without an application object the default comes back without reading the profile.
    return pApp ? (int)pApp->GetProfileInt("Scanner", pszEntry, nDefault) : nDefault;
}

// ---- reads ----------------------------------------------------------------

namespace {

// The geometry every adjustment read shares.
void SetAdjustGeometry(CScannerEngine& scanner)
{
    tagSETTING& s = scanner.m_Setting;
    // Sensor mode 16 sets duplex; any other mode clears it.
    s.bDuplex = s.bySensorMode == 16 ? 1 : 0;
    scanner.SetDpi(s.wXResolution);
    s.wBitsPerSample = 12;
    // Full sensor width; the line length in bytes is derived from that width after the bit depth
    // is set.
    s.nPixelsPerLine = scanner.GetMaxPixels();
    s.nBytesPerLine = scanner.GetBytesPerLine(s.nPixelsPerLine);
    s.nLines = 8;
}

const int CalibrationReads = 6;
// Count of option bytes saved and restored around a calibration read: indices 0 to
// COLOROPT_EMBOSSFRONT of byColorOption.
const int ColourOptionsOff = COLOROPT_EMBOSSFRONT + 1;

} // namespace

void PrepareAdjustScan(CScannerEngine& scanner)
{
    SetAdjustGeometry(scanner);
    scanner.m_Setting.byFilter = 0;
    scanner.m_Setting.bWindowOption = 0;
}

void CScannerEngine::ReadCalibrationLine(CSumBuf& sum)
{
    tagSETTING& s = m_Setting;
    SetAdjustGeometry(*this);
    // The colour options are the caller's: they come back whatever ends the
    // read, a device error, a memory failure or success.
    struct RestoreColourOptions {
        tagSETTING& s;
        BYTE saved[ColourOptionsOff];
        explicit RestoreColourOptions(tagSETTING& setting) : s(setting) { memcpy(saved, s.byColorOption, sizeof saved); }
        ~RestoreColourOptions() { memcpy(s.byColorOption, saved, sizeof saved); }
    } restore(s);
    // Zeroed for the read only; the guard above brings the saved values back when the method
    // leaves.
    memset(s.byColorOption, 0, sizeof restore.saved);
    ReadAveragedImage(sum, TRUE, 0);
    // Filter and window option are cleared only when the read returns; a throw skips these lines.
    s.byFilter = 0;
    s.bWindowOption = 0;
}

void CScannerEngine::ReadSettledLine(CSumBuf& sum)
{
    // Scan code 255 is set once; the six reads below all use it, each redoing the geometry and
    // option handling.
    m_Setting.nScanCode = 255;
    for (int i = 0; i < CalibrationReads; ++i)
        ReadCalibrationLine(sum);
}

// ---- analog set -----------------------------------------------------------

void CScannerEngine::GetAnalogSet(tagANALOGSET& set) const
{
    // Zeroed first so any member of the set not copied below reads as 0.
    memset(&set, 0, sizeof set);
    set.setLEDFront = m_Setting.setLEDFront;
    set.setLEDBack = m_Setting.setLEDBack;
    set.setGain = m_Setting.setGain;
    set.setOffset = m_Setting.setOffset;
}

// Only the four groups are taken; the stored copies and all other settings stay as they were.
void CScannerEngine::SetAnalogSet(const tagANALOGSET& set)
{
    m_Setting.setLEDFront = set.setLEDFront;
    m_Setting.setLEDBack = set.setLEDBack;
    m_Setting.setGain = set.setGain;
    m_Setting.setOffset = set.setOffset;
}

void CScannerEngine::StoreAnalogLEDs(const tagANALOGSET& set)
{
    m_Setting.setLEDFront = set.setLEDFront;
    m_Setting.setLEDBack = set.setLEDBack;
}

void CScannerEngine::MergeLEDWords()
{
    tagSETTING& s = m_Setting;
    WORD tagLEDSET::*const words[] = {&tagLEDSET::Red,         &tagLEDSET::Green,         &tagLEDSET::Blue,
                                      &tagLEDSET::OppositeRed, &tagLEDSET::OppositeGreen, &tagLEDSET::OppositeBlue};
    for (WORD tagLEDSET::*w : words) {
        // Only non-zero live words overwrite the stored ones: a front Red of 0 with a stored 300
        // keeps 300, while 150 replaces it. Front and back are merged independently.
        if (s.setLEDFront.*w)
            s.setLEDFrontStored.*w = s.setLEDFront.*w;
        if (s.setLEDBack.*w)
            s.setLEDBackStored.*w = s.setLEDBack.*w;
    }
}

int CScannerEngine::GetGainTarget() const
{
    return GainTargetFor(m_Setting.bySensorMode);
}

// ---- logs -----------------------------------------------------------------

void CScannerEngine::LogAnalogSet(const char* pszStep) const
{
    const tagSETTING& s = m_Setting;
    // A null step name is logged as question marks.
    const char* name = pszStep ? pszStep : "???";
    DebugLog("\t%s result------------------->\n", name);
    DebugLog("\t\tGain Front : %d, Back %d\n", s.setGain.FrontAndFBRed, s.setGain.BackAndFBBlueGrayEven);
    DebugLog("\t\tOffset Front : %d, Back %d\n", s.setOffset.FrontAndFBRed, s.setOffset.BackAndFBBlueGrayEven);
    DebugLog("\t\tLED Front : (%d, %d, %d), Back : (%d, %d, %d)\n", s.setLEDFront.Red, s.setLEDFront.Green,
             s.setLEDFront.Blue, s.setLEDBack.Red, s.setLEDBack.Green, s.setLEDBack.Blue);
    DebugLog("\t%s result <-------------------\n", name);
}

void CScannerEngine::DumpSetting(const tagSETTING& p) const
{
    // Name and value pairs logged in table order, each widened to int.
    const struct {
        const char* name;
        int value;
    } lines[] = {
        {"setGain.FrontAndFBRed", p.setGain.FrontAndFBRed},
        {"setGain.FBGreenGrayOdd", p.setGain.FBGreenGrayOdd},
        {"setGain.FrontPara1", p.setGain.FrontPara1},
        {"setGain.FrontPara2", p.setGain.FrontPara2},
        {"setGain.FrontPara3", p.setGain.FrontPara3},
        {"setOffset.FrontAndFBRed", p.setOffset.FrontAndFBRed},
        {"setOffset.FBGreenGrayOdd", p.setOffset.FBGreenGrayOdd},
        {"setOffset.FrontPara1", p.setOffset.FrontPara1},
        {"setOffset.FrontPara2", p.setOffset.FrontPara2},
        {"setOffset.FrontPara3", p.setOffset.FrontPara3},
        {"setGain.BackPara1", p.setGain.BackPara1},
        {"setGain.BackPara2", p.setGain.BackPara2},
        {"setGain.BackPara3", p.setGain.BackPara3},
        {"setLEDFront.Red", p.setLEDFront.Red},
        {"setLEDFront.Green", p.setLEDFront.Green},
        {"setLEDFront.Blue", p.setLEDFront.Blue},
        {"setLEDFront.OppositeRed", p.setLEDFront.OppositeRed},
        {"setLEDFront.OppositeGreen", p.setLEDFront.OppositeGreen},
        {"setLEDFront.OppositeBlue", p.setLEDFront.OppositeBlue},
        {"setGain.BackAndFBBlueGrayEven", p.setGain.BackAndFBBlueGrayEven},
        {"setOffset.BackAndFBBlueGrayEven", p.setOffset.BackAndFBBlueGrayEven},
        {"setLEDBack.Red", p.setLEDBack.Red},
        {"setLEDBack.Green", p.setLEDBack.Green},
        {"setLEDBack.Blue", p.setLEDBack.Blue},
        {"setLEDBack.OppositeRed", p.setLEDBack.OppositeRed},
        {"setLEDBack.OppositeGreen", p.setLEDBack.OppositeGreen},
        {"setLEDBack.OppositeBlue", p.setLEDBack.OppositeBlue},
    };
    for (const auto& line : lines)
        DebugLog("pSetting->%s : %d\r\n", line.name, line.value);
}

// ---- driver settings ------------------------------------------------------

namespace {

const char kDriverKey[] = "Software\\Tarvo Electronics Inc.\\OvnLumbra\\OvnLmb\\General";

DWORD ReadDriverValue(HKEY hKey, const char* pszName)
{
    DWORD value = 0, type = 0, size = sizeof value;
    // Any failure gives 0: no key, no such value, a type other than REG_DWORD or a size other than
    // four bytes.
    if (!hKey || RegQueryValueExA(hKey, pszName, nullptr, &type, (BYTE*)&value, &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
        return 0;
    return value;
}

} // namespace

void CScannerEngine::LoadDriverAnalogSet()
{
    // The key belongs to the scanning driver: read it, never create it.
    CRegKeyHandle hKey;
    // A lookup that fails reads as 0, so the values below are all 0 when nothing can be read.
    hKey.Open(HKEY_CURRENT_USER, kDriverKey, KEY_READ);
    tagSETTING& s = m_Setting;
    // Registry DWORDs are truncated to a byte: 300 becomes 44.
    const BYTE gainFront = (BYTE)ReadDriverValue(hKey, "FeederGain.Front");
    // One front gain fills every front gain word; the offsets, back gains and LED words below are
    // spread the same way, each LED colour also filling its opposite word.
    s.setGain.FrontAndFBRed = s.setGain.FBGreenGrayOdd = gainFront;
    s.setGain.FrontPara1 = s.setGain.FrontPara2 = s.setGain.FrontPara3 = gainFront;
    const BYTE offsetFront = (BYTE)ReadDriverValue(hKey, "FeederOffset.Front");
    s.setOffset.FrontAndFBRed = s.setOffset.FBGreenGrayOdd = offsetFront;
    s.setOffset.FrontPara1 = s.setOffset.FrontPara2 = s.setOffset.FrontPara3 = offsetFront;
    const BYTE gainBack = (BYTE)ReadDriverValue(hKey, "FeederGain.Back");
    s.setGain.BackPara1 = s.setGain.BackPara2 = s.setGain.BackPara3 = gainBack;
    s.setGain.BackAndFBBlueGrayEven = gainBack;
    s.setLEDFront.Red = s.setLEDFront.OppositeRed = (WORD)ReadDriverValue(hKey, "FeederColorLight.Front.Red");
    s.setLEDFront.Green = s.setLEDFront.OppositeGreen = (WORD)ReadDriverValue(hKey, "FeederColorLight.Front.Green");
    s.setLEDFront.Blue = s.setLEDFront.OppositeBlue = (WORD)ReadDriverValue(hKey, "FeederColorLight.Front.Blue");
    const BYTE offsetBack = (BYTE)ReadDriverValue(hKey, "FeederOffset.Back");
    s.setOffset.BackAndFBBlueGrayEven = offsetBack;
    s.setOffset.BackPara1 = s.setOffset.BackPara2 = s.setOffset.BackPara3 = offsetBack;
    s.setLEDBack.Red = s.setLEDBack.OppositeRed = (WORD)ReadDriverValue(hKey, "FeederColorLight.Back.Red");
    s.setLEDBack.Green = s.setLEDBack.OppositeGreen = (WORD)ReadDriverValue(hKey, "FeederColorLight.Back.Green");
    s.setLEDBack.Blue = s.setLEDBack.OppositeBlue = (WORD)ReadDriverValue(hKey, "FeederColorLight.Back.Blue");
}

// ---- computations ---------------------------------------------------------

int GainTargetFor(BYTE bySensorMode)
{
    return bySensorMode == 16 ? 3685 : 4000;
}

BOOL CheckRange(const CSumBuf& sum, int nFirst, int nCount, UINT nMin, UINT nMax)
{
    DebugLog("Check Range Min = %d, Max = %d, Start = %d, Length = %d\n", (int)nMin, (int)nMax, nFirst, nCount);
    // Maximum is tested before minimum, and only the first failing bound is logged. Both compare
    // unsigned, so a minimum of 0 can never fail.
    const UINT max = sum.GetMaxIn(nFirst, nCount);
    if (max > nMax) {
        DebugLog("Check Range - Max Error = %d\n", (int)max);
        return FALSE;
    }
    const UINT min = sum.GetMinIn(nFirst, nCount);
    if (min < nMin) {
        DebugLog("Check Range - Min Error = %d\n", (int)min);
        return FALSE;
    }
    return TRUE;
}

int Interpolate(int x0, int y0, int x1, int y1, int y)
{
    // A flat line would divide by zero; a target of 0 also returns 0. Example: (10, 100) and (20,
    // 300) at y 200 give (10*200 - 100*20 + 10*300) / 200 = 15.
    if (y == 0 || y1 == y0)
        return 0;
    // 64-bit so that levels far outside the sensor's range cannot overflow.
    const INT64 num = (INT64)(x1 - x0) * y - (INT64)y0 * x1 + (INT64)x0 * y1;
    return (int)(num / (y1 - y0));
}

namespace {

void DropOut(tagLEDSET& led, BYTE byDrop, BYTE bySwitchOff)
{
    // Drop-out keeps one colour: 1 keeps red, 2 green, 3 blue; other values change nothing.
    switch (byDrop) {
    case 1: led.Green = led.Blue = 0; break;
    case 2: led.Red = led.Blue = 0; break;
    case 3: led.Red = led.Green = 0; break;
    default: break;
    }
    // Switch-off then zeroes one colour after the drop-out: 1 red, 2 green, 3 blue.
    switch (bySwitchOff) {
    case 1: led.Red = 0; break;
    case 2: led.Green = 0; break;
    case 3: led.Blue = 0; break;
    default: break;
    }
}

} // namespace

void ApplyColourDropout(tagSETTING& s)
{
    // Each side uses its own drop and emphasis options.
    DropOut(s.setLEDFront, s.byColorOption[COLOROPT_DROPFRONT], s.byColorOption[COLOROPT_EMPHFRONT]);
    DropOut(s.setLEDBack, s.byColorOption[COLOROPT_DROPBACK], s.byColorOption[COLOROPT_EMPHBACK]);
}

void SplitSides(const CSumBuf& line, BOOL bColour, CSumBuf& front, CSumBuf& back)
{
    // A monochrome line is simply halved into front and back.
    if (!bColour) {
        line.SplitHalves(front, back);
        return;
    }
    CSumBuf plane[3], f[3], b[3];
    // Each third is one plane; each plane's first half goes to the front and its second half to
    // the back, and the halves are joined in plane order.
    line.SplitThirds(plane[0], plane[1], plane[2]);
    for (int p = 0; p < 3; ++p)
        plane[p].SplitHalves(f[p], b[p]);
    CSumBuf joined;
    joined.Concat(f[0], f[1]);
    front.Concat(joined, f[2]);
    joined.Concat(b[0], b[1]);
    back.Concat(joined, b[2]);
}

CString AdjustTempFile(const char* pszName)
{
    char dir[MAX_PATH] = {};
    DWORD n = GetTempPathA(MAX_PATH, dir);
    // A failed call or a path that would not fit leaves the folder empty, giving the bare name.
    if (n == 0 || n >= MAX_PATH)
        dir[0] = 0;
    return CString(dir) + pszName;
}
