#pragma once
// "Factory Mode": asks the operator to switch the scanner off and connect
// it again, and closes by itself once a scanner of the expected kind has
// arrived on the USB bus and answers under one of the accepted names.
//
//   std::vector<WORD> ids = GetReconnectProductIds();
//   CFactoryWaitDeviceDlg dlg(nullptr, cfg.m_listAccepted, &ids);
//   if (dlg.DoModal() == IDOK) ...   // IDCANCEL: the operator gave up
//
// Without a product-id list every still-image arrival is probed. Both lists
// belong to the caller and must outlive the dialog.
//
// The presence test runs off the dialog's thread (CDeviceProbe), so the
// dialog answers at once whatever the device does. The exit button pressed
// while a test runs ends the dialog once the test has answered: with IDOK
// when it found the scanner.
#include "CDialog.h"
#include "CString.h"
#include "DeviceProbe.h"
#include "TulmoToolIIResource.h"
#include "WaitDeviceArrival.h"

#include <vector>

class CFactoryWaitDeviceDlg : public CDialog {
public:
    enum { IDD = IDD_FACTORY_WAIT_DEVICE };
    enum { WM_DEVICE_MATCHED = WM_APP + 6 };  // probe the scanner now
    // Looks whether the presence test under way has answered.
    enum { TimerPresenceDone = 100, PresenceDonePeriod = 100 };

    CFactoryWaitDeviceDlg(CWnd* pParentWnd, const std::vector<CString>& acceptedNames,
                          const std::vector<WORD>* pProductIds);
    ~CFactoryWaitDeviceDlg() override;

    // Opens the dialog from its template with the translated font.
    INT_PTR DoModal() override;

    BOOL OnInitDialog() override;
    // Always TRUE; a matching arrival posts WM_DEVICE_MATCHED.
    BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData) override;
    // Starts the presence test; the dialog ends with IDOK once a device of
    // the accepted names answers it.
    void OnDeviceMatched();
    // The exit button, Esc and the close box.
    void OnCancel() override;

    const std::vector<CString>* m_pAcceptedNames;
    const std::vector<WORD>* m_pProductIds;
    HDEVNOTIFY m_hNotify = nullptr;
    HMODULE m_hUser32 = nullptr;
    PFN_REGISTERDEVICENOTIFICATIONA m_pfnRegisterDeviceNotification = nullptr;
    PFN_UNREGISTERDEVICENOTIFICATION m_pfnUnregisterDeviceNotification = nullptr;

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;

private:
    void OnPresenceAnswered(BOOL bPresent);

    CDeviceProbe m_Probe;
    BOOL m_bProbeWanted = FALSE;  // a match came while a test ran
    BOOL m_bEnding = FALSE;       // exit pressed while a test ran
};
