/*
 * Fills the color, resolution and side controls from the scanner's setting block, and writes the
 * choices back through ApplyTestScanChoice on OK and before most buttons. Adjustment buttons run a
 * scanner-engine member routine in a modal CAdjustmentDlg in callback mode. The first test scan
 * saves raw images to a chosen TIFF file on that same runner and holds any device error until the
 * runner has closed. The second opens the scanning dialog with a chosen BMP file, color, side,
 * resolution and shading option. The last chosen file is kept in the profile.
 */
#include "BrenikSettingDlg.h"

#include "AdjustmentDlg.h"
#include "AfxMessageBox.h"
#include "CDialogTemplate.h"
#include "FileFilter.h"
#include "Localization.h"
#include "ProfileSettings.h"
#include "ScannerParvane.h"
#include "ScanningDlg.h"
#include "TestScanChoice.h"
#include "TranslateDialog.h"

#include <string>
#include <utility>

namespace {

const char kDuplex[] = "Duplex";
const char kSimplex[] = "Simplex";

CString SelectedText(const CWnd& dlg, int nID)
{
    const LRESULT nSel = dlg.SendDlgItemMessage(nID, CB_GETCURSEL);
    if (nSel == CB_ERR)
        return CString();
    // The length excludes the terminator, hence the extra byte. No selection, or an error, gives
    // an empty string.
    const LRESULT nLength = dlg.SendDlgItemMessage(nID, CB_GETLBTEXTLEN, (WPARAM)nSel);
    if (nLength == CB_ERR)
        return CString();
    std::string text((size_t)nLength + 1, '\0');
    dlg.SendDlgItemMessage(nID, CB_GETLBTEXT, (WPARAM)nSel, (LPARAM)&text[0]);
    return CString(text.c_str());
}

void SelectText(CWnd& dlg, int nID, const char* pszText)
{
    // A start of -1 searches the whole list, and an unmatched text clears the selection.
    const LRESULT nAt = dlg.SendDlgItemMessage(nID, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)pszText);
    dlg.SendDlgItemMessage(nID, CB_SETCURSEL, (WPARAM)(nAt == CB_ERR ? -1 : nAt));
}

} // namespace

CBrenikSettingDlg::CBrenikSettingDlg(CWnd* pParentWnd) : CDialog(IDD, pParentWnd) {}

BOOL CBrenikSettingDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    TranslateDialog(this);
    CScannerParvane* pScanner = AfxGetScanner();
    // Without a scanner, the controls are filled from a zeroed block.
    tagSETTING empty = {};
    const tagSETTING& s = pScanner ? pScanner->m_Setting : empty;

    // Composition 5 checks Color; any other value checks Gray.
    CheckRadioButton(IDC_BRENIK_COLOR, IDC_BRENIK_GRAY, s.nComposition == 5 ? IDC_BRENIK_COLOR : IDC_BRENIK_GRAY);

    SendDlgItemMessage(IDC_BRENIK_RESOLUTION, CB_RESETCONTENT);
    for (int i = 0; i < TestScanResolutionCount; ++i) {
        CString text;
        text.Format("%d", kTestScanResolutions[i]);
        SendDlgItemMessage(IDC_BRENIK_RESOLUTION, CB_ADDSTRING, 0, (LPARAM)(const char*)text);
    }
    // Selects the list entry that TestScanResolutionEntry gives for the block's X resolution.
    SendDlgItemMessage(IDC_BRENIK_RESOLUTION, CB_SETCURSEL, (WPARAM)TestScanResolutionEntry(s.wXResolution));

    SendDlgItemMessage(IDC_BRENIK_SIDE, CB_RESETCONTENT);
    SendDlgItemMessage(IDC_BRENIK_SIDE, CB_ADDSTRING, 0, (LPARAM)kSimplex);
    SendDlgItemMessage(IDC_BRENIK_SIDE, CB_ADDSTRING, 0, (LPARAM)kDuplex);
    CWnd* pSide = GetDlgItem(IDC_BRENIK_SIDE);
    // The side choice is only offered for sensor mode 16, where m_bDuplex follows the block's
    // flag.
    if (s.bySensorMode == 16) {
        m_bDuplex = s.bDuplex ? 1 : 0;
        if (pSide)
            pSide->EnableWindow(TRUE);
        SelectText(*this, IDC_BRENIK_SIDE, m_bDuplex ? kDuplex : kSimplex);
    } else {
        // Only the front-then-back line order scans both sides; the block
        // itself changes only when a choice is gathered.
        m_bDuplex = 0;
        SelectText(*this, IDC_BRENIK_SIDE, kSimplex);
        if (pSide)
            pSide->EnableWindow(FALSE);
    }

    ReadColorRadio();
    // The shading option resets to None each time the dialog opens.
    CheckRadioButton(IDC_BRENIK_OPTION_SHADING, IDC_BRENIK_OPTION_DULVAN, IDC_BRENIK_OPTION_NONE);
    return TRUE;
}

