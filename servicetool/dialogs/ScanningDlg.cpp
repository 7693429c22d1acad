/*
 * Runs a test scan on a worker thread while the modal box shows its status. OnInitDialog starts
 * the worker, which calls RunScan and posts WM_SCAN_DONE or WM_SCAN_FAILED back; the dialog's
 * thread then ends the box or enables Close. RunScan first runs the calibration captures that
 * m_nShadingOption chooses, each averaging CalibrationCount lines, then scans and saves the page.
 * DoModal and the destructor wait on m_hWorker, since the worker uses this object's members.
 */
#include "ScanningDlg.h"

#include "AfxMessageBox.h"
#include "CmdError.h"
#include "DataExchange.h"
#include "ScanSaving.h"
#include "ScannerParvane.h"
#include "TestScan.h"
#include "TranslateDialog.h"
#include "WinThread.h"

#include <new>

namespace {

const char kRemoveSheet[] = "remove shading sheet";

void SetFrontSheetPrompt()
{
    AfxWorkerMessageBox("set front shade sheet", "set front shade sheet");
}

void RemoveSheetPrompt()
{
    AfxWorkerMessageBox("remove shading Sheet", kRemoveSheet);
}

// Averages CalibrationCount lines read with nScanCode into average, and saves them as text only
// when a file name is given.
void CaptureAverage(int nScanCode, CSumBuf& average, const char* pszFile)
{
    AverageCalibrationLines(*AfxGetScanner(), nScanCode, CScanningDlg::CalibrationCount, average);
    if (pszFile)
        average.Save(pszFile, CSumBuf::SaveAsText);
}

} // namespace

CScanningDlg::CScanningDlg(CWnd* pParentWnd) : CDialog(IDD, pParentWnd), m_ScanData(TRUE) {}

CScanningDlg::~CScanningDlg()
{
    // A worker still running uses this object.
    if (m_hWorker)
        ::WaitForSingleObject(m_hWorker, INFINITE);
}

INT_PTR CScanningDlg::DoModal()
{
    // The labels are filled before the box opens so that the data exchange shows them.
    m_strColor = m_nGray ? "Gray" : "Color";
    m_strSide = m_bSimplex ? "Simplex" : "Duplex";
    INT_PTR nResult = CDialog::DoModal();
    // The worker may still be finishing after the box has ended; m_ScanData is cleared only once
    // it is done, so the next run starts empty.
    if (m_hWorker) {
        ::WaitForSingleObject(m_hWorker, INFINITE);
        m_hWorker.Close();
    }
    m_ScanData.RemoveAllMessages();
    return nResult;
}

void CScanningDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_SCANNING_COLOR, m_strColor);
    DDX_Text(pDX, IDC_SCANNING_SIDE, m_strSide);
    DDX_Text(pDX, IDC_SCANNING_RESOLUTION, m_nResolution);
}

BOOL CScanningDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    TranslateDialog(this);
    // The thread is created suspended so that its handle can be duplicated before it can run to
    // its end and delete its CWinThread.
    CWinThread* pThread = AfxBeginThread(WorkerThread, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    HANDLE hOwn = nullptr;
    if (pThread) {
        HANDLE hProcess = ::GetCurrentProcess();
        if (!::DuplicateHandle(hProcess, pThread->m_hThread, hProcess, &hOwn, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
            // Without a handle the dialog could not wait for it: run it to
            // its end at once rather than leave it loose.
            pThread->m_bAutoDelete = FALSE;
            pThread->ResumeThread();
            delete pThread;
            EndDialog(ResultNoWorker);
            return TRUE;
        }
        // This duplicate is the handle that DoModal and the destructor wait on.
        m_hWorker.Reset(hOwn);
        pThread->m_bAutoDelete = TRUE;
        pThread->ResumeThread();
    } else {
        EndDialog(ResultNoWorker);
        return TRUE;
    }
    // Close stays disabled until the worker fails.
    if (CWnd* pClose = GetDlgItem(IDC_SCANNING_CLOSE))
        pClose->EnableWindow(FALSE);
    return TRUE;
}

UINT CScanningDlg::WorkerThread(LPVOID pParam)
{
    CScanningDlg* pDlg = static_cast<CScanningDlg*>(pParam);
    const int nResult = pDlg->RunScan();
    // Posting hands the result to the dialog's thread; any nonzero result counts as a failure.
    pDlg->PostMessage(nResult != 0 ? WM_SCAN_FAILED : WM_SCAN_DONE);
    return 0;
}

BOOL CScanningDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_SCAN_DONE) {
        EndDialog(IDOK);
        return TRUE;
    }
    if (message == WM_SCAN_FAILED) {
        // The box stays open with the error in the status field until Close is pressed.
        if (CWnd* pClose = GetDlgItem(IDC_SCANNING_CLOSE))
            pClose->EnableWindow(TRUE);
        return TRUE;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, pResult);
}

