/*
 * Adjusts the analog front end: offsets from a dark read, and gains through repeated reads toward
 * a target peak level. Three channel slots are used throughout: index 0 for the front or red word,
 * 1 for back or blue/gray-even, and 2 for green/gray-odd. The sensor mode and image type decide
 * which slots a read measures. Each step keeps its result in the stored copy in m_Setting; the
 * gain step reads those stored copies back, and AnaproAdjustment copies the stored gain to the
 * live one at the end. An out-of-range result throws CCmdError through AdjustmentFailed.
 */
#include "AnaproAdjustment.h"
#include "ScannerEngine.h"

#include "AdjustSupport.h"
#include "DebugLog.h"

namespace {

// A search whose gain keeps leaving the range is a fault of the unit.
const int GainPasses = 32;
// Marks a slot whose offset is still to be computed from its dark level.
const int Unmeasured = -1;

[[noreturn]] void AdjustmentFailed()
{
    throw new CCmdError("Adjustment failed.");
}

enum { SplitHalves = 0, SplitColourTriples = 1, SplitGrayPairs = 2 };

int SplitModeOf(const tagSETTING& s)
{
    if (s.bySensorMode == 16)
        return SplitHalves;
    return s.wImageType == 3 ? SplitColourTriples : SplitGrayPairs;
}

} // namespace

int OffsetForLevel(int nLevel, int nGain, int nMin)
{
    // Example: gain 35, level 100 and minimum 10 give 300 * 90 * 2000 / 2743650 = 19. The result
    // is capped at 255 and is negative when the level is under the minimum.
    const INT64 r = (INT64)(335 - nGain) * (nLevel - nMin) * 2000 / 2743650;
    return (int)(r > 255 ? 255 : r);
}

INT64 NextGain(INT64 nGain, int nLevel, int nTarget, int nHigh)
{
    // Example: gain 35, level 2000 and target 4000 give 335 - (300 * 2000 * 335 / 4000) / 335 =
    // 335 - 150 = 185, which is then capped at nHigh.
    const INT64 g = 335 - ((335 - nGain) * nLevel * 335 / nTarget) / 335;
    return g < nHigh ? g : nHigh;
}

void CScannerEngine::OffsetAdjustmentStep()
{
    PrepareAdjustScan(*this);
    m_Setting.nScanCode = 255;
    const int offset = AdjustProfileInt("VBOffsetMin", 10);
    PostTranslatedProgress(*this, "Offset Adjustment ...");
    OffsetAdjsutment(offset);
    // Kept so that GainAdjustmentStep can restore it before its own reads.
    m_Setting.setOffsetStored = m_Setting.setOffset;
}

