/*
 * Captures and checks the shading references. BitAdjustment reads a black line with the LEDs
 * reset, then a white line with the stored gains, offsets and LED levels. It subtracts black from
 * white and checks both against the profile's limits, then turns the white line into coefficients
 * held in m_WhiteLine. The results stay in the engine's m_BlackLine, m_WhiteLine and m_WhitePlane.
 * SensorAdjustment runs the LED, Anapro and Bit adjustments in that order, posting a progress text
 * before each.
 */
#include "ShadingAdjustment.h"
#include "ScannerEngine.h"

#include "AdjustSupport.h"
#include "DebugLog.h"
#include "Localization.h"

#include <string.h>

namespace {

// Sides of a line: in colour plane by plane (each plane holds both sides).
void SidesByPlane(const CSumBuf& line, BOOL bColour, CSumBuf front[3], CSumBuf back[3], int& nPlanes)
{
    // Gray lines hold the front half followed by the back half, giving one plane per side.
    if (!bColour) {
        line.SplitHalves(front[0], back[0]);
        nPlanes = 1;
        return;
    }
    CSumBuf plane[3];
    line.SplitThirds(plane[0], plane[1], plane[2]);
    for (int p = 0; p < 3; ++p)
        plane[p].SplitHalves(front[p], back[p]);
    nPlanes = 3;
}

BOOL InRange(const CSumBuf& part, int nFirst, UINT nMin, UINT nMax)
{
    return CheckRange(part, nFirst, -1, nMin, nMax);
}

// Translates the profile-neutral error text and throws it as a heap CCmdError, ending
// BitAdjustment.
[[noreturn]] void LevelError(const char* pszText)
{
    throw new CCmdError(TranslateString(pszText));
}

// The temporary folder with its separator, and the dump of a line there.
void DumpLine(const CSumBuf& line, const char* pszName)
{
    char dir[MAX_PATH] = "";
    const DWORD n = GetTempPathA(MAX_PATH, dir);
    // If the temporary path cannot be read, no dump is written and the adjustment goes on.
    if (n == 0 || n >= MAX_PATH)
        return;
    CString path;
    path.Format("%s%s", dir, pszName);
    DebugLog("Dump Text %s\n", (const char*)path);
    line.SaveText((const char*)path);
}

// Byte counts for memset: indices 0 through COLOROPT_EMBOSSBACK, or 0 through COLOROPT_EMPHBACK,
// of byColorOption.
const int ColourOptionsOff = COLOROPT_EMBOSSBACK + 1;
const int ColourOptionsAfter = COLOROPT_EMPHBACK + 1;

} // namespace

ShadingLimits ReadShadingLimits()
{
    ShadingLimits l;
    l.bCheckBlack = AdjustProfileInt("BlackDataLevelCheck", 1) != 0;
    l.nBlackMin = (UINT)AdjustProfileInt("BlackDataLevelCheckMin", 1);
    l.nBlackMax = (UINT)AdjustProfileInt("BlackDataLevelCheckMax", 8190);
    l.bCheckWhite = AdjustProfileInt("WhiteDataLevelCheck", 1) != 0;
    l.nWhiteMin = (UINT)AdjustProfileInt("WhiteDataLevelCheckMin", 100);
    l.nWhiteMax = (UINT)AdjustProfileInt("WhiteDataLevelCheckMax", 8190);
    const int front = AdjustProfileInt("IgnorePixelsFront", 0);
    const int back = AdjustProfileInt("IgnorePixelsBack", 0);
    // A negative ignore count is stored as 0, so a negative value cannot be passed on as a
    // first-pixel index.
    l.nIgnoreFront = front > 0 ? front : 0;
    l.nIgnoreBack = back > 0 ? back : 0;
    return l;
}

const char* CheckBlackLevels(const CSumBuf& black, BYTE bySensorMode, BOOL bColour, const ShadingLimits& l)
{
    if (!l.bCheckBlack)
        return nullptr;
    // In sensor mode 32 the sides are not halves of the line. Colour is checked as interleaved
    // triples and gray as even and odd pixels, both skipping the front ignore count.
    if (bySensorMode == 32) {
        if (bColour) {
            CSumBuf part[3];
            black.SplitTriples(part[0], part[1], part[2]);
            static const char* const texts[3] = {"Black Level Error - Red", "Black Level Error - Green",
                                                 "Black Level Error - Blue"};
            for (int p = 0; p < 3; ++p)
                if (!InRange(part[p], l.nIgnoreFront, l.nBlackMin, l.nBlackMax))
                    return texts[p];
            return nullptr;
        }
        CSumBuf even, odd;
        black.SplitPairs(even, odd);
        if (!InRange(even, l.nIgnoreFront, l.nBlackMin, l.nBlackMax))
            return "Black Level Error - Even";
        if (!InRange(odd, l.nIgnoreFront, l.nBlackMin, l.nBlackMax))
            return "Black Level Error - Odd";
        return nullptr;
    }
    CSumBuf front[3], back[3];
    int planes = 0;
    SidesByPlane(black, bColour, front, back, planes);
    // Every front plane is checked before any back plane, so a line bad on both sides reports
    // "Front".
    for (int p = 0; p < planes; ++p)
        if (!InRange(front[p], l.nIgnoreFront, l.nBlackMin, l.nBlackMax))
            return "Black Level Error - Front";
    for (int p = 0; p < planes; ++p)
        if (!InRange(back[p], l.nIgnoreBack, l.nBlackMin, l.nBlackMax))
            return "Black Level Error - Back";
    return nullptr;
}

