#pragma once
// "Check Device": the firmware components the scanner reports with their
// versions, and the serial number kept in the counter page, which "&Set"
// overwrites and reads back.
#include "CDialog.h"
#include "CString.h"
#include "CounterPageRead.h"
#include "TulmoToolIIResource.h"

#include <vector>

class CCheckDeviceDlg : public CDialog {
public:
    enum { IDD = IDD_CHECK_DEVICE };
    // Components asked for at most.
    enum { MaxComponents = 100 };

    CCheckDeviceDlg();

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Writes the edit's text as the serial number, then shows what the
    // scanner holds.
    void OnSetSerialNumber();
    // Shows the serial number of the counter page (empty in boot mode).
    void ShowSerialNumber();

    // Names and versions, at the same positions.
    std::vector<CString> m_names;
    std::vector<CString> m_versions;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void InitColumns();
    void ReadComponents();
};
