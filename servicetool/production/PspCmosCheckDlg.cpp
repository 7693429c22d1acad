/*
 * Runs the image-sensor check. DoCheck sets the scanner's shared m_Setting for a duplex 300 dpi
 * read, has the sensors adjusted and keeps the adjusted LED words, then calls TestLight for each
 * of the six side-and-colour lights. TestLight rewrites the LED words of m_Setting through
 * LightOneColour and reads six averaged images into one CSumBuf. It then counts, per channel, the
 * positions that fall outside that channel's window. Every light is tested even after one fails,
 * and the page fails when any light did.
 */
#include "PspCmosCheckDlg.h"
#include "CheckProcStatusManager.h"
#include "CmdError.h"
#include "CmosPixelCheck.h"
#include "DebugLog.h"
#include "ImageSensorAdjustment.h"
#include "ScannerParvane.h"

namespace {

const int CmosScanCode = 253;
const int ReadsPerLight = 6;

void LogLEDWords(const tagLEDSET& f, const tagLEDSET& b)
{
    DebugLog("LED Value are Front(R, G, B) = (%d, %d, %d),   Back(R, G, B) = (%d, %d, %d)\n", f.Red, f.Green, f.Blue,
             b.Red, b.Green, b.Blue);
}

// Every LED word off but the tested colour and its opposite word on the
// tested side, at their adjusted levels.
void LightOneColour(tagSETTING& s, int nSide, int nColour, const tagLEDSET& front, const tagLEDSET& back)
{
    // Both sets are cleared first, so no word of the previous light stays lit.
    s.setLEDFront = tagLEDSET{};
    s.setLEDBack = tagLEDSET{};
    tagLEDSET& led = nSide == 0 ? s.setLEDFront : s.setLEDBack;
    const tagLEDSET& adjusted = nSide == 0 ? front : back;
    // nColour 0 picks red, 1 picks green, and any other value picks blue.
    switch (nColour) {
    case 0: led.Red = adjusted.Red; led.OppositeRed = adjusted.OppositeRed; break;
    case 1: led.Green = adjusted.Green; led.OppositeGreen = adjusted.OppositeGreen; break;
    default: led.Blue = adjusted.Blue; led.OppositeBlue = adjusted.OppositeBlue; break;
    }
}

} // namespace

CPspCmosCheckDlg::CPspCmosCheckDlg(CResultSet* pResultSet)
    : CCheckTemplatePropertyPage(IDD_PSP_CMOS_CHECK, pResultSet)
{
}

CPspCmosCheckDlg::~CPspCmosCheckDlg() = default;

BOOL CPspCmosCheckDlg::OnInitDialog()
{
    BOOL r = CCheckTemplatePropertyPage::OnInitDialog();
    m_btnRetryAll.SubclassDlgItem(IDC_CHECK_RETRY_ALL, this);
    return r;
}

BOOL CPspCmosCheckDlg::TestLight(int nSide, int nColour, const tagLEDSET& front, const tagLEDSET& back,
                                 CSumBuf& sum)
{
    CScannerParvane* pScanner = AfxGetScanner();
    tagSETTING& s = pScanner->m_Setting;
    LightOneColour(s, nSide, nColour, front, back);

    const UINT rate = (UINT)GetIniInt("NGPixelsRateMax", 5);
    const UINT b0 = (UINT)GetIniInt("BlackLevel.Min", 0), b1 = (UINT)GetIniInt("BlackLevel.Max", 960);
    const UINT w0 = (UINT)GetIniInt("WhiteLevel.Min", 1600), w1 = (UINT)GetIniInt("WhiteLevel.Max", 3400);
    // This is the lit channel, side plus twice the colour: back-side blue (1, 2) is channel 5.
    // That channel must read inside the white window and every other channel inside the black one.
    const int t = nSide + 2 * nColour;
    UINT low[CmosChannels], high[CmosChannels], counts[CmosChannels];
    for (int k = 0; k < CmosChannels; ++k) {
        low[k] = k == t ? w0 : b0;
        high[k] = k == t ? w1 : b1;
    }

    CString text;
    text.Format("CMOSのチェック中\r\nSide:%d, RGB:%d", nSide, nColour);
    CCmosCheckStatusMessanger(this).PostStatus(text);

    // TRUE only for the first light, side 0 red, and then passed on each of that light's six
    // reads.
    const BOOL bInitialize = nSide == 0 && nColour == 0;
    for (int i = 0; i < ReadsPerLight; ++i)
        pScanner->ReadAveragedImage(sum, bInitialize, 0);
    // n is the total that each channel's out-of-window count is set against, with the
    // NGPixelsRateMax limit, in ExceedsNGRate.
    const int n = CountOutOfWindow(sum, low, high, counts);

    LogLEDWords(s.setLEDFront, s.setLEDBack);
    DebugLog("Gain (%d, %d)   Offset (%d, %d)\n", s.setGain.FrontAndFBRed, s.setGain.BackAndFBBlueGrayEven,
             s.setOffset.FrontAndFBRed, s.setOffset.BackAndFBBlueGrayEven);
    BOOL bFailed = FALSE;
    // Each failing channel is recorded as its own NG item, and the loop goes on, so every channel
    // is logged.
    for (int k = 0; k < CmosChannels; ++k) {
        DebugLog("%s LED Response test - %s data : %d / %d\n", CmosChannelName(t), CmosChannelName(k),
                 (int)counts[k], n);
        if (ExceedsNGRate(counts[k], (UINT)n, rate)) {
            CString item;
            item.Format("%s LED Response test - %s data", CmosChannelName(t), CmosChannelName(k));
            RecordItem(item, "NG");
            bFailed = TRUE;
        }
    }
    return bFailed;
}

