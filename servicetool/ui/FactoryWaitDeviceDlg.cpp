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
    if (nEventType != DBT_DEVICEARRIVAL || !pHeader || pHeader->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE)
        return TRUE;
    const char* pszName = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_A*>(pHeader)->dbcc_name;
    DebugLog("%s\n", pszName);
    if (!m_pProductIds) {
        PostMessage(WM_DEVICE_MATCHED);
        return TRUE;
    }
    const ArrivalMatch match = MatchArrivalName(pszName, GetArrivalVendorIds(), *m_pProductIds);
    if (match == ArrivalOtherVendor)
        return TRUE;
    DebugLog("Vendor is Tarvo\n");
    if (match == ArrivalKnownProduct) {
        DebugLog("A known device may be connected.\n");
        PostMessage(WM_DEVICE_MATCHED);
    }
    return TRUE;
}

void CFactoryWaitDeviceDlg::OnDeviceMatched()
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return;
    int nPresent = 0;
    try {
        nPresent = pScanner->IsDevicePresent(*m_pAcceptedNames);
    } catch (CCmdError* e) {
        // A device still starting up: the next arrival asks again.
        CCmdErrorPtr dropped(e);
    }
    if (nPresent)
        EndDialog(IDOK);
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
    UnregisterStillImageArrivals(m_hNotify, m_pfnUnregisterDeviceNotification);
    CDialog::OnDestroy();
}
