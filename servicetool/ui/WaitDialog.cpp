#include "WaitDialog.h"
#include "AfxMessageBox.h"
#include "CDialogTemplate.h"
#include "CmdError.h"
#include "TranslateDialog.h"
#include "WinThread.h"

namespace {
// Shared by every box, so that consecutive boxes keep the rhythm.
volatile LONG g_nBlinkTicks = 0;
}

// Lives on Run's stack; Run returns only after the worker has ended.
struct CWaitDialog::WorkerArgs {
    CWaitDialog* pDlg;
    WAITDIALOG_WORKER pfnWorker;
    void* pArg;
};

CWaitDialog::CWaitDialog(CWnd* pParentWnd)
    : CDialog(IDD, pParentWnd), m_hBoxReady(::CreateEventA(nullptr, TRUE, FALSE, nullptr))
{
}

CWaitDialog::~CWaitDialog() = default;

void CWaitDialog::SetMessage(LPCSTR lpszText, BOOL bBlink)
{
    m_strText = lpszText;
    m_bBlink = bBlink;
}

UINT CWaitDialog::WorkerThread(LPVOID pParam)
{
    WorkerArgs* pArgs = static_cast<WorkerArgs*>(pParam);
    CWaitDialog* pDlg = pArgs->pDlg;
    pDlg->m_nResult = -1;
    try {
        pDlg->m_nResult = pArgs->pfnWorker(pArgs->pArg);
    } catch (CCmdError* e) {
        CCmdErrorPtr error(e);
        pDlg->ShowWorkerError(error->GetErrorMessage());
    }
    return 0;
}

void CWaitDialog::ShowWorkerError(const CString& strText)
{
    if (m_hBoxReady)
        ::WaitForSingleObject(m_hBoxReady, INFINITE);
    HWND hOwner = ::IsWindow(m_hWnd) ? m_hWnd : nullptr;
    AfxShowMessageBox(hOwner, strText, nullptr, MB_OK);
}

int CWaitDialog::Run(WAITDIALOG_WORKER pfnWorker, void* pArg)
{
    WorkerArgs args = {this, pfnWorker, pArg};
    m_nResult = -1;
    if (m_hBoxReady)
        ::ResetEvent(m_hBoxReady);

    CWinThread* pThread = AfxBeginThread(WorkerThread, &args, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!pThread)
        return -1;
    HANDLE hProcess = ::GetCurrentProcess();
    HANDLE hOwn = nullptr;
    if (!::DuplicateHandle(hProcess, pThread->m_hThread, hProcess, &hOwn, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        // Without a handle of our own the box could not tell when to end:
        // run the worker without it.
        m_hThread.Close();
        pThread->m_bAutoDelete = FALSE;
        if (m_hBoxReady)
            ::SetEvent(m_hBoxReady);
        pThread->ResumeThread();
        delete pThread;  // joins the worker
        return m_nResult;
    }
    m_hThread.Reset(hOwn);
    pThread->m_bAutoDelete = TRUE;
    pThread->ResumeThread();  // pThread may be gone from here on

    CDialogTemplate dlgTemplate;
    if (InitTranslatedTemplate(*this, dlgTemplate, IDD, m_pParentWnd))
        DoModal();

    // The worker uses args and this object: never return before it ended,
    // even when the box could not be shown.
    if (m_hBoxReady)
        ::SetEvent(m_hBoxReady);
    if (m_hThread) {
        ::WaitForSingleObject(m_hThread, INFINITE);
        m_hThread.Close();
    }
    return m_nResult;
}

BOOL CWaitDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetTimer(TimerWorkerDone, 100);
    if (m_bBlink)
        SetTimer(TimerBlink, 250);
    TranslateDialog(this);
    SetDlgItemText(IDC_WAIT_TEXT, m_strText);
    if (m_hBoxReady)
        ::SetEvent(m_hBoxReady);
    return TRUE;
}

void CWaitDialog::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TimerWorkerDone) {
        if (m_hThread && ::WaitForSingleObject(m_hThread, 0) == WAIT_OBJECT_0) {
            KillTimer(TimerWorkerDone);
            KillTimer(TimerBlink);
            m_hThread.Close();
            EndDialog(0);
        }
        return;
    }
    if (nIDEvent == TimerBlink) {
        // Blank for one tick in four: the text is away a quarter second.
        const LONG nTick = ::InterlockedIncrement(&g_nBlinkTicks);
        SetDlgItemText(IDC_WAIT_TEXT, (nTick % 4 == 0) ? "" : (LPCSTR)m_strText);
        return;
    }
    CDialog::OnTimer(nIDEvent);
}
