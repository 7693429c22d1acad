#pragma once
// "Scanning...": scans one test page on a worker thread and saves it as a
// BMP file, after the calibration reads the chosen shading option asks for.
// The box closes by itself when the work succeeded; after a failure it
// shows the error and waits for "&Close". Enter and Escape never close it.
#include "CDialog.h"
#include "CString.h"
#include "HandleOwner.h"
#include "MessageQueue.h"
#include "SumBuf.h"
#include "TulmoToolIIResource.h"

class CScanningDlg : public CDialog {
public:
    enum { IDD = IDD_SCANNING };
    // Posted by the worker: the work ended without error, or failed.
    enum { WM_SCAN_DONE = 0x401, WM_SCAN_FAILED = 0x402 };
    enum {
        ShadingNone = 0,
        ShadingScan = 11,          // white and black lines, then the page
        ShadingDataOnly = 22,      // the four shading-sheet averages, no page
        ShadingSheetLines = 33,    // lines with and without the shading sheet
        ShadingFixedAnalog = 44,   // fixed analog values, white and black lines
    };
    // DoModal's result when the worker cannot be started.
    enum { ResultNoWorker = 3 };
    enum { CalibrationCount = 40 };

    explicit CScanningDlg(CWnd* pParentWnd = nullptr);
    ~CScanningDlg() override;

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void DoDataExchange(CDataExchange* pDX) override;

    // The worker's whole job; 0 on success, -1 after a device error, whose
    // text is then in the status field.
    int RunScan();
    // FALSE (and "invalid color mode" shown) for a gray flag other than 0
    // and 1.
    BOOL SetScanMode();
    void CaptureWhiteBlack();
    void SetFixedAnalogValues();
    void CaptureShadeSheetLines();
    void CaptureShadingData();

    CString m_strColor;
    CString m_strSide;
    int m_nResolution = 100;
    BOOL m_bSimplex = FALSE;
    int m_nGray = 0;
    int m_nShadingOption = ShadingNone;
    CString m_strFileName;
    CMessageQueue m_ScanData;
    CSumBuf m_White;
    CSumBuf m_Black;
    CSumBuf m_Temaeshiro;
    CSumBuf m_Temaekuro;
    CSumBuf m_Okushiro;
    CSumBuf m_Okukuro;

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    static UINT WorkerThread(LPVOID pParam);
    void ShowStatus(const char* pszText);
    // Reads the page and saves it as the chosen mode says.
    void ScanAndSave();

    CHandle m_hWorker;
};
