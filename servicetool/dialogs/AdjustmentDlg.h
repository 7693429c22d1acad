#pragma once
// "Adjustment": runs a long device operation on a worker thread while the
// newest progress text of the scanner's adjustments shows. The caller gives
// either an operation (callback mode) or step flags (sequence mode); the
// dialog cannot be closed by the user and ends with IDOK, or IDCANCEL after
// a device error, once the worker has ended.
#include "BitmapDraw.h"
#include "CDialog.h"
#include "TulmoToolIIResource.h"

#include <functional>
#include <vector>

class CScannerParvane;
class CWinThread;

class CAdjustmentDlg : public CDialog {
public:
    enum { IDD = IDD_ADJUSTMENT };
    enum { TimerProgress = 100, ProgressPeriod = 100 };

    // One step of sequence mode: run when its flag is set, after the text
    // (translated and numbered) is shown, if it has one.
    struct SequenceStep {
        int CAdjustmentDlg::*pFlag;
        const char* pszText;
        std::function<void(CScannerParvane&)> run;
    };
    // The steps in their fixed order, as m_Sequence starts.
    static std::vector<SequenceStep> BuiltInSequence();

    explicit CAdjustmentDlg(CWnd* pParentWnd = nullptr);
    ~CAdjustmentDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;

    int (*m_pfnOperation)(void*) = nullptr;
    void* m_pOperationParam = nullptr;
    int m_bCheckSensorConnection = 0;
    int m_bRegistAdjustment = 0;
    int m_bClearCounters = 0;
    int m_nNumber = 0;
    // Written by the worker before it ends, read once its end is seen.
    int m_bFailed = 0;
    std::vector<SequenceStep> m_Sequence;

private:
    static UINT RunOperation(LPVOID pParam);
    static UINT RunSequence(LPVOID pParam);
    void Operation();
    void Sequence();
    template <class Body>
    void Guarded(Body body, BOOL bTranslateAgain);
    void ShowFailure(const CString& strText);
    void WaitForWorker();

    CWinThread* m_pThread = nullptr;
    HANDLE m_hThread = nullptr;
    CBitmapDraw m_Picture;
};
