// The firmware-load dialog on the user-interface thread: the file choice,
// the restart into the boot program, the progress timer and the close.
#include "FirmLoadDialog.h"
#include "FileFilter.h"

#include "AddressData.h"
#include "AfxMessageBox.h"
#include "FirmLoadImage.h"
#include "Localization.h"
#include "ProfileSettings.h"
#include "ScannerParvane.h"
#include "TranslateDialog.h"
#include "UserRole.h"

#include "WaitDeviceArrival.h"

#include <commdlg.h>

#include <vector>

CFirmLoadDialog::CFirmLoadDialog(CWnd* pParentWnd)
    : CDialog(IDD, pParentWnd),
      m_hWriterDone(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      m_hClosing(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      m_WorkQueue(TRUE),
      m_DisplayQueue(TRUE)
{
}

CFirmLoadDialog::~CFirmLoadDialog()
{
    // The timer deletes the producer once it ended; a dialog torn down
    // early still must not leave a worker running on its members. A thread
    // object goes only after its thread has ended (the entry code reads it
    // after the worker returned): the producer joined the writer already.
    CutDelayShort();
    if (m_pLoadThread) {
        m_pLoadThread->Join();
        delete m_pLoadThread;
    }
    if (m_pDelayThread) {
        m_pDelayThread->Join();
        delete m_pDelayThread;
    }
    DeleteKeptBlocks();
}

namespace {

bool FileExists(const char* pszPath)
{
    const DWORD attributes = pszPath && *pszPath ? GetFileAttributesA(pszPath) : INVALID_FILE_ATTRIBUTES;
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The chosen file, or empty when the user cancelled.
CString AskFirmwareFile(HWND hOwner, const char* pszInitialFile)
{
    return ChooseFile(hOwner, TRUE, TranslateString("MOT File(*.MOT)|*.mot|All Files(*.*)|*.*||"), "MOT",
                      OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                      FileExists(pszInitialFile) ? pszInitialFile : nullptr);
}

} // namespace

BOOL CFirmLoadDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_WriteProgress.Attach(::GetDlgItem(m_hWnd, IDC_FIRMLOAD_WRITE_PROGRESS));
    m_CompareProgress.Attach(::GetDlgItem(m_hWnd, IDC_FIRMLOAD_COMPARE_PROGRESS));
    m_AutoResetBox.Attach(::GetDlgItem(m_hWnd, IDC_FIRMLOAD_AUTORESET));

    GetWindowText(m_strSection);
    ReadProfileLong(m_AutoReset, m_strSection, "AutoReset", 0);
    ReadProfileString(m_LastFile, m_strSection, "LastFile", "");

    const bool bAdmin = AfxGetUserRole() == RoleAdmin;
    if (bAdmin) {
        m_AutoResetBox.ShowWindow(SW_SHOW);
        m_AutoResetBox.EnableWindow(TRUE);
    }
    TranslateDialog(this);

    m_strFilePath = AskFirmwareFile(m_hWnd, m_LastFile);
    if (m_strFilePath.IsEmpty() || !FileExists(m_strFilePath)) {
        EndDialog(IDOK);
        return FALSE;
    }
    m_LastFile.SetValue(m_strFilePath);
    WriteProfileString(m_LastFile);

    // The producer restarts the device into its boot program once the file
    // proved sound.
    if (!AfxGetScanner()) {
        EndDialog(IDCANCEL);
        return FALSE;
    }

    m_bRunning = 1;
    m_nWritten = 0;
    m_nCompared = 0;
    m_pLoadThread = AfxBeginThread(LoadFirmwareThread, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!m_pLoadThread) {
        m_strFailure = TranslateString("Failure Loading");
        m_strFailureCaption = FailureCaption;
        AfxShowMessageBox(m_hWnd, m_strFailure, m_strFailureCaption, MB_OK);
        EndDialog(IDCANCEL);
        return FALSE;
    }
    m_pLoadThread->m_bAutoDelete = FALSE;
    m_pLoadThread->ResumeThread();
    SetTimer(TimerId, TimerPeriodMs);
    SetDlgItemText(IDC_FIRMLOAD_WRITE_STATUS, "");
    // Only the administrator sees the box; the others never reset on their own.
    m_bAutoReset = bAdmin && m_AutoReset.value != 0;
    if (m_AutoReset.value)
        m_AutoResetBox.SetCheck(BST_CHECKED);
    return TRUE;
}

void CFirmLoadDialog::OnOK()
{
    if (!m_pLoadThread)
        CDialog::OnOK();
}

void CFirmLoadDialog::OnCancel()
{
    if (!m_pLoadThread)
        CDialog::OnCancel();
}

BOOL CFirmLoadDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_FIRMLOAD_AUTORESET && HIWORD(wParam) == BN_CLICKED) {
        // Restarting the device on its own is the administrator's choice.
        if (AfxGetUserRole() == RoleAdmin)
            m_bAutoReset = m_AutoResetBox.GetCheck() == BST_CHECKED;
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CFirmLoadDialog::DrainDisplayQueue()
{
    bool bWritten = false, bCompared = false;
    while (CMessage* pMsg = m_DisplayQueue.RemoveHead(FALSE)) {
        switch (pMsg->GetType()) {
        case MSGTYPE_LONG: {
            const CMessageLong* pLong = static_cast<const CMessageLong*>(pMsg);
            if (pLong->code == CodeWritten) {
                m_nWritten += pLong->value;
                m_WriteProgress.SetPos((int)m_nWritten);
                bWritten = true;
            } else if (pLong->code == CodeCompared) {
                m_nCompared += pLong->value;
                m_CompareProgress.SetPos((int)m_nCompared);
                bCompared = true;
            } else if (pLong->code == CodeRange) {
                m_nRange = pLong->value;
                m_WriteProgress.SetRange32(0, pLong->value);
                m_CompareProgress.SetRange32(0, pLong->value);
            }
            break;
        }
        case MSGTYPE_STRING: {
            const CMessageString* pText = static_cast<const CMessageString*>(pMsg);
            if (pText->GetCode() == MSGCODE_STATUSTEXT)
                SetDlgItemText(IDC_FIRMLOAD_WRITE_STATUS, *pText);
            else if (pText->GetCode() == MSGCODE_STATUSTEXT2)
                SetDlgItemText(IDC_FIRMLOAD_COMPARE_STATUS, *pText);
            break;
        }
        case MSGTYPE_END:
            m_bRunning = 0;
            break;
        default:
            break;
        }
        delete pMsg;
    }
    if (bWritten)
        SetDlgItemText(IDC_FIRMLOAD_WRITE_COUNT, FormatFirmLoadCount(m_nWritten, m_nRange));
    if (bCompared)
        SetDlgItemText(IDC_FIRMLOAD_COMPARE_COUNT, FormatFirmLoadCount(m_nCompared, m_nRange));
}

void CFirmLoadDialog::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TimerId) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    if (m_bRunning)
        DrainDisplayQueue();
    if (m_bRunning || !m_pLoadThread)
        return;
    DWORD dwExit = STILL_ACTIVE;
    if (!m_pLoadThread->GetExitCodeThread(&dwExit) || dwExit == STILL_ACTIVE)
        return;
    FinishLoad();
}

