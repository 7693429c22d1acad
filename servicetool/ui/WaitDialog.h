#pragma once
// A caption-less box that keeps the user interface alive while one function
// runs on a worker thread. The box cannot be closed by the user; it ends
// when the worker has returned. A CCmdError the worker throws is shown once
// (owned by the box) and turns the result into -1.
//
//   CWaitDialog dlg;
//   dlg.SetMessage("Wait!", TRUE);
//   int r = dlg.Run(Worker, &args);
#include "CDialog.h"
#include "CString.h"
#include "HandleOwner.h"
#include "TulmoToolIIResource.h"

// A worker: one untyped argument, its result the box hands back.
typedef int (*WAITDIALOG_WORKER)(void* pArg);

class CWaitDialog : public CDialog {
public:
    enum { IDD = IDD_WAIT_DIALOG };
    enum { TimerWorkerDone = 100, TimerBlink = 101 };

    explicit CWaitDialog(CWnd* pParentWnd = nullptr);
    ~CWaitDialog() override;

    void SetMessage(LPCSTR lpszText, BOOL bBlink);

    // Runs pfnWorker(pArg) on its own thread and shows the box until it has
    // returned; the worker's result, -1 after a device error or when no
    // thread could be started. Returns only after the worker has ended.
    int Run(WAITDIALOG_WORKER pfnWorker, void* pArg);

    int m_nResult = -1;
    CHandle m_hThread;  // duplicate of the worker's handle
    CString m_strText;           // shown as it is, untranslated
    int m_bBlink = 0;

    BOOL OnInitDialog() override;
    // Enter and Esc do not end the box.
    void OnOK() override {}
    void OnCancel() override {}

protected:
    void OnTimer(UINT_PTR nIDEvent) override;

private:
    struct WorkerArgs;
    static UINT WorkerThread(LPVOID pParam);
    void ShowWorkerError(const CString& strText);

    // Set once the box's window exists, or once it never will: the worker's
    // error box waits for it to have an owner.
    CHandle m_hBoxReady;
};
