/*
 * Checks that both image sensors are connected, and on firmware that records sensor types it
 * checks that they are of one type. CScannerEngine::CheckSensorConnected runs up to three passes
 * over the engine's own setting block: a type pass, a back pass and a front pass. Each pass sets
 * neutral analog values, lights the LEDs of the side or sides being tested, reads an averaged
 * line, splits it into sides and colour planes, and compares each side's smallest value with a
 * level from the profile. The caller's setting is restored on success and on error.
 * CSensorTypeGuard puts the previous sensor types back if the type pass fails after changing them.
 */
#include "SensorCheck.h"
#include "ScannerEngine.h"

#include "AdjustSupport.h"
#include "DebugLog.h"
#include "Localization.h"

#include <mbstring.h>
#include <stdio.h>

namespace {

// Version texts that compare at or above this one with _mbscmp count as firmware that records
// sensor types; "1.06.999" stops at '6' < '7' and so counts as older.
const char FirstTypedVersion[] = "1.07.001";
// How many pixels at the outer edge of a side EdgeSensorType inspects.
const int EdgePixels = 9;
// EdgeSensorType returns one of these two values, and the type pass writes them back with
// SetImageSensorTypes.
const int SensorTypeDark = 0;
const int SensorTypeLit = 2;

// Passes run in declaration order, so the sensor types are settled before either side's light
// level is judged.
enum Pass { TypePass, BackPass, FrontPass };

// The text is translated before it is thrown, so the caller receives a heap CCmdError carrying
// display-ready text.
[[noreturn]] void CheckFailed(const char* pszText)
{
    throw new CCmdError(TranslateString(pszText));
}

// Only the low 16 bits of a minimum are compared; for example 0x12345 becomes 0x2345.
UINT Value16(UINT v)
{
    return v & 0xFFFF;
}

// Takes the darkest pixel over all three colour planes of one side, so a side fails if any one
// colour is below the level.
UINT SmallestMin(const CSumBuf planes[3])
{
    UINT m = planes[0].GetMin();
    for (int p = 1; p < 3; ++p) {
        const UINT v = planes[p].GetMin();
        if (v < m)
            m = v;
    }
    return m;
}

// Nothing lit, no colour options, every offset 128 and every gain 0: only
// the LEDs a pass switches on give light.
void SetNeutralAnalog(CScanner& scanner)
{
    static const int LEDItems[] = {
        SETITEM_LED_FRONT_RED,     SETITEM_LED_FRONT_GREEN,   SETITEM_LED_FRONT_BLUE,    SETITEM_LED_FRONT_OPPRED,
        SETITEM_LED_FRONT_OPPGREEN, SETITEM_LED_FRONT_OPPBLUE, SETITEM_LED_BACK_RED,      SETITEM_LED_BACK_GREEN,
        SETITEM_LED_BACK_BLUE,     SETITEM_LED_BACK_OPPRED,   SETITEM_LED_BACK_OPPGREEN, SETITEM_LED_BACK_OPPBLUE,
    };
    // Writing 128 to every offset and 0 to every gain keeps each pass's reading independent of the
    // adjusted values stored in the device.
    scanner.ApplyItem(SETITEM_OFFSET_ALL, 128);
    scanner.ApplyItem(SETITEM_GAIN_ALL, 0);
    for (int item : LEDItems)
        scanner.ApplyItem(item, 0);
    scanner.ApplyItem(SETITEM_DROP_BOTH, 0);
    scanner.ApplyItem(SETITEM_EMPH_BOTH, 0);
}

void SetCheckGeometry(CScanner& scanner, int nImageType, int nDpi)
{
    tagSETTING& s = scanner.m_Setting;
    s.wImageType = (WORD)nImageType;
    scanner.SetDpi(nDpi);
    s.nPixelsPerLine = scanner.GetMaxPixels();
    s.nBytesPerLine = scanner.GetBytesPerLine(s.nPixelsPerLine);
    // Every pass reads the full sensor width but only eight lines.
    s.nLines = 8;
}

// Puts the remembered sensor types back when a failure leaves the check
// after it set them to 1; a failure of that write is dropped so that the
// check's own error reaches the caller.
class CSensorTypeGuard {
public:
    explicit CSensorTypeGuard(CScanner& scanner) : m_scanner(scanner) {}
    // Restores the sensor types when the stack unwinds, so an exception thrown anywhere after
    // Remember still puts the old types back.
    ~CSensorTypeGuard() { Restore(); }
    CSensorTypeGuard(const CSensorTypeGuard&) = delete;
    CSensorTypeGuard& operator=(const CSensorTypeGuard&) = delete;

    void Remember(int nFront, int nBack)
    {
        m_nFront = nFront;
        m_nBack = nBack;
        m_bArmed = TRUE;
    }
    // Disarms the guard before writing, so a later Restore or the destructor does not write the
    // types a second time.
    void Restore()
    {
        if (!m_bArmed)
            return;
        m_bArmed = FALSE;
        try {
            m_scanner.SetImageSensorTypes(m_nFront, m_nBack);
        } catch (CCmdError* e) {
            CCmdErrorPtr dropped(e);
        }
    }
    // Called once the measured types are written; from then on the destructor leaves them in
    // place.
    void Release() { m_bArmed = FALSE; }

private:
    CScanner& m_scanner;
    int m_nFront = 0;
    int m_nBack = 0;
    BOOL m_bArmed = FALSE;
};

} // namespace

