/*
 * Finds the LED drive levels for every channel of both sides. LEDAdjustment first zeroes offsets,
 * gains and LED items and runs the offset step. It then measures the dark level into m_nDarkLevel
 * and the saturation level, and turns those into six per-channel targets with MakeLEDTargets. For
 * each channel, from last to first, it clears every LED and runs LEDAdjustmentCore. The core
 * alternates applying both sides' levels with reading an averaged image, steering each side with
 * LEDSearchFirst on the first pass and LEDSearchNext afterwards. The dark level must be measured
 * before the core runs, because every pass subtracts it.
 */
#include "LEDAdjustment.h"
#include "ScannerEngine.h"

#include "AdjustSupport.h"
#include "DebugLog.h"

#include <stdlib.h>

namespace {

// Highest drive level: searches clamp to it, and the saturation read drives every LED item with
// it.
const int LEDMax = 8191;
// The core stops after this many reads even when a side has not converged.
const int SearchPasses = 32;

// MeasureSaturation switches off the first eleven of these, then SETITEM_LED_BACK_OPPBLUE.
const int AllLEDItems[12] = {23, 25, 27, 24, 26, 28, 29, 31, 33, 30, 32, 34};

} // namespace

// value = start × target / (max − dark), capped at LEDMax, with the product in 64 bits. Example:
// start 200, target 1500, max 3200, dark 200 gives 200×1500/3000 = 100. When max does not exceed
// dark the divisor is 1.
void LEDSearchFirst(LEDSearchSide& side, int nStart, int nTarget, int nMax, int nDark)
{
    const INT64 divisor = nMax > nDark ? (INT64)nMax - nDark : 1;
    const INT64 v = (INT64)nStart * nTarget / divisor;
    side.value = (int)(v > LEDMax ? LEDMax : v);
}

void LEDSearchNext(LEDSearchSide& side, int nNet, int nTarget, int nRange)
{
    int& v = side.value;
    // A value pinned at either bound ends the side before the measurement is looked at.
    if (v >= LEDMax) {
        v = LEDMax;
        side.done = TRUE;
        return;
    }
    if (v <= 1) {
        v = 1;
        side.done = TRUE;
        return;
    }
    // The deviation is taken relative to the smaller of net and target, with 0 replaced by 1 to
    // avoid dividing by zero.
    int d;
    if (nNet > nTarget)
        d = nTarget ? nTarget : 1;
    else
        d = nNet ? nNet : 1;
    const int pct = (int)((INT64)abs(nNet - nTarget) * 100 / d);
    if (pct <= nRange) {
        side.done = TRUE;
        return;
    }
    // Above target the level drops by the step (at least 1), but only while it stays above 0.
    // Below target it rises by pct percent of itself or by the step, whichever is larger. Example:
    // v 1000, step 64, net 900, target 1000 gives pct 11 and inc 110, so v becomes 1110.
    if (nNet > nTarget) {
        const int s = side.step > 1 ? side.step : 1;
        if (v > s)
            v -= s;
    } else {
        const int inc = (int)((INT64)v * pct / 100);
        v += inc > side.step ? inc : (side.step > 1 ? side.step : 1);
    }
    if (v > LEDMax)
        v = LEDMax;
    // Near the range (within 3 points above it) the step halves. A step of 1 then ends the side.
    if (pct < nRange + 3)
        side.step = side.step / 2 > 1 ? side.step / 2 : 1;
    if (side.step == 1)
        side.done = TRUE;
}