void CBrenikSettingDlg::ReadColorRadio()
{
    // Color gives 0 and Gray gives 1; -1 means neither radio button is checked.
    switch (GetCheckedRadioButton(IDC_BRENIK_COLOR, IDC_BRENIK_GRAY)) {
    case IDC_BRENIK_COLOR:
        m_nColor = 0;
        break;
    case IDC_BRENIK_GRAY:
        m_nColor = 1;
        break;
    default:
        m_nColor = -1;
        break;
    }
}

void CBrenikSettingDlg::GatherSetting()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    const BOOL bColor = IsDlgButtonChecked(IDC_BRENIK_COLOR) == BST_CHECKED;
    const int nEntry = (int)SendDlgItemMessage(IDC_BRENIK_RESOLUTION, CB_GETCURSEL);
    // With no selection, the empty text fails this comparison and counts as simplex.
    const BOOL bDuplex = SelectedText(*this, IDC_BRENIK_SIDE) == kDuplex;
    tagSETTING& s = pScanner->m_Setting;
    ApplyTestScanChoice(s, bColor, nEntry, bDuplex);
    // The members copy back what ApplyTestScanChoice stored. Without a scanner, nothing returns
    // early and they keep their values.
    m_bDuplex = s.bDuplex;
    m_nImageType = s.wImageType;
}

void CBrenikSettingDlg::OnOK()
{
    GatherSetting();
    EndDialog(IDOK);
}

int CBrenikSettingDlg::RunRoutine(void* pParam)
{
    CBrenikSettingDlg* pDlg = static_cast<CBrenikSettingDlg*>(pParam);
    (AfxGetScanner()->*pDlg->m_pfnRoutine)();
    return 1;
}

void CBrenikSettingDlg::RunAdjustment(void (CScannerEngine::*pfnRoutine)())
{
    if (!AfxGetScanner())
        return;
    // Stored on this object because the runner's callback receives only this pointer.
    m_pfnRoutine = pfnRoutine;
    CAdjustmentDlg dlg(this);
    CDialogTemplate dlgTemplate;
    InitTranslatedTemplate(dlg, dlgTemplate, CAdjustmentDlg::IDD, this);
    dlg.m_pfnOperation = RunRoutine;
    dlg.m_pOperationParam = this;
    dlg.DoModal();
}

void CBrenikSettingDlg::OnBnClickedAllAdjust()
{
    GatherSetting();
    RunAdjustment(&CScannerEngine::SensorAdjustment);
}

void CBrenikSettingDlg::OnBnClickedLightAdjustment()
{
    GatherSetting();
    RunAdjustment(&CScannerEngine::LEDAdjustment);
}

void CBrenikSettingDlg::OnBnClickedAnaproAdjustment()
{
    GatherSetting();
    RunAdjustment(&CScannerEngine::AnaproAdjustment);
}

void CBrenikSettingDlg::OnBnClickedShadingAdjust()
{
    GatherSetting();
    RunAdjustment(&CScannerEngine::BitAdjustment);
}

void CBrenikSettingDlg::OnBnClickedConnectCheck()
{
    // Unlike the other adjustment buttons, the connection check does not gather the dialog's
    // choices first.
    RunAdjustment(&CScannerEngine::CheckSensorConnected);
}

BOOL CBrenikSettingDlg::ChooseTestFile(const char* pszDefExt, const char* pszFilter)
{
    // The previous file is read from the profile and used as the starting path of the file dialog.
    ReadProfileString(m_BrenikFile, "", "BrenikFile", "");
    const CString strPath = ChooseFile(m_hWnd, FALSE, TranslateString(pszFilter), pszDefExt,
                                       OFN_EXPLORER | OFN_HIDEREADONLY, m_BrenikFile.value);
    // On cancel, the profile and m_strTestFile are left unchanged.
    if (strPath.IsEmpty())
        return FALSE;
    m_BrenikFile.SetValue(strPath);
    WriteProfileString(m_BrenikFile);
    m_strTestFile = strPath;
    return TRUE;
}

int CBrenikSettingDlg::RunTestScan(void* pParam)
{
    CBrenikSettingDlg* pDlg = static_cast<CBrenikSettingDlg*>(pParam);
    try {
        // Runs on the worker thread; a device error is not rethrown into Guarded, so the runner
        // does not show it.
        AfxGetScanner()->SaveRawScanImages(pDlg->m_strTestFile);
    } catch (CCmdError* e) {
        // Shown by the dialog once the runner has closed, not by the runner.
        pDlg->m_pTestScanError.reset(e);
        return 0;
    }
    return 1;
}