void CScannerEngine::OffsetAdjsutment(int nOffset)
{
    tagSETTING& s = m_Setting;
    DebugLog("OffsetAdjsutment\n");
    const bool mode16 = s.bySensorMode == 16;
    const bool mode32 = s.bySensorMode == 32;
    const bool colour = s.wImageType == 3;
    int result[3];
    // In mode 16 slot 0 is computed, and slot 1 too when duplex; in mode 32 slots 1 and 2 are
    // computed, and slot 0 too in colour; in any other mode slot 2's mark is cleared below, so all
    // three offsets end at 0.
    result[0] = mode16 || (mode32 && colour) ? Unmeasured : 0;
    result[1] = (mode16 && s.bDuplex) || mode32 ? Unmeasured : 0;
    result[2] = !mode16 ? Unmeasured : 0;
    const int max = AdjustProfileInt("Offset ADJ Max Data", 200);
    const int min = AdjustProfileInt("Offset ADJ Min Data", 10);
    // All three offsets get the same trial value before the dark read.
    ApplyItem(SETITEM_OFFSET_FRONT, nOffset);
    ApplyItem(SETITEM_OFFSET_BACK, nOffset);
    ApplyItem(SETITEM_OFFSET_GREEN, nOffset);

    CSumBuf line, part[3];
    ReadAveragedImage(line, TRUE, 0);
    if (!mode32) {
        SplitSides(line, colour, part[0], part[1]);
        m_nDarkLevel[0] = (INT32)part[0].GetMin();
        m_nDarkLevel[1] = (INT32)part[1].GetMin();
        result[2] = 0;
    } else if (!colour) {
        line.SplitPairs(part[1], part[2]);
        m_nDarkLevel[1] = (INT32)part[1].GetMin();
        m_nDarkLevel[2] = (INT32)part[2].GetMin();
        result[0] = 0;
    } else {
        line.SplitTriples(part[0], part[1], part[2]);
        for (int j = 0; j < 3; ++j)
            m_nDarkLevel[j] = (INT32)part[j].GetMin();
    }
    DebugLog("Offset Front or FB Red: %d (Min = %d)\n", nOffset, m_nDarkLevel[0]);
    DebugLog("Offset Back or FB Blue Gray Even: %d (Min = %d)\n", nOffset, m_nDarkLevel[1]);
    DebugLog("Offset FB Green Gray Odd: %d (Min = %d)\n", nOffset, m_nDarkLevel[2]);
    // Only slots 0 and 2 are checked here; slot 1 goes straight to the computation.
    if ((result[0] == Unmeasured && m_nDarkLevel[0] < min) || (result[2] == Unmeasured && m_nDarkLevel[2] < min))
        AdjustmentFailed();
    const int gain[3] = {s.setGain.FrontAndFBRed, s.setGain.BackAndFBBlueGrayEven, s.setGain.FBGreenGrayOdd};
    for (int j = 0; j < 3; ++j) {
        if (result[j] != Unmeasured)
            continue;
        const int level = m_nDarkLevel[j];
        // With minimum 10 and maximum 200, a level of 150 keeps the trial offset, while a level of
        // 250 takes OffsetForLevel(250, gain, 10).
        result[j] = level >= min && level <= max ? nOffset : OffsetForLevel(level, gain[j], min);
    }
    for (int r : result)
        if (r < 0)
            AdjustmentFailed();
    s.setOffset.FrontAndFBRed = (BYTE)result[0];
    s.setOffset.BackAndFBBlueGrayEven = (BYTE)result[1];
    s.setOffset.FBGreenGrayOdd = (BYTE)result[2];
}

void CScannerEngine::GainAdjustmentStep()
{
    tagSETTING& s = m_Setting;
    PrepareAdjustScan(*this);
    s.nScanCode = 253;
    const int grayMin = AdjustProfileInt("GrayGainMin", 35);
    const int redMin = AdjustProfileInt("RedGainMin", 35);
    // The gain reads start from the stored LED and offset values, not from whatever earlier reads
    // left live.
    s.setLEDFront = s.setLEDFrontStored;
    s.setLEDBack = s.setLEDBackStored;
    s.setOffset = s.setOffsetStored;
    const int gainMax = (int)m_Settings.m_GainMax;
    if (s.wImageType == 3) {
        PostTranslatedProgress(*this, "Gain Adjustment...");
        SelectScanMode(SCANMODE_COLOR);
        GainAdjsutment(redMin, gainMax);
    } else if (s.wImageType == 1) {
        PostTranslatedProgress(*this, "Gain Adjustment...");
        SelectScanMode(SCANMODE_GRAY);
        GainAdjsutment(grayMin, gainMax);
    } else {
        // Image types other than 3 and 1 leave both the gain and its stored copy untouched.
        return;
    }
    s.setGainStored = s.setGain;
}

