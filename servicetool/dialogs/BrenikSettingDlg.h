#pragma once
// "Brenik Setting": chooses colour or gray, the resolution and the side of
// the scanner's next scans, writes that choice into the scanner's
// scan-setting block, runs single sensor adjustments in the adjustment
// runner and takes test scans into TIFF or BMP files.
#include "CDialog.h"
#include "CString.h"
#include "CmdError.h"
#include "OvnArchive.h"
#include "TulmoToolIIResource.h"

class CScannerEngine;

class CBrenikSettingDlg : public CDialog {
public:
    enum { IDD = IDD_BRENIK_SETTING };

    explicit CBrenikSettingDlg(CWnd* pParentWnd = nullptr);

    BOOL OnInitDialog() override;
    // Gathers the choice, then ends the dialog.
    void OnOK() override;

    void OnBnClickedAllAdjust();
    void OnBnClickedLightAdjustment();
    void OnBnClickedAnaproAdjustment();
    void OnBnClickedShadingAdjust();
    void OnBnClickedConnectCheck();
    // Raw images of one sheet into the TIFF file chosen.
    void OnBnClickedTestScan();
    // One page through the scan-progress dialog into the BMP file chosen.
    void OnBnClickedTestScan2();
    void OnSelendokResolution();

    // Writes the choice of the controls into the scanner's setting block.
    void GatherSetting();

    int m_nColor = 0;        // the colour radio: 0 colour, 1 gray
    int m_bDuplex = 0;       // chosen duplex flag
    int m_nImageType = 3;    // chosen samples per pixel: 3 colour, 1 gray
    CString m_strTestFile;   // the last test file chosen

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ReadColorRadio();
    // Runs the adjustment runner with pfnRoutine on the scanner object;
    // the runner shows a device error.
    void RunAdjustment(void (CScannerEngine::*pfnRoutine)());
    // Asks for a file under the "BrenikFile" setting; stores the choice
    // there and in the dialog. FALSE when the user cancelled.
    BOOL ChooseTestFile(const char* pszDefExt, const char* pszFilter);
    int SelectedShadingOption() const;

    static int RunRoutine(void* pParam);
    static int RunTestScan(void* pParam);

    void (CScannerEngine::*m_pfnRoutine)() = nullptr;
    // A device error of the test scan, shown once the runner has closed.
    CCmdErrorPtr m_pTestScanError;
    COvnArchiveString m_BrenikFile;
};