// Mode 5: target = rate% of saturation ÷ 2 (rate 100, saturation 3000 gives 1500). Mode 2 also
// divides by 3 (rate 80 gives 400), then channels 0 and 3 get a further third (133), and channels
// 2 and 5 get 1. Any other mode puts the image type in every channel.
LEDTargets MakeLEDTargets(int nModeCode, int nImageType, int nSatFront, int nSatBack, int nRateFront, int nRateBack)
{
    int tf, tb;
    if (nModeCode == 5) {
        tf = (int)((double)nRateFront * nSatFront / 100 * 0.5);
        tb = (int)((double)nRateBack * nSatBack / 100 * 0.5);
    } else if (nModeCode == 2) {
        tf = (int)((double)nRateFront * nSatFront / 100 * 0.5 / 3);
        tb = (int)((double)nRateBack * nSatBack / 100 * 0.5 / 3);
    } else {
        tf = tb = nImageType;
    }
    const int m = nModeCode == 2 ? 3 : 1;
    const bool gray = nModeCode == 2;
    LEDTargets t;
    for (int c : {0, 3}) {
        t.front[c] = tf / m;
        t.back[c] = tb / m;
    }
    for (int c : {1, 4}) {
        t.front[c] = tf;
        t.back[c] = tb;
    }
    for (int c : {2, 5}) {
        t.front[c] = gray ? 1 : tf;
        t.back[c] = gray ? 1 : tb;
    }
    return t;
}

// Clears all twelve LED items plus dropout and emphasis, so only the channel under search is lit.
void CScannerEngine::ResetLEDs()
{
    for (int item : AllLEDItems)
        ApplyItem(item, 0);
    ApplyItem(SETITEM_DROP_BOTH, 0);
    ApplyItem(SETITEM_EMPH_BOTH, 0);
}

// Each side's saturation level is the minimum of an averaged read with every LED at LEDMax. Image
// type 3 selects the colour split.
void CScannerEngine::MeasureSaturation(int& nFront, int& nBack)
{
    for (int item : AllLEDItems)
        ApplyItem(item, LEDMax);
    m_Setting.nScanCode = 253;
    CSumBuf line, front, back;
    ReadAveragedImage(line, TRUE, 0);
    SplitSides(line, m_Setting.wImageType == 3, front, back);
    nFront = (int)front.GetMin();
    nBack = (int)back.GetMin();
    DebugLog("Sensor Saturate Level Front = %d\n", nFront);
    DebugLog("Sensor Saturate Level Back = %d\n", nBack);
    for (int i = 0; i < 11; ++i)
        ApplyItem(AllLEDItems[i], 0);
    ApplyItem(SETITEM_LED_BACK_OPPBLUE, 0);
}

// Stores each side's minimum under the given offsets. The core subtracts these values from every
// later maximum.
void CScannerEngine::MeasureDarkLevel(int nFrontOffset, int nBackOffset)
{
    ApplyItem(SETITEM_OFFSET_FRONT, nFrontOffset);
    ApplyItem(SETITEM_OFFSET_BACK, nBackOffset);
    CSumBuf line, front, back;
    ReadAveragedImage(line, TRUE, 0);
    SplitSides(line, m_Setting.wImageType == 3, front, back);
    m_nDarkLevel[0] = (INT32)front.GetMin();
    m_nDarkLevel[1] = (INT32)back.GetMin();
}

// Start levels come from the profile only for image types 1 and 3; others start at 0. A step below
// 1 from the profile is replaced by 16.
void CScannerEngine::LEDAdjustmentCore(int nFrontTarget, int nBackTarget, int nFrontItem, int nBackItem)
{
    const int type = m_Setting.wImageType;
    int start[2] = {0, 0};
    if (type == 1) {
        start[0] = AdjustProfileInt("SensorGrayStartLevelFront", 200);
        start[1] = AdjustProfileInt("SensorGrayStartLevelBack", 200);
    } else if (type == 3) {
        start[0] = AdjustProfileInt("SensorColorStartLevelFront", 200);
        start[1] = AdjustProfileInt("SensorColorStartLevelBack", 200);
    }
    const int range = AdjustProfileInt("SensorTargetRange", 3);
    int step = AdjustProfileInt("LED ADJ STEP", 64);
    if (step < 1)
        step = 16;
    LEDSearchSide side[2];
    const int target[2] = {nFrontTarget, nBackTarget};
    const int item[2] = {nFrontItem, nBackItem};
    for (int k = 0; k < 2; ++k) {
        side[k].value = start[k];
        side[k].step = step;
    }
    // Both sides' current values are applied on every pass, including a finished side's last
    // value. Only unfinished sides are updated from the read.
    for (int pass = 0; pass < SearchPasses; ++pass) {
        ApplyItem(item[0], side[0].value);
        ApplyItem(item[1], side[1].value);
        CSumBuf line, halves[2];
        ReadAveragedImage(line, pass > 0, 0);
        SplitSides(line, type == 3, halves[0], halves[1]);
        for (int k = 0; k < 2; ++k) {
            if (side[k].done)
                continue;
            const int max = (int)halves[k].GetMax();
            if (pass == 0)
                LEDSearchFirst(side[k], start[k], target[k], max, m_nDarkLevel[k]);
            else
                LEDSearchNext(side[k], max - m_nDarkLevel[k], target[k], range);
        }
        if (side[0].done && side[1].done)
            break;
    }
}

