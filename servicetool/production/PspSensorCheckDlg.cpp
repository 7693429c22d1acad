/*
 * Runs the sensor check on a worker while a 100 ms timer draws it. DoCheck sets the panel, runs
 * the ON phase, restores the panel and then runs the OFF phase. Each phase polls the sensor word
 * and marks which row bits are in the state that phase expects. It passes that mask through a
 * chatter filter and ORs the result into m_dwLatched until every row is latched. The worker writes
 * m_dwRaw and m_dwLatched, and OnTimer only reads them to pick each row's live picture and result
 * picture.
 */
#include "PspSensorCheckDlg.h"
#include "CheckProcStatusManager.h"
#include "CmdError.h"
#include "DevicePages.h"
#include "ScannerParvane.h"
#include "SensorChatterFilter.h"

namespace {

const UINT_PTR kDrawTimer = 100;

// One row per sensor bit: the bit number, its expected state in each phase, the picture control
// with its set and clear bitmaps, and the control for its result.
struct SensorRow {
    int bit;
    bool onSet;   // expected set in the ON phase
    bool offSet;  // expected set in the OFF phase
    int picture;
    int setBitmap;
    int clearBitmap;
    int result;
};
const SensorRow kRows[] = {
    {31, false, true, IDC_SENSOR_PIC_31, 137, 138, IDC_SENSOR_RESULT_31},
    {27, true, false, IDC_SENSOR_PIC_27, 244, 245, IDC_CHECK_PIC_USS},
    {26, true, false, IDC_SENSOR_PIC_26, 142, 141, IDC_CHECK_PIC_SENSOR},
    {25, true, false, IDC_SENSOR_PIC_25, 144, 139, IDC_CHECK_PIC_CMOS},
    {24, true, false, IDC_SENSOR_PIC_24, 143, 140, IDC_CHECK_PIC_MOTOR},
    {23, false, true, IDC_SENSOR_PIC_23, 246, 247, IDC_CHECK_PIC_FIRMWARE},
    {22, true, true, IDC_SENSOR_PIC_22, 256, 257, IDC_SENSOR_RESULT_22},
    {7, true, true, IDC_SENSOR_PIC_7, 262, 263, IDC_SENSOR_RESULT_7},
};

const char* const kSensorCheck[] = {"センサーチェック", nullptr};
const char* const kSensorCheckDone[] = {"センサーチェック", "完了", nullptr};

} // namespace

CPspSensorCheckDlg::CPspSensorCheckDlg(CResultSet* pResultSet)
    : CCheckTemplatePropertyPage(IDD_PSP_SENSOR_CHECK, pResultSet)
{
}

CPspSensorCheckDlg::~CPspSensorCheckDlg()
{
    // The worker is stopped first; only then is the saved digit put back, if the panel still
    // blinks.
    if (m_hThread)
        StopCheck();
    // A check stopped in its ON phase leaves the panel blinking.
    try {
        CScanner* pScanner = AfxGetScanner();
        // pScanner is checked for null, and every exception is swallowed, so the destructor never
        // throws.
        if (pScanner && pScanner->m_bPanelBlink)
            pScanner->CmdSetPanel(FALSE, m_chPanelDigit);
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
    } catch (...) {
    }
}

BOOL CPspSensorCheckDlg::OnInitDialog()
{
    BOOL r = CCheckTemplatePropertyPage::OnInitDialog();
    // Index 0 of each pair holds the row's set bitmap and index 1 its clear bitmap, matching how
    // OnTimer picks them.
    for (size_t i = 0; i < 8; ++i) {
        m_bmSensor[i][0].LoadBitmap(kRows[i].setBitmap);
        m_bmSensor[i][1].LoadBitmap(kRows[i].clearBitmap);
    }
    // The controls of row bit 7 are shown and enabled explicitly here.
    for (int id : {IDC_SENSOR_PIC_7, IDC_SENSOR_RESULT_7}) {
        HWND h = ::GetDlgItem(m_hWnd, id);
        ::ShowWindow(h, SW_SHOW);
        ::EnableWindow(h, TRUE);
    }
    SetTimer(kDrawTimer, 100);
    return r;
}

void CPspSensorCheckDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kDrawTimer) {
        CCheckTemplatePropertyPage::OnTimer(nIDEvent);
        return;
    }
    // Each volatile field is read once, so one drawing pass uses a single snapshot.
    DWORD raw = m_dwRaw, latched = m_dwLatched;
    for (size_t i = 0; i < 8; ++i) {
        DWORD bit = 1u << kRows[i].bit;
        SetPicture(kRows[i].picture, m_bmSensor[i][(raw & bit) ? 0 : 1]);
        SetPicture(kRows[i].result, (latched & bit) ? m_bmOK : m_bmNG);
    }
}

// A bit is kept when its state in dwWord equals the row's expected state for the phase; bits that
// belong to no row are always 0. For example, dwWord 0 in the OFF phase keeps only bits 27 to 24,
// whose rows expect clear, giving 0x0F000000.
DWORD CPspSensorCheckDlg::ExpectedBits(DWORD dwWord, bool bOnPhase)
{
    DWORD mask = 0;
    for (const SensorRow& row : kRows) {
        DWORD bit = 1u << row.bit;
        bool expectSet = bOnPhase ? row.onSet : row.offSet;
        if (((dwWord & bit) != 0) == expectSet)
            mask |= bit;
    }
    return mask;
}

int CPspSensorCheckDlg::RunPhase(bool bOnPhase)
{
    // A new filter is made for each phase, so counts from the ON phase never carry into the OFF
    // phase.
    SensorChatterFilter filter((DWORD)GetIniInt("MonitoringTime", 200), (DWORD)GetIniInt("ChataCount", 5));
    CScanner* pScanner = AfxGetScanner();
    for (;;) {
        if (IsStopping())
            return -1;
        CByteArray data;
        pScanner->CmdReadSensorStatus(data);
        // A reply shorter than four bytes counts as the word 0.
        DWORD word = data.GetSize() >= 4 ? DevicePage::GetDword(data.GetData(), 0) : 0;
        m_dwRaw = word;
        // The result is ORed in, so a bit the filter has passed stays latched for the rest of the
        // phase.
        m_dwLatched = m_dwLatched | filter.Update(ExpectedBits(word, bOnPhase));
        // kSensorMask holds exactly the eight row bits (31, 27 to 22 and 7). The phase ends only
        // when every row has latched; there is no time limit, only a stop.
        if ((m_dwLatched & kSensorMask) == kSensorMask)
            return 0;
    }
}

int CPspSensorCheckDlg::DoCheck()
{
    CKeyDetectedStatusMessanger status(this);
    m_dwRaw = 0;
    m_dwLatched = 0;
    WaitBeforeCheck();
    CScanner* pScanner = AfxGetScanner();
    try {
        // The current digit is saved so that both the step after the ON phase and the destructor
        // can restore it.
        m_chPanelDigit = pScanner->CmdGetPanelDigit();
        pScanner->CmdSetPanel(TRUE, '8');
        status.PostStatusLines(kSensorCheck);
        if (RunPhase(true) != 0)
            return -1;
        status.PostStatusLines(kSensorCheck);
        RecordItem("Sensor ON check", "OK");
        pScanner->CmdSetPanel(FALSE, m_chPanelDigit);
        WaitBeforeCheck();
        // The latches are cleared so that the OFF phase, and its drawing, start with every row NG.
        m_dwRaw = 0;
        m_dwLatched = 0;
        status.PostStatusLines(kSensorCheck);
        if (RunPhase(false) != 0)
            return -1;
    } catch (CCmdError* e) {
        CCmdErrorPtr error(e);
        ShowWorkerMessage(error->GetErrorMessage());
        return -1;
    }
    status.PostStatusLines(kSensorCheckDone);
    RecordItem("Sensor Off check", "OK");
    WaitBeforeCheck();
    // The latches are cleared again, so the page shows every row reset once the check is over.
    m_dwRaw = 0;
    m_dwLatched = 0;
    return 0;
}
