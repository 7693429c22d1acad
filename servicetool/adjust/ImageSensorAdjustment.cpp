/*
 * The image sensor's analog front end and lamps are adjusted on both sides in four steps that all
 * work on the scanner's setting: offsets from the dark level, LED words from readings at two
 * powers, gains towards a target level, then offsets again. MeasureLightLevels is the shared
 * reading: a dark line, then six calibration lines with the dark line subtracted, split into front
 * and back. The computations take levels in and give clamped register values out, and CRestore
 * puts back the members a step changes only for its own reads.
 */
#include "ImageSensorAdjustment.h"

#include "AdjustSupport.h"
#include "DebugLog.h"

#include <string.h>

namespace {

const int DarkTarget = 96;
const int FullLight = 8191;
const int LEDMax = 8191;
const int CalibrationReads = 6;

// Puts a member of the setting back on every exit.
template <class T>
class CRestore {
public:
    // The value is saved at construction and written back by the destructor, so an exception
    // thrown by a read restores it too.
    explicit CRestore(T& member) : m_member(member), m_saved(member) {}
    ~CRestore() { m_member = m_saved; }
    CRestore(const CRestore&) = delete;
    CRestore& operator=(const CRestore&) = delete;

private:
    T& m_member;
    T m_saved;
};

[[noreturn]] void AdjustmentFailed()
{
    throw new CCmdError("Adjustment failed.");
}

void SetColourWords(tagLEDSET& led, int r, int g, int b)
{
    led.Red = (WORD)r;
    led.Green = (WORD)g;
    led.Blue = (WORD)b;
}

// The colours the drop-out and switch-off options leave lit on each side.
void LitColours(const tagSETTING& setting, bool lit[2][3])
{
    // Works on a copy with every word 1, so the real setting is left alone; a colour is lit when
    // the dropout leaves its word nonzero.
    tagSETTING probe = setting;
    SetColourWords(probe.setLEDFront, 1, 1, 1);
    SetColourWords(probe.setLEDBack, 1, 1, 1);
    ApplyColourDropout(probe);
    const tagLEDSET* sides[2] = {&probe.setLEDFront, &probe.setLEDBack};
    for (int k = 0; k < 2; ++k) {
        lit[k][0] = sides[k]->Red != 0;
        lit[k][1] = sides[k]->Green != 0;
        lit[k][2] = sides[k]->Blue != 0;
    }
}

// The plane levels of both sides with their colour words at these powers,
// logged with the words as the measurement left them.
void MeasureAtPowers(CScannerEngine& scanner, const int powers[3], int levels[2][3], bool bDark)
{
    tagSETTING& s = scanner.m_Setting;
    SetColourWords(s.setLEDFront, powers[0], powers[1], powers[2]);
    SetColourWords(s.setLEDBack, powers[0], powers[1], powers[2]);
    MeasureLightLevels(scanner, nullptr, nullptr, &levels[0][0], &levels[0][1], &levels[0][2], &levels[1][0],
                       &levels[1][1], &levels[1][2], 0);
    const tagLEDSET& f = s.setLEDFront;
    const tagLEDSET& b = s.setLEDBack;
    int (*const l)[3] = levels;
    if (bDark) {
        DebugLog("\tLEDRefDark(R, G, B) Front : (%d, %d, %d), Back : (%d, %d, %d)\n", f.Red, f.Green, f.Blue, b.Red,
                 b.Green, b.Blue);
        DebugLog("\tDarkLevel(R, G, B) Front : (%d, %d, %d), Back : (%d, %d, %d)\n", l[0][0], l[0][1], l[0][2],
                 l[1][0], l[1][1], l[1][2]);
    } else {
        DebugLog("\tLEDRef(R, G, B) Front : (%d, %d, %d), Back : (%d, %d, %d)\n", f.Red, f.Green, f.Blue, b.Red,
                 b.Green, b.Blue);
        DebugLog("\tLevel(R, G, B) Front : (%d, %d, %d), Back : (%d, %d, %d)\n", l[0][0], l[0][1], l[0][2], l[1][0],
                 l[1][1], l[1][2]);
    }
}

} // namespace

// ---- computations ---------------------------------------------------------