// Sensor mode 32 skips the whole adjustment.
void CScannerEngine::LEDAdjustment()
{
    tagSETTING& s = m_Setting;
    if (s.bySensorMode == 32)
        return;
    PrepareAdjustScan(*this);
    s.nScanCode = 253;
    const int type = s.wImageType;
    const int mode = s.nComposition;

    const int items[][2] = {{SETITEM_OFFSET_FRONT, 0}, {SETITEM_GAIN_FRONT, 1}, {SETITEM_OFFSET_BACK, 0},
                            {SETITEM_GAIN_BACK, 1},    {SETITEM_OFFSET_GREEN, 0}, {SETITEM_GAIN_GREEN, 1}};
    for (const auto& it : items)
        ApplyItem(it[0], it[1]);
    for (int item : {23, 25, 27, 29, 31, 33, 24, 26, 28, 30, 32, 34})
        ApplyItem(item, 0);
    ApplyItem(SETITEM_DROP_BOTH, 0);
    ApplyItem(SETITEM_EMPH_BOTH, 0);
    ApplyItem(SETITEM_GAIN_FRONT, AdjustProfileInt("FrontFBRedDefaultGain", 1));
    ApplyItem(SETITEM_GAIN_BACK, AdjustProfileInt("BackFBBlueGrayEvenDefaultGain", 1));
    ApplyItem(SETITEM_GAIN_GREEN, AdjustProfileInt("FBGreenGrayOddDefaultGain", 1));

    // The offset step must come first: MeasureDarkLevel applies the offsets it leaves in
    // s.setOffset.
    OffsetAdjustmentStep();
    MeasureDarkLevel(s.setOffset.FrontAndFBRed, s.setOffset.BackAndFBBlueGrayEven);
    PostTranslatedProgress(*this, "LED Adjustment...");

    int sf = 0, sb = 0;
    MeasureSaturation(sf, sb);
    DebugLog("Resolution = %d\r\n", s.wXResolution);
    DebugLog("SaturateLevel : Front = %d, Back = %d\n", sf, sb);
    int rf = 0, rb = 0;
    // Rates are read only for modes 5 and 2; otherwise they stay 0, and MakeLEDTargets ignores
    // them.
    if (mode == 5) {
        rf = AdjustProfileInt("SensorSaturateRateColorFront", 100);
        rb = AdjustProfileInt("SensorSaturateRateColorBack", 100);
    } else if (mode == 2) {
        rf = AdjustProfileInt("SensorSaturateRateGrayFront", 80);
        rb = AdjustProfileInt("SensorSaturateRateGrayBack", 80);
    }
    const LEDTargets t = MakeLEDTargets(mode, type, sf, sb, rf, rb);
    CLEDAdjustment channels;
    for (int c = 0; c < CLEDAdjustment::Channels; ++c)
        channels.SetTargets(c, t.front[c], t.back[c]);
    // Restores the image type and composition read before the offset step and the measurements,
    // for the channel searches.
    s.wImageType = (WORD)type;
    s.nComposition = mode;

    // Channels run from the last to the first. Each is reset first, so earlier channels' levels
    // are not lit during its search; MergeLEDWords follows every channel.
    for (int c = CLEDAdjustment::Channels - 1; c >= 0; --c) {
        ResetLEDs();
        LEDAdjustmentCore(channels.GetFrontTarget(c), channels.GetBackTarget(c), channels.GetFrontItem(c),
                          channels.GetBackItem(c));
        MergeLEDWords();
    }
}