void CScannerEngine::GainAdjsutment(int nLow, int nHigh)
{
    tagSETTING& s = m_Setting;
    DebugLog("GainAdjsutment\n");
    INT64 g[3] = {nLow, nLow, nLow};
    BOOL done[3] = {FALSE, FALSE, FALSE};
    const int split = SplitModeOf(s);
    // Slots the read cannot measure start as done: green in halves mode, front in gray pairs.
    if (split == SplitHalves)
        done[2] = TRUE;
    else if (split == SplitGrayPairs)
        done[0] = TRUE;
    const int target = GetGainTarget();
    bool finished = false;
    for (int pass = 0; pass < GainPasses && !finished; ++pass) {
        ApplyItem(SETITEM_GAIN_FRONT, (int)g[0]);
        ApplyItem(SETITEM_GAIN_BACK, (int)g[1]);
        ApplyItem(SETITEM_GAIN_GREEN, (int)g[2]);
        CSumBuf line, part[3];
        ReadAveragedImage(line, pass == 0, 0);
        int level[3] = {0, 0, 0};
        if (split == SplitHalves) {
            SplitSides(line, s.wImageType == 3, part[0], part[1]);
            level[0] = (int)part[0].GetMax();
            level[1] = (int)part[1].GetMax();
        } else if (split == SplitColourTriples) {
            // Colour triples fill slots 0, 2 and 1, in that order.
            line.SplitTriples(part[0], part[2], part[1]);
            for (int j = 0; j < 3; ++j)
                level[j] = (int)part[j].GetMax();
        } else {
            line.SplitPairs(part[1], part[2]);
            level[1] = (int)part[1].GetMax();
            level[2] = (int)part[2].GetMax();
        }
        for (int j = 0; j < 3; ++j) {
            if (done[j])
                continue;
            // From the second pass on, a slot whose applied gain lay within nLow to nHigh is
            // marked done; its gain is still recomputed below unless the level saturated.
            if (pass > 0 && g[j] >= nLow && g[j] <= nHigh)
                done[j] = TRUE;
            // A level of 4095 or more leaves the gain as it was for the next pass.
            if (level[j] >= 4095)
                continue;
            g[j] = NextGain(g[j], level[j], target, nHigh);
        }
        finished = done[0] && done[1] && done[2];
    }
    if (!finished)
        AdjustmentFailed();
    // Only the words of measured slots are written; the back word is written in every mode.
    if (split != SplitGrayPairs)
        s.setGain.FrontAndFBRed = (BYTE)g[0];
    s.setGain.BackAndFBBlueGrayEven = (BYTE)g[1];
    if (split != SplitHalves)
        s.setGain.FBGreenGrayOdd = (BYTE)g[2];
    DebugLog("Gain Adjustment Front(%d), Back(%d)\n", s.setGain.FrontAndFBRed, s.setGain.BackAndFBBlueGrayEven);
}

void CScannerEngine::AnaproAdjustment()
{
    tagSETTING& s = m_Setting;
    ApplyItem(SETITEM_GAIN_ALL, 0);
    ApplyItem(SETITEM_OFFSET_ALL, 0);
    for (int item : {SETITEM_OFFSET_FRONT, SETITEM_GAIN_FRONT, SETITEM_OFFSET_BACK, SETITEM_GAIN_BACK,
                     SETITEM_OFFSET_GREEN, SETITEM_GAIN_BACK})
        ApplyItem(item, 0);
    ResetLEDs();
    OffsetAdjustmentStep();
    GainAdjustmentStep();
    // Offsets are measured again under the new gains.
    OffsetAdjustmentStep();
    // The stored gain becomes live; when the gain step returned early, this is the gain stored
    // before it.
    s.setGain = s.setGainStored;
    const tagAFESET* g = s.setGainMode;
    DebugLog("Gain Gray  Front (%d)\n", g[MODESET_GRAY].FrontAndFBRed);
    DebugLog("Gain Gray  Back  (%d)\n", g[MODESET_GRAY].BackAndFBBlueGrayEven);
    DebugLog("Gain Red   Front (%d)\n", g[MODESET_REDDROP].FrontAndFBRed);
    DebugLog("Gain Green Front (%d)\n", g[MODESET_GREENDROP].FrontAndFBRed);
    DebugLog("Gain Blue  Front (%d)\n", g[MODESET_BLUEDROP].FrontAndFBRed);
    DebugLog("Gain Red Emphasis Front (%d)\n", g[MODESET_REDEMPH].FrontAndFBRed);
    DebugLog("Gain Emboss Front(%d)\n", g[MODESET_EMBOSS].FrontAndFBRed);
}
