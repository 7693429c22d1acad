/*
 * Runs the ultrasonic sensor check. The worker in DoCheck reads the scanner's analog page again
 * and again, keeps a copy in m_page under m_csPage, and feeds its level and noise bytes to
 * m_filter until the filter reports a result. The 100 ms draw timer reads the same copy under the
 * lock to update two bars, two hex edits and two detect pictures.
 */
#include "PspUssCheckDlg.h"
#include "CheckProcStatusManager.h"
#include "CmdError.h"
#include "ScannerParvane.h"

namespace {

const UINT_PTR kDrawTimer = 100;
// Replies shorter than this are ignored; all three byte offsets below lie inside it.
const INT_PTR kAnalogPageSize = 128;
const int kLevelByte = 7;
const int kNoiseByte = 8;
const int kDetectByte = 42;

} // namespace

CPspUssCheckDlg::CPspUssCheckDlg(CResultSet* pResultSet)
    : CCheckTemplatePropertyPage(IDD_PSP_USS_CHECK, pResultSet)
{
}

CPspUssCheckDlg::~CPspUssCheckDlg()
{
    if (m_hThread)
        StopCheck();
}

// Two upper-case hex digits, so 10 becomes "0A".
CString CPspUssCheckDlg::FormatHexByte(BYTE b)
{
    CString s;
    s.Format("%02X", (unsigned)b);
    return s;
}

BOOL CPspUssCheckDlg::OnInitDialog()
{
    BOOL r = CCheckTemplatePropertyPage::OnInitDialog();
    m_levelBar.SubclassDlgItem(IDC_USS_LEVEL_BAR, this);
    m_noiseBar.SubclassDlgItem(IDC_USS_NOISE_BAR, this);
    m_levelBar.SetRange(0, 255);
    m_noiseBar.SetRange(0, 255);
    m_bmDetectOn.LoadBitmap(IDB_USS_DETECT_ON);
    m_bmDetectOff.LoadBitmap(IDB_USS_DETECT_OFF);
    SetTimer(kDrawTimer, 100);
    return r;
}

void CPspUssCheckDlg::ShowValue(int nEdit, BYTE value)
{
    CString text = FormatHexByte(value);
    CString shown;
    GetDlgItemText(nEdit, shown);
    // The edit is written only when its text differs, so an unchanged box is left alone.
    if (shown != text)
        SetDlgItemText(nEdit, text);
}

void CPspUssCheckDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kDrawTimer) {
        CCheckTemplatePropertyPage::OnTimer(nIDEvent);
        return;
    }
    CCritSectLock lock(m_csPage);
    // Nothing is drawn until the worker has stored a full page.
    if (m_page.GetSize() < kAnalogPageSize)
        return;
    const BYTE level = m_page[kLevelByte], noise = m_page[kNoiseByte], detect = m_page[kDetectByte];
    m_levelBar.SetPos(level);
    ShowValue(IDC_USS_LEVEL_EDIT, level);
    m_noiseBar.SetPos(noise);
    ShowValue(IDC_USS_NOISE_EDIT, noise);
    // Mask 4 of the detect byte drives picture A and mask 8 drives picture B.
    SetPicture(IDC_USS_DETECT_A, (detect & 4) ? m_bmDetectOn : m_bmDetectOff);
    SetPicture(IDC_USS_DETECT_B, (detect & 8) ? m_bmDetectOn : m_bmDetectOff);
}

int CPspUssCheckDlg::DoCheck()
{
    CUssStatusMessanger status(this);
    WaitBeforeCheck();
    const char* checking[] = {"Ultra-sonic Sensor Check", "Checking sensor.", nullptr};
    status.PostStatusLines(checking);
    // Each setting falls back to the default shown when the ini file lacks it.
    m_filter.Init(GetIniInt("MonitoringTime", 2000), GetIniInt("ChataCount", 10), GetIniInt("NgMonitoringTime", 5000),
                  GetIniInt("NgChataCount", 50), GetIniInt("Level.Min", 118), GetIniInt("Level.Max", 255),
                  GetIniInt("Noise.Min", 0), GetIniInt("Noise.Max", 40));
    try {
        for (;;) {
            if (IsStopping())
                return -1;
            CByteArray data;
            AfxGetScanner()->CmdReadAnalogData(data);
            // Short reads are retried, with no limit other than a stop.
            if (data.GetSize() < kAnalogPageSize)
                continue;
            BYTE level, noise;
            {
                CCritSectLock lock(m_csPage);
                m_page.SetSize(data.GetSize());
                memcpy(m_page.GetData(), data.GetData(), (size_t)data.GetSize());
                // Level and noise are taken inside the lock, so both come from the page just
                // stored.
                level = m_page[kLevelByte];
                noise = m_page[kNoiseByte];
            }
            // -1 ends the check as failed and 0 as passed; any other value keeps reading.
            int r = m_filter.Update(level, noise);
            if (r == -1)
                return -1;
            if (r == 0)
                break;
        }
    } catch (CCmdError* e) {
        CCmdErrorPtr error(e);
        ShowWorkerMessage(error->GetErrorMessage());
        return -1;
    }
    const char* done[] = {"Ultra-sonic Sensor Check", "Completed.", nullptr};
    status.PostStatusLines(done);
    WaitBeforeCheck();
    return 0;
}
