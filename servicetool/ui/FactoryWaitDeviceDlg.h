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
#include "CDialog.h"
#include "CString.h"
#include "TulmoToolIIResource.h"
#include "WaitDeviceArrival.h"

#include <vector>

class CFactoryWaitDeviceDlg : public CDialog {
public:
    enum { IDD = IDD_FACTORY_WAIT_DEVICE };
    enum { WM_DEVICE_MATCHED = WM_APP + 6 };  // probe the scanner now

    CFactoryWaitDeviceDlg(CWnd* pParentWnd, const std::vector<CString>& acceptedNames,
                          const std::vector<WORD>* pProductIds);
    ~CFactoryWaitDeviceDlg() override;

    // Opens the dialog from its template with the translated font.
    INT_PTR DoModal() override;

    BOOL OnInitDialog() override;
    // Always TRUE; a matching arrival posts WM_DEVICE_MATCHED.
    BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData) override;
    // Ends with IDOK when a device of the accepted names answers.
    void OnDeviceMatched();

    const std::vector<CString>* m_pAcceptedNames;
    const std::vector<WORD>* m_pProductIds;
    HDEVNOTIFY m_hNotify = nullptr;
    HMODULE m_hUser32 = nullptr;
    PFN_REGISTERDEVICENOTIFICATIONA m_pfnRegisterDeviceNotification = nullptr;
    PFN_UNREGISTERDEVICENOTIFICATION m_pfnUnregisterDeviceNotification = nullptr;

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnDestroy() override;
};