// Once the producer has ended: the workers' results are final here.
void CFirmLoadDialog::FinishLoad()
{
    KillTimer(TimerId);
    m_pLoadThread->Join();
    DWORD dwExit = 0;
    m_pLoadThread->GetExitCodeThread(&dwExit);
    delete m_pLoadThread;
    m_pLoadThread = nullptr;
    if (dwExit != 0 && dwExit != AFX_THREAD_EXCEPTION_EXIT) {
        EndDialog(IDOK);
        return;
    }
    if (!m_strFailure.IsEmpty())
        AfxShowMessageBox(m_hWnd, m_strFailure, m_strFailureCaption, MB_OK);
    if (CCmdErrorPtr error = std::move(m_pWriterError)) {
        // The device's own error stays as it was, after what the person
        // must know of the scanner's firmware.
        const CString strError = error->GetErrorMessage();
        AfxMessageBox(m_bFlashChanged ? FormatUnfinishedLoadMessage(TranslateString(UnfinishedLoadText), strError)
                                      : strError,
                      MB_OK);
    }
    EndDialog(m_nFailedClose);
}

void CFirmLoadDialog::OnDestroy()
{
    CutDelayShort();
    if (m_nWriterResult == 1 && m_bAutoReset && AfxGetUserRole() == RoleAdmin)
        ResetIntoNewFirmware();
    if (m_AutoReset.section.GetLength()) {
        if (AfxGetUserRole() == RoleAdmin)
            m_AutoReset.SetValue(m_bAutoReset ? 1 : 0);
        WriteProfileLong(m_AutoReset);
    }
    m_WriteProgress.Detach();
    m_CompareProgress.Detach();
    m_AutoResetBox.Detach();
    CDialog::OnDestroy();
}

void CFirmLoadDialog::ResetIntoNewFirmware()
{
    // The new firmware starts after the reselect; wait for it and take the
    // unit again.
    CWaitDeviceArrival wait(m_pParentWnd);
    wait.m_nMode = CWaitDeviceArrival::ModeReselect;
    if (wait.DoModal() != IDOK) {
        // As All Adjustment tells it: whoever runs the next step must know
        // that the new firmware is not running.
        m_bReturnFailed = TRUE;
        AfxMessageBox("Scanner Reconnect : Error", MB_OK);
        return;
    }
    try {
        AfxGetScanner()->CmdReserveUnit();
    } catch (CCmdError* e) {
        CCmdErrorPtr error(e);
        AfxMessageBox(error->GetErrorMessage(), MB_OK);
    }
}
