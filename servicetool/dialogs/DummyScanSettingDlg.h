#pragma once
// The scanner's dummy-scan setting (mode, resolution, colour, document or
// card) in four lists, written back by "Set". Runs from its own template
// with its own font, untranslated.
#include "CDialog.h"
#include "TulmoToolIIResource.h"

class CDummyScanSettingDlg : public CDialog {
public:
    enum { IDD = IDD_DUMMY_SCAN_SETTING };

    explicit CDummyScanSettingDlg(CWnd* pParentWnd = nullptr);

    BOOL OnInitDialog() override;
    // Writes the selected values, unless nothing was read to start from.
    void OnBnClickedSet();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void FillLists();
    // Selects the list's last entry carrying nValue, else its first.
    void SelectValue(int nID, int nValue);
    // The value of the list's selected entry; -1 without one.
    int SelectedValue(int nID) const;

    // Every value of the setting came from the scanner.
    BOOL m_bSettingRead = FALSE;
};

// The position of the last of nCount entries carrying nValue, or 0 when
// none does.
int LastEntryWithValue(const int* pValues, int nCount, int nValue);
