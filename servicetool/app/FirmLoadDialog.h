#pragma once
// The firmware update: asks for an S-record file, puts the scanner into its
// boot program, and runs two workers. The producer reads the file and cuts
// it into flash-region blocks; the writer erases and writes each block and
// then reads every block back and compares it. Progress travels through
// the display queue to a 100 ms timer; the work queue carries the blocks
// from producer to writer.
#include "CDialog.h"
#include "CmdError.h"
#include "CommonCtrls.h"
#include "HandleOwner.h"
#include "MessageQueue.h"
#include "OvnArchive.h"
#include "StdCtrls.h"
#include "TulmoToolIIResource.h"
#include "WinThread.h"

#include <vector>

class CAddressData;

class CFirmLoadDialog : public CDialog {
public:
    enum { IDD = IDD_FIRMLOAD };
    enum { TimerId = 0, TimerPeriodMs = 100 };
    // The device is back in its boot program at least this long after the
    // restart; the writer lingers this long before reporting success.
    enum { RestartDelayMs = 4000, WriterSettleMs = 2000 };
    // Codes of the display queue's progress records: bytes of one written
    // chunk, bytes of one compared chunk, the new range of both bars.
    enum ProgressCode { CodeWritten = 49, CodeCompared = 51, CodeRange = 52 };
    // Caption of the box that reports a failed load.
    static constexpr const char* FailureCaption = "Pendrow";
    // Told before the error of a load that stopped once it had begun to
    // change the flash: the scanner stays in its boot program until a load
    // completes.
    static constexpr const char* UnfinishedLoadText =
        "The firmware update did not finish. The scanner's firmware is incomplete.\nLoad the firmware again.";

    explicit CFirmLoadDialog(CWnd* pParentWnd = nullptr);
    ~CFirmLoadDialog() override;

    BOOL OnInitDialog() override;
    // Neither closes the dialog while the producer runs.
    void OnOK() override;
    void OnCancel() override;

    static UINT LoadFirmwareThread(LPVOID pDialog);
    static UINT WriteVerifyThread(LPVOID pDialog);
    static UINT DelayThread(LPVOID pDialog);

    // The restart delay: a thread that waits RestartDelayMs (or what was set
    // before) and then sets the delay flag. The producer starts it; once
    // started, the dialog joins it before it goes. Closing the dialog cuts
    // the wait short, so nothing waits out the delay on the way out.
    void SetRestartDelay(DWORD dwMilliseconds) { m_dwRestartDelayMs = dwMilliseconds; }
    void StartDelay();
    BOOL IsDelayDone() const { return m_bDelayDone != 0; }
    // The delay thread's object; null before StartDelay or without a thread.
    const CWinThread* GetDelayThread() const { return m_pDelayThread; }

    // The writer's result: 1 once every block was written and compared.
    int GetWriterResult() const { return m_nWriterResult; }
    // The writer had begun to change the flash (read once the load ended).
    bool FlashChanged() const { return m_bFlashChanged; }
    INT_PTR GetWrittenTotal() const { return m_nWritten; }
    INT_PTR GetComparedTotal() const { return m_nCompared; }
    // The automatic reset did not bring the scanner back: it still runs the
    // boot program, or is away.
    BOOL ScannerReturnFailed() const { return m_bReturnFailed; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;

private:
    UINT LoadFirmware();
    UINT WriteVerify();
    // The producer's way out once the file or the maps failed: the work
    // queue emptied, the end posted to the display, the device selected
    // again when this dialog restarted it. Answers 0.
    UINT FailLoading();
    // Waits for the delay thread (starting it when it was not) and selects
    // the scanner again; the error, when it cannot be found, else null.
    CCmdErrorPtr ReselectAfterRestart();
    // Until the delay flag is set: joins the delay thread.
    void WaitForDelay();
    // The delay itself, on the delay thread (or the producer without one).
    void WaitRestartDelay();
    // Waits ms, or less once the dialog is on its way out.
    void WaitUnlessClosing(DWORD ms);
    // Ends the restart delay now; the load that waited for it stops.
    void CutDelayShort();
    BOOL IsClosing() const;
    void DrainDisplayQueue();
    void FinishLoad();
    void DeleteKeptBlocks();
    // After a written and compared image: the restart into it, its return
    // and RESERVE UNIT; a failure is told in a message box.
    void ResetIntoNewFirmware();

    CString m_strSection;
    CHandle m_hWriterDone;
    // Set (and never reset) once the dialog closes: ends the restart delay.
    CHandle m_hClosing;
    CMessageQueue m_WorkQueue;
    CMessageQueue m_DisplayQueue;
    CString m_strFilePath;
    COvnArchiveLong m_AutoReset;
    COvnArchiveString m_LastFile;
    CCmdErrorPtr m_pWriterError;
    // A failure of the producer, shown by the dialog once the producer ended.
    CString m_strFailure;
    CString m_strFailureCaption;
    CProgressCtrl m_WriteProgress;
    CProgressCtrl m_CompareProgress;
    CButton m_AutoResetBox;
    int m_bRunning = 1;
    CWinThread* m_pLoadThread = nullptr;
    CWinThread* m_pWriteThread = nullptr;
    CWinThread* m_pDelayThread = nullptr;
    // Set by the delay thread as it ends; read once it was joined.
    volatile LONG m_bDelayDone = 0;
    DWORD m_dwRestartDelayMs = RestartDelayMs;
    INT_PTR m_nWritten = 0;
    INT_PTR m_nCompared = 0;
    INT_PTR m_nRange = 0;
    int m_nWriterResult = 0;
    // Set by the writer as it sends its first erase; read once the producer,
    // which joins the writer, has ended.
    bool m_bFlashChanged = false;
    int m_bAutoReset = 0;
    BOOL m_bReturnFailed = FALSE;
    // The producer sent the restart into the boot program.
    BOOL m_bRestarted = FALSE;
    // How a failed load closes: IDOK when the restart itself failed.
    int m_nFailedClose = IDCANCEL;
    // Copies of the written blocks, for the compare phase.
    std::vector<CAddressData*> m_KeptBlocks;
};