void CBrenikSettingDlg::OnBnClickedTestScan()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    GatherSetting();
    // Duplex is only refused after the choices have been gathered into the block.
    if (pScanner->m_Setting.bDuplex) {
        AfxMessageBox(TranslateString("Duplex is not support"), MB_OK);
        return;
    }
    if (!ChooseTestFile("tif", "Tiff File(*.TIF)|*.tif|All Files(*.*)|*.*||"))
        return;
    // Cleared first so that an error from an earlier run is not shown again.
    m_pTestScanError.reset();
    {
        // The scope destroys the runner, whose destructor waits for its worker, before the error
        // is read.
        CAdjustmentDlg dlg(this);
        CDialogTemplate dlgTemplate;
        InitTranslatedTemplate(dlg, dlgTemplate, CAdjustmentDlg::IDD, this);
        dlg.m_pfnOperation = RunTestScan;
        dlg.m_pOperationParam = this;
        dlg.DoModal();
    }
    if (m_pTestScanError) {
        // Ownership moves to the smart pointer, which frees the error after the message box.
        CCmdErrorPtr error(std::move(m_pTestScanError));
        AfxMessageBox(error->GetErrorMessage(), MB_OK);
    }
}

int CBrenikSettingDlg::SelectedShadingOption() const
{
    auto checked = [this](int nID) { return IsDlgButtonChecked(nID) == BST_CHECKED ? TRUE : FALSE; };
    // Each checked radio is passed as TRUE, and TestScanShadingOption turns the five flags into
    // one option value.
    return TestScanShadingOption(checked(IDC_BRENIK_OPTION_SHADING), checked(IDC_BRENIK_OPTION_SHADING_ONLY),
                                 checked(IDC_BRENIK_OPTION_NONE), checked(IDC_BRENIK_OPTION_HSOT),
                                 checked(IDC_BRENIK_OPTION_DULVAN));
}

void CBrenikSettingDlg::OnBnClickedTestScan2()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    // This path writes only the short-page flag into the block; the other choices go to the
    // scanning dialog alone.
    pScanner->m_Setting.bShortPage = 1;
    ReadColorRadio();
    if (!ChooseTestFile("bmp", "Bmp File(*.bmp)|*.bmp|All Files(*.*)|*.*||"))
        return;

    CScanningDlg dlg(this);
    CDialogTemplate dlgTemplate;
    InitTranslatedTemplate(dlg, dlgTemplate, CScanningDlg::IDD, this);
    dlg.m_strFileName = m_strTestFile;
    dlg.m_nGray = m_nColor;
    dlg.m_nShadingOption = SelectedShadingOption();

    const CString strSide = SelectedText(*this, IDC_BRENIK_SIDE);
    // The side and resolution are checked only after the file has been chosen and saved to the
    // profile.
    if (strSide.IsEmpty()) {
        AfxMessageBox(TranslateString("select side"), MB_OK);
        return;
    }
    // Any side other than Duplex scans simplex.
    dlg.m_bSimplex = strSide == kDuplex ? FALSE : TRUE;

    // A zero result from TestScanResolution is treated as no resolution chosen.
    const int nResolution = TestScanResolution((int)SendDlgItemMessage(IDC_BRENIK_RESOLUTION, CB_GETCURSEL));
    if (!nResolution) {
        AfxMessageBox(TranslateString("select resolution"), MB_OK);
        return;
    }
    dlg.m_nResolution = nResolution;
    dlg.DoModal();
}

void CBrenikSettingDlg::OnSelendokResolution()
{
    // The color radio is read again whenever a resolution choice is confirmed.
    ReadColorRadio();
}

BOOL CBrenikSettingDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int nID = LOWORD(wParam);
    const int nCode = HIWORD(wParam);
    if (nID == IDC_BRENIK_RESOLUTION) {
        if (nCode == CBN_SELENDOK)
            OnSelendokResolution();
        // Resolution notifications are also passed on to the base class.
        return CDialog::OnCommand(wParam, lParam);
    }
    if (nCode != BN_CLICKED)
        return CDialog::OnCommand(wParam, lParam);
    switch (nID) {
    case IDC_BRENIK_ALL_ADJUST:
        OnBnClickedAllAdjust();
        return TRUE;
    case IDC_BRENIK_LIGHT_ADJUST:
        OnBnClickedLightAdjustment();
        return TRUE;
    case IDC_BRENIK_ANAPRO_ADJUST:
        OnBnClickedAnaproAdjustment();
        return TRUE;
    case IDC_BRENIK_SHADING_ADJUST:
        OnBnClickedShadingAdjust();
        return TRUE;
    case IDC_BRENIK_CONNECT_CHECK:
        OnBnClickedConnectCheck();
        return TRUE;
    case IDC_BRENIK_TEST_SCAN:
        OnBnClickedTestScan();
        return TRUE;
    case IDC_BRENIK_TEST_SCAN2:
        OnBnClickedTestScan2();
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}