// ---- computations ---------------------------------------------------------

BOOL FirmwareKnowsSensorTypes(const char* pszVersion)
{
    if (!pszVersion)
        return FALSE;
    // The comparison works on bytes and is multibyte-aware, not numeric, so each version field is
    // compared character by character.
    return _mbscmp((const unsigned char*)pszVersion, (const unsigned char*)FirstTypedVersion) >= 0;
}

int EdgeSensorType(const CSumBuf& side, BOOL bFront)
{
    const int n = side.GetSize();
    // For example, an average of 1000 gives a threshold of 200, and any edge pixel above 200
    // counts as lit.
    const UINT threshold = side.GetAverage() * 20 / 100;
    const int count = n < EdgePixels ? n : EdgePixels;
    for (int j = 0; j < count; ++j) {
        // With n = 100, the front inspects indices 99 down to 91 and the back inspects 8 down to
        // 0. Any single hit returns, so the order of inspection does not change the result.
        const int i = bFront ? n - 1 - j : count - 1 - j;
        if (side[i] > threshold)
            return SensorTypeLit;
    }
    return SensorTypeDark;
}

void SplitCheckPlanes(const CSumBuf& line, BYTE bySensorMode, CSumBuf front[3], CSumBuf back[3])
{
    // In sensor mode 32 the triples carry a single plane for both sides, so front and back receive
    // identical copies and both minima come from the same pixels.
    if (bySensorMode == 32) {
        line.SplitTriples(front[0], front[1], front[2]);
        for (int p = 0; p < 3; ++p)
            back[p] = front[p];
        return;
    }
    CSumBuf plane[3];
    line.SplitThirds(plane[0], plane[1], plane[2]);
    for (int p = 0; p < 3; ++p)
        plane[p].SplitHalves(front[p], back[p]);
}

int SensorCheckLevel(BYTE bySensorMode, int nFeeder, int nFlatBed)
{
    return bySensorMode == 16 ? nFeeder : nFlatBed;
}

// ---- error file -----------------------------------------------------------

CString SensorCheckLogPath()
{
    // If GetTempPathA fails or needs a larger buffer, the directory is left empty and the file
    // name is used on its own, relative to the current directory.
    char dir[MAX_PATH] = {};
    const DWORD n = GetTempPathA(MAX_PATH, dir);
    if (n == 0 || n >= MAX_PATH)
        dir[0] = 0;
    return CString(dir) + "CheckSensorConnectError.txt";
}

void WriteSensorCheckLog(const CSumBuf& frontRed, const CSumBuf& frontGreen, const CSumBuf& frontBlue,
                         const CSumBuf& backRed, const CSumBuf& backGreen, const CSumBuf& backBlue, int nFront,
                         int nBack, int nLevel)
{
    FILE* f = fopen(SensorCheckLogPath(), "wb");
    if (!f)
        return;
    // Columns can differ in length; the longest one sets the number of rows, and shorter columns
    // are padded with 0.
    const CSumBuf* columns[6] = {&frontRed, &frontGreen, &frontBlue, &backRed, &backGreen, &backBlue};
    int lines = 0;
    for (const CSumBuf* c : columns)
        if (c->GetSize() > lines)
            lines = c->GetSize();
    // The header row carries the two minima and the level that the failing comparison used.
    fprintf(f, "%d, %d, %d\r\n", nFront, nBack, nLevel);
    for (int i = 0; i < lines; ++i) {
        int v[6];
        // A shorter column has nothing at this position.
        for (int k = 0; k < 6; ++k)
            v[k] = i < columns[k]->GetSize() ? (int)(*columns[k])[i] : 0;
        fprintf(f, "%d, %d, %d, %d, %d, %d\r\n", v[0], v[1], v[2], v[3], v[4], v[5]);
    }
    fclose(f);
}

// ---- the check ------------------------------------------------------------