int NewOffsetValue(int nLevel, int nGain, int nOffset, int nTarget)
{
    // Level 196 against target 96 at gain 0 gives 100 / 4096 × 1980 × 79 / 150.48 ≈ 25.4, cut to
    // 25, so offset 128 becomes 103; a level below target raises the offset.
    const int d = (int)((nLevel - nTarget) * (1.0 / 4096) * 1980 * (79 - nGain) / 150.48);
    const int v = nOffset - d;
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

int NewGainValue(int nLevel, int nGain, int nTarget)
{
    // A target of 0 or below would divide by zero; the gain stays as it is.
    if (nTarget <= 0)
        return nGain;
    // Level 1365 against target 2730 at gain 0: 79 − (int)39.5 = 40.
    const int v = 79 - (int)((double)nLevel / nTarget * (79 - nGain));
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

int LightTarget(int nSaturation)
{
    // A saturation of 3000 gives 2250; 4000 gives 3000, capped to 2593.
    const int t = nSaturation * 75 / 100;
    return t > 2593 ? 2593 : t;
}

void DefaultReferencePowers(int nXResolution, int powers[3])
{
    // Only exactly 300 dpi takes the lower powers.
    const bool base = nXResolution == 300;
    powers[0] = base ? 1500 : 3000;
    powers[1] = powers[2] = base ? 1500 : 5000;
}

void ColourWeights(int nImageType, BYTE byDrop, BYTE byEmboss, int weights[3])
{
    int& r = weights[0];
    int& g = weights[1];
    int& b = weights[2];
    r = g = b = 4096;
    // Weights are in 4096ths of the target. A colour image keeps full weight on every colour; a
    // dropout keeps one colour, an emboss option then drops one and halves the other two, and with
    // neither option each colour gets 1365, about a third.
    if (nImageType == 3)
        return;
    switch (byDrop) {
    case 1: g = b = 0; break;
    case 2: r = b = 0; break;
    case 3: r = g = 0; break;
    default: break;
    }
    switch (byEmboss) {
    case 1: r = 0; g = b = 2048; break;
    case 2: g = 0; r = b = 2048; break;
    case 3: b = 0; r = g = 2048; break;
    default: break;
    }
    if (byDrop == 0 && byEmboss == 0)
        r = g = b = 1365;
}

int LEDLimit(int nXResolution)
{
    return nXResolution <= 300 ? 3000 : 6000;
}

void ScaleToLimit(int words[3], int nLimit)
{
    // The brightest word is brought to the limit and the others by the same ratio, in 64-bit to
    // avoid overflow: 4000, 2000, 1000 with limit 3000 become 3000, 1500, 750.
    int m = words[0];
    for (int i = 1; i < 3; ++i)
        if (words[i] > m)
            m = words[i];
    if (m <= nLimit)
        return;
    for (int i = 0; i < 3; ++i)
        words[i] = (int)((INT64)words[i] * nLimit / m);
}

// ---- measurements ---------------------------------------------------------

void MeasureLightLevels(CScannerEngine& scanner, int* pFront, int* pBack, int* pFrontRed, int* pFrontGreen,
                        int* pFrontBlue, int* pBackRed, int* pBackGreen, int* pBackBlue, int nMode)
{
    tagSETTING& s = scanner.m_Setting;
    // Mode 1 reads grey and mode 2 colour, both at full light; mode 0 keeps the caller's type and
    // LED words. The type comes back on return, while the scan code and the full-light words stay
    // in the setting.
    CRestore<WORD> imageType(s.wImageType);
    if (nMode == 1)
        s.wImageType = 1;
    else if (nMode == 2)
        s.wImageType = 3;

    CSumBuf dark, line;
    // The dark reading comes before the scan code and LED words are changed.
    scanner.ReadSettledLine(dark);
    s.nScanCode = 254;
    if (nMode == 1 || nMode == 2) {
        SetColourWords(s.setLEDFront, FullLight, FullLight, FullLight);
        SetColourWords(s.setLEDBack, FullLight, FullLight, FullLight);
    }
    ApplyColourDropout(s);
    for (int i = 0; i < CalibrationReads; ++i)
        scanner.ReadCalibrationLine(line);
    // A pixel darker than its dark reading is no light, not a huge level.
    line.SubtractFloor(dark, 0);

    const bool colour = s.wImageType == 3;
    CSumBuf side[2];
    SplitSides(line, colour, side[0], side[1]);
    int level[2] = {0, 0};
    int planeMax[2][3] = {};
    for (int k = 0; k < 2; ++k) {
        // In colour the side's level is the smallest of its plane peaks: peaks 3000, 2800, 3100
        // give 2800.
        level[k] = (int)side[k].GetMax();
        if (colour) {
            CSumBuf plane[3];
            side[k].SplitThirds(plane[0], plane[1], plane[2]);
            for (int p = 0; p < 3; ++p) {
                planeMax[k][p] = (int)plane[p].GetMax();
                if (p == 0 || planeMax[k][p] < level[k])
                    level[k] = planeMax[k][p];
            }
        }
    }
    // Any output may be null and is then skipped; plane peaks are written only for a colour read.
    int* outs[2][4] = {{pFront, pFrontRed, pFrontGreen, pFrontBlue}, {pBack, pBackRed, pBackGreen, pBackBlue}};
    for (int k = 0; k < 2; ++k) {
        if (outs[k][0])
            *outs[k][0] = level[k];
        if (colour)
            for (int p = 0; p < 3; ++p)
                if (outs[k][p + 1])
                    *outs[k][p + 1] = planeMax[k][p];
    }
}

// ---- steps ----------------------------------------------------------------

BOOL OffsetAdjustment(CScannerEngine& scanner)
{
    tagSETTING& s = scanner.m_Setting;
    DebugLog("OffsetAdjustment\n");
    tagANALOGSET saved;
    // The analog set is taken before the read and handed to StoreAnalogLEDs after the new offsets
    // are in the setting.
    scanner.GetAnalogSet(saved);
    CSumBuf line, front, back;
    scanner.ReadSettledLine(line);
    SplitSides(line, s.wImageType == 3, front, back);
    // The darkest pixel of each side is its dark level; front offsets use the front gain, back
    // offsets the back gain, and each value goes to all four fields of its side.
    const int lf = (int)front.GetMin();
    const int lb = (int)back.GetMin();
    DebugLog("\tLevel Front : %d, Back : %d\n", lf, lb);
    const BYTE of = (BYTE)NewOffsetValue(lf, s.setGain.FrontAndFBRed, s.setOffset.FrontAndFBRed, DarkTarget);
    s.setOffset.FrontAndFBRed = s.setOffset.FrontPara1 = s.setOffset.FrontPara2 = s.setOffset.FrontPara3 = of;
    const BYTE ob =
        (BYTE)NewOffsetValue(lb, s.setGain.BackAndFBBlueGrayEven, s.setOffset.BackAndFBBlueGrayEven, DarkTarget);
    s.setOffset.BackAndFBBlueGrayEven = s.setOffset.BackPara1 = s.setOffset.BackPara2 = s.setOffset.BackPara3 = ob;
    DebugLog("\tOffset Front : %d, Back : %d\n", of, ob);
    scanner.StoreAnalogLEDs(saved);
    return TRUE;
}

BOOL LightAdjustment(CScannerEngine& scanner)
{
    tagSETTING& s = scanner.m_Setting;
    DebugLog("LightAdjustment\n");
    // The caller's image type is kept for the weights below, since the block forces colour until
    // its end.
    const int callerType = s.wImageType;
    int target[2] = {0, 0};
    int ref[3], darkPower[3];
    int lit[2][3] = {}, dim[2][3] = {};
    {
        CRestore<WORD> imageType(s.wImageType);
        s.wImageType = 3;

        DebugLog("\tStep1\n");
        int sf = 0, sb = 0, cf = 0, cb = 0;
        MeasureLightLevels(scanner, &sf, &sb, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1);
        MeasureLightLevels(scanner, &cf, &cb, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 2);
        DebugLog("\tSaturateLevel : Front %d, Back %d\n", sf, sb);
        DebugLog("\tColorMaxLevel : Front %d, Back %d\n", cf, cb);

        DebugLog("\tStep2\n");
        DebugLog("\tTarget(Color) Front : %d, Back : %d\n", sf * 75 / 100, sb * 75 / 100);
        // Targets come from the grey full-light peaks; the colour peaks are only logged, and the
        // logged target is the one before the cap.
        target[0] = LightTarget(sf);
        target[1] = LightTarget(sb);

        DebugLog("\tStep3\n");
        int defaults[3];
        DefaultReferencePowers(s.wXResolution, defaults);
        ref[0] = AdjustProfileInt("FeederReferencePower.Red", defaults[0]);
        ref[1] = AdjustProfileInt("FeederReferencePower.Green", defaults[1]);
        ref[2] = AdjustProfileInt("FeederReferencePower.Blue", defaults[2]);
        MeasureAtPowers(scanner, ref, lit, false);
        // The same dark power, from the profile or 200, drives all three colours.
        for (int& p : darkPower)
            p = AdjustProfileInt("FeederReferenceDarkPower", 200);
        MeasureAtPowers(scanner, darkPower, dim, true);
    }

    int weight[3];
    ColourWeights(callerType, s.byColorOption[COLOROPT_DROPFRONT], s.byColorOption[COLOROPT_EMBOSSFRONT], weight);
    bool on[2][3];
    LitColours(s, on);
    int words[2][3] = {};
    for (int k = 0; k < 2; ++k) {
        for (int c = 0; c < 3; ++c) {
            // A colour the options switch off, or weigh 0, stays dark.
            if (!on[k][c] || weight[c] == 0)
                continue;
            // No more light at the reference power than at the dark one:
            // the line through the two readings reaches no level.
            if (lit[k][c] <= dim[k][c])
                AdjustmentFailed();
            // The wanted level is the side's target times the colour's weight: target 2250 with no
            // options gives 2250 × 1365 / 4096 = 749; the word found is clamped to 0..8191.
            const int w = Interpolate(darkPower[c], dim[k][c], ref[c], lit[k][c], target[k] * weight[c] / 4096);
            words[k][c] = w < 0 ? 0 : w > LEDMax ? LEDMax : w;
        }
    }
    DebugLog("setLED(R,G,B) Front : (%d, %d, %d), Back : (%d, %d, %d)\r\n", words[0][0], words[0][1], words[0][2],
             words[1][0], words[1][1], words[1][2]);
    // Each side is scaled on its own, so front and back may end at different ratios to their
    // limits.
    const int limit = LEDLimit(s.wXResolution);
    for (int k = 0; k < 2; ++k)
        ScaleToLimit(words[k], limit);
    SetColourWords(s.setLEDFront, words[0][0], words[0][1], words[0][2]);
    SetColourWords(s.setLEDBack, words[1][0], words[1][1], words[1][2]);
    DebugLog("\tLED Front : %d, Back : %d\n", s.setLEDFront.Red, s.setLEDBack.Red);
    DebugLog("Light Adjustment successfully end.");
    return TRUE;
}

BOOL GainAdjustment(CScannerEngine& scanner)
{
    tagSETTING& s = scanner.m_Setting;
    DebugLog("GainAdjustment\n");
    const int gt = AdjustProfileInt("GainTarget", 2730);
    DebugLog("\tGainTarget = %d\n", gt);
    int lf = 0, lb = 0;
    // Read in the caller's image type, with the LED words as LightAdjustment left them.
    MeasureLightLevels(scanner, &lf, &lb, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    DebugLog("\tFront : %d, Back : %d\n", lf, lb);
    const BYTE gf = (BYTE)NewGainValue(lf, s.setGain.FrontAndFBRed, gt);
    s.setGain.FrontAndFBRed = s.setGain.FrontPara1 = s.setGain.FrontPara2 = s.setGain.FrontPara3 = gf;
    const BYTE gb = (BYTE)NewGainValue(lb, s.setGain.BackAndFBBlueGrayEven, gt);
    s.setGain.BackAndFBBlueGrayEven = s.setGain.BackPara1 = s.setGain.BackPara2 = s.setGain.BackPara3 = gb;
    DebugLog("\tGain Front : %d, Back : %d\n", gf, gb);
    return TRUE;
}

BOOL CmdAdjustImageSensor(CScannerEngine& scanner)
{
    tagSETTING& s = scanner.m_Setting;
    DebugLog("AdjustLampAnapro       (Mode : %s   %dDPI)\n", s.wImageType == 3 ? "Color" : "Gray", s.wXResolution);
    // Duplex is forced for both sides' readings and put back on any exit, an exception included.
    CRestore<int> duplex(s.bDuplex);
    s.bDuplex = 1;

    // Every run starts from gains 0, every offset byte 128 and all LED words off.
    tagAFESET& g = s.setGain;
    g.FrontAndFBRed = g.FBGreenGrayOdd = g.FrontPara1 = g.FrontPara2 = g.FrontPara3 = 0;
    g.BackPara1 = g.BackPara2 = g.BackPara3 = g.BackAndFBBlueGrayEven = 0;
    memset(&s.setOffset, 128, sizeof s.setOffset);
    SetColourWords(s.setLEDFront, 0, 0, 0);
    SetColourWords(s.setLEDBack, 0, 0, 0);
    s.setLEDFront.OppositeRed = s.setLEDFront.OppositeGreen = s.setLEDFront.OppositeBlue = 0;
    s.setLEDBack.OppositeRed = s.setLEDBack.OppositeGreen = s.setLEDBack.OppositeBlue = 0;

    // Offset comes twice because NewOffsetValue depends on the gain, which GainAdjustment changes
    // after the first pass. Each step reads what the one before left in the setting; failures
    // arrive as thrown errors, since the steps here always return TRUE.
    static const struct {
        BOOL (*step)(CScannerEngine&);
        const char* name;
    } steps[] = {
        {OffsetAdjustment, "OffsetAdjustment"},
        {LightAdjustment, "LightAdjustment"},
        {GainAdjustment, "GainAdjustment"},
        {OffsetAdjustment, "OffsetAdjustment"},
    };
    for (const auto& step : steps) {
        if (!step.step(scanner))
            return FALSE;
        scanner.LogAnalogSet(step.name);
    }
    DebugLog("CmdAdjustImageSensor end");
    scanner.DumpSetting(s);
    return TRUE;
}