int CPspCmosCheckDlg::DoCheck()
{
    CCmosCheckStatusMessanger status(this);
    const char* start[] = {"CMOSのチェック", nullptr};
    status.PostStatusLines(start);
    WaitBeforeCheck();
    m_btnRetryAll.EnableWindow(FALSE);
    BOOL bFailed = FALSE;
    if (IsStopping())
        return -1;

    CScannerParvane* pScanner = AfxGetScanner();
    try {
        tagSETTING& s = pScanner->m_Setting;
        // These settings are written before the adjustment, so it runs with them.
        s.bDuplex = 1;
        s.wBitsPerSample = 8;
        s.wImageType = 3;
        for (int i = COLOROPT_DROPFRONT; i <= COLOROPT_EMPHBACK; ++i)
            s.byColorOption[i] = 0;
        s.wXResolution = s.wYResolution = 300;
        s.nLines = pScanner->GetMaxLines();
        s.bySensorMode = 16;
        s.nBytesPerLine = pScanner->GetBytesPerLine(s.nPixelsPerLine);
        s.bWindowOption = 0;

        status.PostStatus("CMOS Check\r\nイメージセンサ調整中 ...\r\nしばらくお待ちください ... ");
        pScanner->CmdTestUnitReady();
        CmdAdjustImageSensor(*pScanner);

        // Copies are taken after the adjustment because TestLight overwrites the LED words of
        // m_Setting for each light. Later lights can get the adjusted levels only from these
        // copies.
        const tagLEDSET front = s.setLEDFront;
        const tagLEDSET back = s.setLEDBack;
        // The scan code is set only after the adjustment has run.
        s.nScanCode = CmosScanCode;
        LogLEDWords(front, back);
        const tagAFESET& g = s.setGain;
        const tagAFESET& o = s.setOffset;
        DebugLog("Gain f(%d, %d, %d, %d), b(%d, %d, %d, %d)\n", g.FrontAndFBRed, g.FrontPara1, g.FrontPara2,
                 g.FrontPara3, g.BackAndFBBlueGrayEven, g.BackPara1, g.BackPara2, g.BackPara3);
        DebugLog("Offset f(%d, %d, %d, %d), b(%d, %d, %d, %d)\n", o.FrontAndFBRed, o.FrontPara1, o.FrontPara2,
                 o.FrontPara3, o.BackAndFBBlueGrayEven, o.BackPara1, o.BackPara2, o.BackPara3);

        CSumBuf sum;
        // Side is the outer loop and colour the inner one. A stop request is checked before each
        // light, never in the middle of its reads.
        for (int side = 0; side < 2; ++side) {
            for (int colour = 0; colour < 3; ++colour) {
                if (IsStopping())
                    return -1;
                if (TestLight(side, colour, front, back, sum))
                    bFailed = TRUE;
            }
        }
    } catch (CCmdError* e) {
        // The thrown pointer is handed to CCmdErrorPtr before its message is shown.
        CCmdErrorPtr error(e);
        CString message = error->GetErrorMessage();
        const char* lines[] = {"CMOSのチェック", message, nullptr};
        status.PostStatusLines(lines);
        return -1;
    }

    m_btnRetryAll.EnableWindow(TRUE);
    const char* done[] = {"CMOSのチェック", "完了", nullptr};
    status.PostStatusLines(done);
    WaitBeforeCheck();
    // Any failed light gives -1; the result is 0 only when all six passed.
    return bFailed ? -1 : 0;
}
