#pragma once
// The device-probe dialog of start-up. Probe looks for a scanner under the
// role's accepted names and, while none answers, shows "No Devices Found."
// with "&Rescan" until one does or the user closes the box.
#include "CDialog.h"
#include "CString.h"
#include "TulmoToolIIResource.h"
#include <vector>

class CScanner;

class CConfig : public CDialog {
public:
    enum { IDD = IDD_CONFIG };
    // pScanner: the application's scanner when null.
    explicit CConfig(const std::vector<CString>& acceptedNames, CScanner* pScanner = nullptr,
                     CWnd* pParentWnd = nullptr);

    // TRUE once the scanner answers under an accepted name; FALSE when the
    // user closed the box. Device errors count as "not found".
    BOOL Probe();
    // Button 1000: resets the transport and lets Probe try again; a failing
    // reset keeps the box open.
    void OnRescan();

    BOOL OnInitDialog() override;

    std::vector<CString> m_listAccepted;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CScanner* m_pScanner;
};
