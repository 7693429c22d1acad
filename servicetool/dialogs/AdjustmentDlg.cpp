/*
 * Runs either a caller's operation or the built-in step sequence on a worker thread, while a 100
 * ms timer on the UI thread shows the newest progress text. The dialog ends once the thread handle
 * is signalled. The worker wraps its body in Guarded, which turns any exception into m_bFailed,
 * plus a message box for device errors, and the end code is read only after the thread has ended.
 * OnDestroy and the destructor both wait for the worker, so the thread has finished before the
 * dialog object goes away.
 */
#include "AdjustmentDlg.h"

#include "AdjustmentProgress.h"
#include "AfxException.h"
#include "AfxMessageBox.h"
#include "CmdError.h"
#include "Localization.h"
#include "ScannerParvane.h"
#include "TranslateDialog.h"
#include "WinThread.h"

std::vector<CAdjustmentDlg::SequenceStep> CAdjustmentDlg::BuiltInSequence()
{
    // List order is run order. Only the sensor check shows its own text; the other steps keep
    // whatever text is already shown.
    return {
        {&CAdjustmentDlg::m_bCheckSensorConnection, "Check Sensor Connected...",
         [](CScannerParvane& s) { s.CheckSensorConnected(); }},
        {&CAdjustmentDlg::m_bRegistAdjustment, nullptr, [](CScannerParvane& s) { s.RegistAdjustment(); }},
        {&CAdjustmentDlg::m_bClearCounters, nullptr, [](CScannerParvane& s) { s.ClearCounters(); }},
    };
}

// m_Sequence starts as the built-in list, and a caller may change it before DoModal.
CAdjustmentDlg::CAdjustmentDlg(CWnd* pParentWnd) : CDialog(IDD, pParentWnd), m_Sequence(BuiltInSequence()) {}

CAdjustmentDlg::~CAdjustmentDlg()
{
    WaitForWorker();
    delete m_pThread;
}

void CAdjustmentDlg::WaitForWorker()
{
    if (!m_hThread)
        return;
    // The worker may be sending its step text to this thread's window: keep
    // taking sent messages while waiting.
    while (::MsgWaitForMultipleObjects(1, &m_hThread, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0) {
        MSG msg;
        ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    // The handle is not closed here, because it belongs to the CWinThread deleted in the
    // destructor.
    m_hThread = nullptr;
}

BOOL CAdjustmentDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    TranslateDialog(this);
    m_Picture.SubclassDlgItem(IDC_ADJUSTMENT_PICTURE, this);
    // The thread starts suspended so that auto-delete is switched off and the handle is stored
    // before the thread can run or end.
    CWinThread* pThread = AfxBeginThread(m_pfnOperation ? RunOperation : RunSequence, this, THREAD_PRIORITY_NORMAL, 0,
                                         CREATE_SUSPENDED);
    if (!pThread) {
        // Nothing would ever end the dialog.
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // Without this, the thread object and its handle could be freed when the thread exits, before
    // OnTimer and WaitForWorker use them.
    pThread->m_bAutoDelete = FALSE;
    m_pThread = pThread;
    m_hThread = pThread->m_hThread;
    pThread->ResumeThread();
    SetTimer(TimerProgress, ProgressPeriod);
    if (CWnd* pPicture = GetDlgItem(IDC_ADJUSTMENT_PICTURE))
        pPicture->ShowWindow(SW_HIDE);
    return TRUE;
}

void CAdjustmentDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TimerProgress) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    // m_bFailed is read only here, once the worker has ended or was never started.
    if (!m_hThread || ::WaitForSingleObject(m_hThread, 0) == WAIT_OBJECT_0) {
        KillTimer(TimerProgress);
        EndDialog(m_bFailed ? IDCANCEL : IDOK);
        return;
    }
    CString text;
    // The queue is drained on each tick, so only the newest text is shown and older ones are
    // discarded.
    if (TakeNewestProgress(*AfxGetScanner(), text))
        SetDlgItemText(IDC_ADJUSTMENT_TEXT, NumberedText(m_nNumber, text));
}

void CAdjustmentDlg::OnDestroy()
{
    WaitForWorker();
    CDialog::OnDestroy();
}

UINT CAdjustmentDlg::RunOperation(LPVOID pParam)
{
    static_cast<CAdjustmentDlg*>(pParam)->Operation();
    return 0;
}

UINT CAdjustmentDlg::RunSequence(LPVOID pParam)
{
    static_cast<CAdjustmentDlg*>(pParam)->Sequence();
    return 0;
}

void CAdjustmentDlg::ShowFailure(const CString& strText)
{
    m_bFailed = TRUE;
    AfxOwnedWorkerMessageBox(m_hWnd, strText, nullptr, MB_OK);
}

// A device error is shown; any other exception ends the run as failed
// without a word. None may leave the worker.
template <class Body>
void CAdjustmentDlg::Guarded(Body body, BOOL bTranslateAgain)
{
    try {
        body();
    } catch (CCmdError* e) {
        CString text;
        {
            CCmdErrorPtr error(e);
            // The message is copied out before the scope ends and the smart pointer frees the
            // error.
            text = error->GetErrorMessage();
        }
        ShowFailure(bTranslateAgain ? TranslateString(text) : text);
    } catch (CException* e) {
        e->Delete();
        m_bFailed = TRUE;
    } catch (...) {
        m_bFailed = TRUE;
    }
}

void CAdjustmentDlg::Operation()
{
    Guarded(
        [this] {
            CScannerParvane* pScanner = AfxGetScanner();
            if (pScanner)
                pScanner->RunAdjustment([this] { m_pfnOperation(m_pOperationParam); });
            else
                m_pfnOperation(m_pOperationParam);
        },
        TRUE);
}

void CAdjustmentDlg::Sequence()
{
    Guarded(
        [this] {
            CScannerParvane& scanner = *AfxGetScanner();
            scanner.RunAdjustment([this, &scanner] {
                // The object position is set to 0 before the first step, even when no flag is set.
                scanner.CmdObjectPosition(0);
                for (const SequenceStep& step : m_Sequence) {
                    if (!(this->*step.pFlag))
                        continue;
                    if (step.pszText)
                        SetDlgItemText(IDC_ADJUSTMENT_TEXT, NumberedText(m_nNumber, TranslateString(step.pszText)));
                    step.run(scanner);
                }
            });
        },
        FALSE);
}
