/*
 * Waits for a scanner to arrive on the bus and then checks its presence on another thread, so the
 * dialog stays responsive. OnDeviceChange filters arrivals and posts WM_DEVICE_MATCHED. OnWndMsg
 * routes that message to OnDeviceMatched, which starts m_Probe and a 100 ms timer. OnTimer
 * collects the answer and passes it to OnPresenceAnswered, which ends the dialog or starts a test
 * that was asked for meanwhile. m_bProbeWanted and m_bEnding hold requests that arrive while a
 * test runs until that test has answered.
 */
#include "FactoryWaitDeviceDlg.h"
#include "ArrivalMatch.h"
#include "CDialogTemplate.h"
#include "CmdError.h"
#include "DebugLog.h"
#include "ScannerParvane.h"
#include "TranslateDialog.h"
#include "UserRole.h"

CFactoryWaitDeviceDlg::CFactoryWaitDeviceDlg(CWnd* pParentWnd, const std::vector<CString>& acceptedNames,
                                             const std::vector<WORD>* pProductIds)
    : CDialog(IDD, pParentWnd), m_pAcceptedNames(&acceptedNames), m_pProductIds(pProductIds)
{
}

CFactoryWaitDeviceDlg::~CFactoryWaitDeviceDlg()
{
    if (m_hUser32)
        ::FreeLibrary(m_hUser32);
}

INT_PTR CFactoryWaitDeviceDlg::DoModal()
{
    CDialogTemplate dlgTemplate;
    if (!InitTranslatedTemplate(*this, dlgTemplate, IDD, m_pParentWnd))
        return -1;
    return CDialog::DoModal();
}

BOOL CFactoryWaitDeviceDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    TranslateDialog(this);
    m_hNotify = RegisterStillImageArrivals(m_hWnd, m_hUser32, m_pfnRegisterDeviceNotification,
                                           m_pfnUnregisterDeviceNotification);
    return TRUE;
}

BOOL CFactoryWaitDeviceDlg::OnDeviceChange(UINT nEventType, DWORD_PTR dwData)
{
    const DEV_BROADCAST_HDR* pHeader = reinterpret_cast<const DEV_BROADCAST_HDR*>(dwData);
    // Only device-interface arrivals carry a name to match, so every other event is ignored while
    // TRUE is still returned.
    if (nEventType != DBT_DEVICEARRIVAL || !pHeader || pHeader->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE)
        return TRUE;
    // The name is read in its ANSI form, matching the ANSI registration in
    // RegisterStillImageArrivals.
    const char* pszName = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_A*>(pHeader)->dbcc_name;
    DebugLog("%s\n", pszName);
    if (!m_pProductIds) {
        // Posting defers the test to the message loop, where OnWndMsg hands it to OnDeviceMatched
        // after this handler has returned.
        PostMessage(WM_DEVICE_MATCHED);
        return TRUE;
    }
    const ArrivalMatch match = MatchArrivalName(pszName, GetArrivalVendorIds(), *m_pProductIds);
    if (match == ArrivalOtherVendor)
        return TRUE;
    DebugLog("Vendor is Tarvo\n");
    // A vendor match whose product is not in the list is only logged and starts no test.
    if (match == ArrivalKnownProduct) {
        DebugLog("A known device may be connected.\n");
        PostMessage(WM_DEVICE_MATCHED);
    }
    return TRUE;
}

void CFactoryWaitDeviceDlg::OnDeviceMatched()
{
    if (m_bEnding)
        return;
    if (m_Probe.IsUnderWay()) {
        // The test under way may have asked too early: ask again after it.
        m_bProbeWanted = TRUE;
        return;
    }
    const std::vector<CString>* pNames = m_pAcceptedNames;
    // The worker captures only the names pointer, not the dialog. It answers 1 when the device is
    // present, and 0 when there is no scanner object or a CCmdError is thrown.
    const BOOL bStarted = m_Probe.Start([pNames] {
        CScannerParvane* pScanner = AfxGetScanner();
        if (!pScanner)
            return 0;
        try {
            return pScanner->IsDevicePresent(*pNames) ? 1 : 0;
        } catch (CCmdError* e) {
            // A device still starting up: the next arrival asks again.
            CCmdErrorPtr dropped(e);
        }
        return 0;
    });
    // If the worker cannot start, no timer is set and the dialog simply waits for the next
    // arrival.
    if (bStarted)
        SetTimer(TimerPresenceDone, PresenceDonePeriod);
}

void CFactoryWaitDeviceDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TimerPresenceDone) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    int nAnswer = 0;
    // No answer yet: the timer keeps polling every PresenceDonePeriod ms.
    if (!m_Probe.TakeAnswer(nAnswer))
        return;
    KillTimer(TimerPresenceDone);
    OnPresenceAnswered(nAnswer > 0);
}

void CFactoryWaitDeviceDlg::OnPresenceAnswered(BOOL bPresent)
{
    // Presence is checked before m_bEnding, so a test that finds the scanner ends with IDOK even
    // after exit was pressed. Absent, not ending and nothing wanted: the dialog keeps waiting.
    if (bPresent) {
        EndDialog(IDOK);
    } else if (m_bEnding) {
        EndDialog(IDCANCEL);
    } else if (m_bProbeWanted) {
        m_bProbeWanted = FALSE;
        // The repeated test starts only after the previous one has answered, because
        // OnDeviceMatched defers while a test is under way.
        OnDeviceMatched();
    }
}

void CFactoryWaitDeviceDlg::OnCancel()
{
    if (!m_Probe.IsUnderWay()) {
        EndDialog(IDCANCEL);
        return;
    }
    // The test's worker uses the scanner: the dialog goes once it answered.
    m_bEnding = TRUE;
    // Disabling the button shows the request was taken and keeps further presses from arriving
    // while the dialog waits for the answer.
    if (CWnd* pExit = GetDlgItem(IDCANCEL))
        pExit->EnableWindow(FALSE);
}

BOOL CFactoryWaitDeviceDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_DEVICE_MATCHED) {
        OnDeviceMatched();
        *pResult = 0;
        return TRUE;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, pResult);
}

void CFactoryWaitDeviceDlg::OnDestroy()
{
    // Ended from outside while a test ran: its worker still uses the scanner.
    m_Probe.Finish();
    // The timer is killed after Finish, so no poll can arrive for a test that is already gone.
    KillTimer(TimerPresenceDone);
    UnregisterStillImageArrivals(m_hNotify, m_pfnUnregisterDeviceNotification);
    CDialog::OnDestroy();
}
