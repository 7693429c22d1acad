#pragma once
// The live image-sensor monitor. While "&Monitor" is pressed a worker reads
// one averaged calibration line after the other; a 100 ms timer plots each
// line and prints its statistics, corrected with the shading tables when
// asked. The bars change gains, offsets and LED levels of the scanner's
// setting block in place, so that the next line is read with them; the
// buttons store, save, read back or exchange them through ledAdjustment.txt.
//
// The worker touches no window. Every device command of the dialog runs
// under m_Lock, so none falls inside the worker's read. The line is handed
// over without the lock: the worker writes it only after a sample request
// and the timer copies it before it asks for the next one.
#include "CDialog.h"
#include "CritSect.h"
#include "DataScrollBar.h"
#include "DrawGraph.h"
#include "ScrollText.h"
#include "SumBuf.h"
#include "TulmoToolIIResource.h"
#include "Worker.h"

class CMoniSnsDlg : public CDialog {
public:
    enum { IDD = IDD_MONI_SNS };
    enum { TimerId = 100, TimerPeriodMs = 100, MonitorScanCode = 253 };
    enum { ByteBarCount = 12, WordBarCount = 12 };

    explicit CMoniSnsDlg(CWnd* pParentWnd = nullptr);
    ~CMoniSnsDlg() override;

    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) override;
    void OnDestroy() override;

    // Shading possible: a black line and a white line of one line's count
    // at the setting's sides, image type and pixels.
    void UpdateShadingAvailable();
    // Binds every bar to its member of the scanner's setting block; each
    // thumb moves to the member's value.
    void AttachScrollBars();

    BOOL IsMonitoring() const { return m_Monitor.IsRunning(); }
    CDrawGraph& GetPlot() { return m_Plot; }

    // Set under m_Lock (by the worker too); the window reads the one int.
    int m_bShadingPossible = 0;
    int m_bWithShading = 0;
    // What the worker copies into the setting before its next read when
    // they differ from it: the window writes each as one aligned word, the
    // worker reads them under m_Lock.
    volatile WORD m_wRequestedXResolution = 0;
    volatile WORD m_wRequestedImageType = 0;
    volatile int m_nRequestedScanCode = MonitorScanCode;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    static UINT MonitorProc(LPVOID pParam);
    void MonitorLoop();
    BOOL StartMonitor();
    void StopMonitor();
    void ShowLine(CSumBuf& line, int nImageType, int nCount);
    void FillLists();
    void SubclassBars();

    void OnMonitor();
    void OnFeed();
    void OnPaperOut();
    void OnSaveToFlash();
    void OnSaveToFile();
    void OnSetLed();
    void OnGetLed();
    void OnSaveLed();
    void OnReadLed();
    void OnResolutionChosen();
    void OnColorChosen();
    void OnWithShading();

    // Guards the scanner's setting block (CScanner::m_Setting) and every
    // device command while the worker runs.
    CCritSect m_Lock;
    // The shared line, with the image type and value count it was read at:
    // handed over by m_nSamples (interlocked), see above.
    CSumBuf m_Line;
    int m_nLineImageType = 0;
    int m_nLineCount = 0;
    volatile LONG m_nSamples = 0;

    CGainOffsetScarollBar m_ByteBars[ByteBarCount];
    CLEDScrollBar m_WordBars[WordBarCount];
    CScrollText m_Texts[ByteBarCount + WordBarCount];
    CDrawGraph m_Plot;
    // Last, so that it stops before the members it uses go.
    CWorker m_Monitor;
};
