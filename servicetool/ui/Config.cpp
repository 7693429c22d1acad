/*
 * Probe alternates between a device probe and the modal box while nothing answers. The Rescan
 * button resets the transport and closes the box with IDOK, which sends Probe round again.
 */
#include "Config.h"
#include "CDialogTemplate.h"
#include "CmdError.h"
#include "OvnTrace.h"
#include "ScannerParvane.h"
#include "TranslateDialog.h"

CConfig::CConfig(const std::vector<CString>& acceptedNames, CScanner* pScanner, CWnd* pParentWnd)
    : CDialog(IDD, pParentWnd), m_listAccepted(acceptedNames), m_pScanner(pScanner)
{
}

BOOL CConfig::Probe()
{
    COvnTrace::GetInstance()->Print("CConfig::Probe start");
    // The scanner found here is stored, so OnRescan resets the same one.
    CScanner* pScanner = m_pScanner ? m_pScanner : AfxGetScanner();
    if (!pScanner)
        return FALSE;
    m_pScanner = pScanner;
    // Prepared once, shown only while nothing answers; the template memory
    // must live as long as the dialog may be created from it.
    CDialogTemplate dlgTemplate;
    InitTranslatedTemplate(*this, dlgTemplate, IDD);
    for (;;) {
        BOOL bFound = FALSE;
        try {
            // Called again on every round with the same accepted names.
            bFound = pScanner->Probe(m_listAccepted);
        } catch (CCmdError* e) {
            CCmdErrorPtr dropped(e);
            bFound = FALSE;
        }
        if (bFound)
            return TRUE;
        // Only IDOK, which OnRescan gives, leads to a retry; any other close ends Probe with
        // FALSE.
        if (DoModal() != IDOK)
            return FALSE;
    }
}

void CConfig::OnRescan()
{
    CScanner* pScanner = m_pScanner ? m_pScanner : AfxGetScanner();
    try {
        // Without a scanner the box still closes with IDOK, and Probe tries again.
        if (pScanner)
            pScanner->ResetDevice();
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
        // A failing reset returns before EndDialog, so the box stays up.
        return;
    }
    EndDialog(IDOK);
}

BOOL CConfig::OnInitDialog()
{
    CDialog::OnInitDialog();
    TranslateDialog(this);
    return TRUE;
}

BOOL CConfig::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only a click of the Rescan button is taken here; every other command goes to the dialog's
    // own handling.
    if (LOWORD(wParam) == IDC_RESCAN && HIWORD(wParam) == BN_CLICKED) {
        OnRescan();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}
