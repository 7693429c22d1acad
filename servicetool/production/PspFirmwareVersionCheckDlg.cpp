/*
 * Runs the firmware check. For each area of the table it asks the scanner for that area's checksum
 * and appends one formatted line to a report, comparing against the ini value stored under the
 * area's name. The report is posted once at the end, and the page records OK or NG itself, since
 * RecordOkOnZero returns 0.
 */
#include "PspFirmwareVersionCheckDlg.h"
#include "CheckProcStatusManager.h"
#include "CmdError.h"
#include "FirmwareAreas.h"
#include "Localization.h"
#include "ScannerParvane.h"

CPspFirmwareVersionCheckDlg::CPspFirmwareVersionCheckDlg(CResultSet* pResultSet)
    : CCheckTemplatePropertyPage(IDD_PSP_FIRMWARE_CHECK, pResultSet)
{
}

CPspFirmwareVersionCheckDlg::~CPspFirmwareVersionCheckDlg() = default;

BOOL CPspFirmwareVersionCheckDlg::OnInitDialog()
{
    BOOL r = CCheckTemplatePropertyPage::OnInitDialog();
    m_btnRetryAll.SubclassDlgItem(IDC_CHECK_RETRY_ALL, this);
    return r;
}

int CPspFirmwareVersionCheckDlg::DoCheck()
{
    m_btnRetryAll.EnableWindow(FALSE);
    CFirmWareVersionCheckStatusMessanger status(this);
    const char* checking[] = {"ファームウェアバージョンのチェック", "チェック中です ... ", nullptr};
    status.PostStatusLines(checking);

    CString text = TranslateString("Firmware Version Check") + "\r\n";
    bool ng = false;
    size_t nAreas = 0;
    const FirmwareArea* areas = GetFirmwareAreas(&nAreas);
    for (size_t i = 0; i < nAreas; ++i) {
        try {
            const FirmwareArea& area = FindFirmwareArea(areas[i].pszName);
            DWORD dwChecksum = AfxGetScanner()->CmdGetAreaChecksum(area.dwStart, area.dwLength);
            text += FormatFirmwareAreaLine(area.pszName, dwChecksum, GetIniString(area.pszName, "????"), &ng);
        } catch (CCmdError* e) {
            CCmdErrorPtr error(e);
            ShowWorkerMessage(error->GetErrorMessage());
            // An area left unchecked is not a pass.
            ng = true;
            // break leaves every later area out of the report, and the error is still shown to the
            // worker.
            break;
        }
    }
    status.PostStatus(text);
    const char* done[] = {"ファームウェアバージョンのチェック", "完了", nullptr};
    status.PostStatusLines(done);
    if (ng)
        RecordNG();
    else
        RecordOK();
    m_btnRetryAll.EnableWindow(TRUE);
    WaitBeforeCheck();
    return ng ? -1 : 0;
}