void SplitWhitePlanes(const CSumBuf& white, BYTE bySensorMode, BOOL bColour, CSumBuf planes[3])
{
    if (bColour) {
        if (bySensorMode == 32)
            white.SplitTriples(planes[0], planes[1], planes[2]);
        else
            white.SplitThirds(planes[0], planes[1], planes[2]);
    } else if (bySensorMode == 32) {
        white.SplitPairs(planes[0], planes[1]);
    } else {
        planes[0] = white;
    }
}

const char* CheckWhiteLevels(const CSumBuf planes[3], int nPlanes, BYTE bySensorMode, const ShadingLimits& l)
{
    if (!l.bCheckWhite)
        return nullptr;
    for (int p = 0; p < nPlanes && p < 3; ++p) {
        // Only in sensor mode 16 does each plane hold two halves, each checked with its own side's
        // ignore count. Otherwise the whole plane is judged as the front.
        if (bySensorMode == 16) {
            CSumBuf front, back;
            planes[p].SplitHalves(front, back);
            if (!InRange(front, l.nIgnoreFront, l.nWhiteMin, l.nWhiteMax))
                return "White Level Error - Front";
            if (!InRange(back, l.nIgnoreBack, l.nWhiteMin, l.nWhiteMax))
                return "White Level Error - Back";
        } else if (!InRange(planes[p], l.nIgnoreFront, l.nWhiteMin, l.nWhiteMax)) {
            return "White Level Error - Front";
        }
    }
    return nullptr;
}

void MakeWhiteCoefficients(CSumBuf& white, UINT nTarget)
{
    // With the default target 4094, scaled is 1048064, so a white value of 2000 becomes 524. Zero
    // values are skipped, which avoids dividing by zero.
    const UINT scaled = (nTarget * 256u) & 0xFFFFFFu;
    for (int i = 0; i < white.GetSize(); ++i) {
        const UINT v = white[i];
        if (v)
            white[i] = scaled / v;
    }
}

void CScannerEngine::BitAdjustment()
{
    tagSETTING& s = m_Setting;
    CmdUpdateScanMode();
    PrepareAdjustScan(*this);
    // Colour options are cleared so the black and white reads are not processed by drop-out or
    // emphasis.
    memset(s.byColorOption, 0, ColourOptionsOff);
    const ShadingLimits limits = ReadShadingLimits();
    const BOOL colour = s.wImageType == 3;

    s.nScanCode = 255;
    ResetLEDs();
    // The black line is read with the stored gains but the LEDs reset.
    s.setGain = s.setGainStored;
    ReadAveragedImage(m_BlackLine, TRUE, 0);
    if (m_bWriteLog)
        DumpLine(m_BlackLine, "Black.txt");
    if (const char* text = CheckBlackLevels(m_BlackLine, s.bySensorMode, colour, limits))
        LevelError(text);

    s.setGain = s.setGainStored;
    s.setOffset = s.setOffsetStored;
    s.setLEDFront = s.setLEDFrontStored;
    s.setLEDBack = s.setLEDBackStored;
    s.nScanCode = 254;
    ReadAveragedImage(m_WhiteLine, TRUE, 0);
    if (m_bWriteLog)
        DumpLine(m_WhiteLine, "Shading.txt");
    // The white level is measured above black, so the checks and coefficients use the sensor's
    // response to light only.
    m_WhiteLine.Subtract(m_BlackLine);

    SplitWhitePlanes(m_WhiteLine, s.bySensorMode, colour, m_WhitePlane);
    if (const char* text = CheckWhiteLevels(m_WhitePlane, colour ? 3 : 1, s.bySensorMode, limits))
        LevelError(text);

    MakeWhiteCoefficients(m_WhiteLine, (UINT)AdjustProfileInt("WhiteTargetVal", 4094));
    if (m_bWriteLog)
        DumpLine(m_WhiteLine, "whiteR.txt");
    // This clears a wider range than the earlier memset, through COLOROPT_EMPHBACK, so the scan
    // that follows starts without colour options.
    memset(s.byColorOption, 0, ColourOptionsAfter);
}

void CScannerEngine::SensorAdjustment()
{
    PostTranslatedProgress(*this, "Sensor Adjustment Start...");
    CmdUpdateScanMode();
    PostTranslatedProgress(*this, "LED Adjustment...");
    LEDAdjustment();
    PostTranslatedProgress(*this, "Anapro Adjustment...");
    AnaproAdjustment();
    PostTranslatedProgress(*this, "Bit Adjustment...");
    BitAdjustment();
}