void CScannerEngine::CheckSensorConnected()
{
    // A copy of the caller's setting, written back on both exits, so the check's scan code,
    // geometry and mode never leak out.
    const tagSETTING saved = m_Setting;
    DebugLog("CheckSensorConnected start\r\n");
    try {
        tagSETTING& s = m_Setting;
        // Sensor mode 16 makes SplitCheckPlanes cut every plane into front and back halves.
        s.bySensorMode = 16;
        s.nScanCode = 253;
        s.bDuplex = 1;
        s.wBitsPerSample = 12;
        SetCheckGeometry(*this, 3, 300);
        s.byFilter = 0;
        s.bWindowOption = 0;

        // Declared outside the pass loop so it stays armed from the type pass until Release, or
        // until the stack unwinds.
        CSensorTypeGuard types(*this);
        for (Pass pass : {TypePass, BackPass, FrontPass}) {
            if (pass == TypePass) {
                CString strName, strVersion;
                // If the version cannot be read, or the firmware is older, the type pass is
                // skipped entirely and the sensor types are left untouched.
                if (!CmdReadDeviceVersion(0, strName, strVersion) || !FirmwareKnowsSensorTypes(strVersion))
                    continue;
                // What is remembered is what the write replaces: no other
                // thread's write falls between.
                CScannerLock hold(*this);
                int nFront = 0, nBack = 0;
                GetImageSensorTypes(nFront, nBack);
                types.Remember(nFront, nBack);
                // Both types are set to 1 while the edges are measured; the guard holds the values
                // to restore.
                SetImageSensorTypes(1, 1);
            }
            SetNeutralAnalog(*this);
            // Profile values are read on every pass, with 8191 as the LED default and 300 as both
            // level defaults.
            const int nLED = AdjustProfileInt("ConnectCheckLEDValue", 8191);
            const int nMinFeeder = AdjustProfileInt("ConnectCheckLevelMinFeeder", 300);
            const int nMinFlatBed = AdjustProfileInt("ConnectCheckLevelMinFlatBet", 300);
            static const int FrontItems[] = {SETITEM_LED_FRONT_RED, SETITEM_LED_FRONT_GREEN, SETITEM_LED_FRONT_BLUE};
            static const int BackItems[] = {SETITEM_LED_BACK_RED, SETITEM_LED_BACK_GREEN, SETITEM_LED_BACK_BLUE};
            // The type pass reads gray at 600 dpi; the back and front passes read colour at 300
            // dpi.
            SetCheckGeometry(*this, pass == TypePass ? 1 : 3, pass == TypePass ? 600 : 300);
            // The type pass lights both sides, the back pass lights only the back LEDs, and the
            // front pass lights only the front LEDs.
            if (pass != BackPass)
                for (int item : FrontItems)
                    ApplyItem(item, nLED);
            if (pass != FrontPass)
                for (int item : BackItems)
                    ApplyItem(item, nLED);

            CSumBuf line;
            ReadAveragedImage(line, TRUE, 0);

            CSumBuf front[3], back[3];
            UINT nFrontValue, nBackValue;
            // Colour lines are split into three planes per side; gray lines, which only the type
            // pass reads, are split into two halves.
            if (s.wImageType == 3) {
                SplitCheckPlanes(line, s.bySensorMode, front, back);
                nFrontValue = Value16(SmallestMin(front));
                nBackValue = Value16(SmallestMin(back));
            } else {
                line.SplitHalves(front[0], back[0]);
                nFrontValue = Value16(front[0].GetMin());
                nBackValue = Value16(back[0].GetMin());
            }
            // Chooses between the feeder and flatbed levels by the current sensor mode, which the
            // check set to 16 at its start.
            const int nLevel = SensorCheckLevel(s.bySensorMode, nMinFeeder, nMinFlatBed);
            DebugLog("Minimum front value : %d\r\n", (int)nFrontValue);
            DebugLog("Minimum back value : %d\r\n", (int)nBackValue);
            DebugLog("Compare level : %d\r\n", nLevel);

            // Each side is judged only in its own pass, where its LEDs alone are lit. The error
            // file is written before the throw, so it holds the failing line's data.
            if (pass == FrontPass && (int)nFrontValue < nLevel) {
                DebugLog("Front Image sensor connect check error.Please check connector and sensor glass.\r\n");
                WriteSensorCheckLog(front[0], front[1], front[2], back[0], back[1], back[2], (int)nFrontValue,
                                    (int)nBackValue, nLevel);
                CheckFailed("Front Image sensor connect check error.\n Please check connector and sensor glass.");
            }
            if (pass == BackPass && (int)nBackValue < nLevel) {
                DebugLog("Back Image sensor connect check error.Please check connector and sensor glass.\r\n");
                WriteSensorCheckLog(front[0], front[1], front[2], back[0], back[1], back[2], (int)nFrontValue,
                                    (int)nBackValue, nLevel);
                CheckFailed("Back Image sensor connect check error.\n Please check connector and sensor glass.");
            }
            // Types are taken from the gray halves. A mismatch puts the old types back and then
            // throws; a match records the measured types.
            if (pass == TypePass) {
                const int nBackType = EdgeSensorType(back[0], FALSE);
                const int nFrontType = EdgeSensorType(front[0], TRUE);
                if (nFrontType != nBackType) {
                    types.Restore();
                    DebugLog("Image sensor Mismatch Error.Please check sensor type.\r\n");
                    CheckFailed("Image sensor Mismatch Error.Please check sensor type.");
                }
                SetImageSensorTypes(nFrontType, nBackType);
                types.Release();
            }
        }
    } catch (CCmdError*) {
        // Puts the caller's setting back and rethrows the same error object without changing it;
        // any restore by the guard has already run during unwinding.
        m_Setting = saved;
        throw;
    }
    m_Setting = saved;
    DebugLog("CheckSensorConnected end.\r\n");
}