BOOL CScanningDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_SCANNING_CLOSE && HIWORD(wParam) == BN_CLICKED) {
        // The button is enabled only once the worker has failed.
        if (CWnd* pClose = GetDlgItem(IDC_SCANNING_CLOSE))
            if (::IsWindowEnabled(pClose->m_hWnd))
                EndDialog(IDOK);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CScanningDlg::ShowStatus(const char* pszText)
{
    SetDlgItemText(IDC_SCANNING_STATUS, pszText);
}

int CScanningDlg::RunScan()
{
    try {
        // ShadingDataOnly captures its averages and returns without a page; ShadingNone and
        // unknown options go straight to the page.
        switch (m_nShadingOption) {
        case ShadingSheetLines:
            CaptureShadeSheetLines();
            break;
        case ShadingFixedAnalog:
            SetFixedAnalogValues();
            CaptureWhiteBlack();
            break;
        case ShadingScan:
            CaptureWhiteBlack();
            AfxWorkerMessageBox(kRemoveSheet, kRemoveSheet);
            break;
        case ShadingDataOnly:
            CaptureShadingData();
            return 0;
        default:
            break;
        }
        ScanAndSave();
        return 0;
    } catch (CCmdError* e) {
        // CCmdErrorPtr takes over the thrown pointer; its text stays in the status field.
        CCmdErrorPtr error(e);
        ShowStatus(error->GetErrorMessage());
    } catch (const std::bad_alloc&) {
        ShowStatus("no memory");
    }
    return -1;
}

void CScanningDlg::ScanAndSave()
{
    CScannerParvane& scanner = *AfxGetScanner();
    SetScanMode();
    StartTestScan(scanner);
    ReadTestScanPage(scanner, m_ScanData);
    CByteArray page;
    m_ScanData.ConcatData(page);
    SaveScanPage(m_strFileName, page, scanner.m_Setting, m_bSimplex, m_nGray == 1);
}

BOOL CScanningDlg::SetScanMode()
{
    if (SetTestScanMode(*AfxGetScanner(), m_nResolution, m_bSimplex, m_nGray))
        return TRUE;
    ShowStatus("invalid color mode");
    return FALSE;
}

void CScanningDlg::CaptureWhiteBlack()
{
    tagSETTING& s = AfxGetScanner()->m_Setting;
    s.wXResolution = (WORD)m_nResolution;
    // Image type 3 is set when m_nGray is 0, otherwise 1; code 254 fills the white table and 255
    // the black one.
    s.wImageType = m_nGray == 0 ? 3 : 1;
    CaptureAverage(254, m_White, "whtie.txt");
    CaptureAverage(255, m_Black, "black.txt");
}

void CScanningDlg::SetFixedAnalogValues()
{
    CScannerParvane& scanner = *AfxGetScanner();
    ::SetFixedAnalogValues(scanner.m_Setting);
    scanner.CmdWriteAdjustData();
}

void CScanningDlg::CaptureShadeSheetLines()
{
    // The averages are read into one scratch buffer and discarded.
    CSumBuf unused;
    SetFrontSheetPrompt();
    CaptureAverage(254, unused, nullptr);
    CaptureAverage(255, unused, nullptr);
    RemoveSheetPrompt();
    CaptureAverage(254, unused, nullptr);
    CaptureAverage(255, unused, nullptr);
}

void CScanningDlg::CaptureShadingData()
{
    SetFrontSheetPrompt();
    CaptureAverage(254, m_Temaeshiro, "temaeshiro.txt");
    CaptureAverage(255, m_Temaekuro, "temaekuro.txt");
    RemoveSheetPrompt();
    CaptureAverage(254, m_Okushiro, "okushiro,txt");
    CaptureAverage(255, m_Okukuro, "okukuro.txt");
    // Runs only after all four captures; m_Okushiro is saved again once corrected.
    CorrectFarWhite(m_Okushiro, m_Temaeshiro, m_Okukuro);
    m_Okushiro.Save("afterokushiro.txt", CSumBuf::SaveAsText);
}
