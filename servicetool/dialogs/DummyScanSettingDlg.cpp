/*
 * Shows the scanner's dummy-scan setting in four combo boxes and writes the chosen values back.
 * Each entry carries its device value as item data, so selecting and reading go by value, never by
 * position. OnInitDialog fills the lists, reads the setting unless there is no scanner or it is in
 * boot mode, and records whether all four values arrived. OnBnClickedSet writes only after such a
 * read, and only when every list has a selection.
 */
#include "DummyScanSettingDlg.h"

#include "ScannerParvane.h"

#include <vector>

namespace {

// One entry of a list: its text and the value it carries.
struct DummyScanEntry {
    const char* pszText;
    int nValue;
};

const DummyScanEntry kModes[] = {{"Usual", 0}, {"Mecha", 1}};
const DummyScanEntry kResolutions[] = {{"150", 150}, {"200", 200}, {"300", 300}, {"400", 400}, {"600", 600}};
const DummyScanEntry kColours[] = {{"Gray", 0}, {"Color", 1}};
const DummyScanEntry kMedia[] = {{"Document", 0}, {"Card", 1}};

// A value no device field holds: what a failed read leaves behind.
const int kNotRead = -1;

} // namespace

// Scans from the end so that the last match wins. Example: values {0, 1, 1} with nValue 1 give 2;
// nValue 5 gives 0, the first entry.
int LastEntryWithValue(const int* pValues, int nCount, int nValue)
{
    for (int i = nCount - 1; i >= 0; --i)
        if (pValues[i] == nValue)
            return i;
    return 0;
}

CDummyScanSettingDlg::CDummyScanSettingDlg(CWnd* pParentWnd) : CDialog(IDD, pParentWnd) {}

void CDummyScanSettingDlg::FillLists()
{
    // One row per combo box ties its control id to its entry table; the counts come from the array
    // sizes, so adding an entry to a table needs no other change.
    const struct {
        int nID;
        const DummyScanEntry* pEntries;
        size_t nCount;
    } lists[] = {
        {IDC_DUMMY_SCAN_MODE, kModes, sizeof kModes / sizeof kModes[0]},
        {IDC_DUMMY_SCAN_RESOLUTION, kResolutions, sizeof kResolutions / sizeof kResolutions[0]},
        {IDC_DUMMY_SCAN_COLOR, kColours, sizeof kColours / sizeof kColours[0]},
        {IDC_DUMMY_SCAN_MEDIUM, kMedia, sizeof kMedia / sizeof kMedia[0]},
    };
    for (const auto& list : lists) {
        // Emptied first so that filling again does not duplicate entries.
        SendDlgItemMessage(list.nID, CB_RESETCONTENT);
        for (size_t i = 0; i < list.nCount; ++i) {
            // Sorted lists: the value travels with the entry, not its place.
            const LRESULT nAt = SendDlgItemMessage(list.nID, CB_ADDSTRING, 0, (LPARAM)list.pEntries[i].pszText);
            // CB_ADDSTRING returns a negative value on failure; such an entry is skipped rather
            // than tagging some other item with its value.
            if (nAt >= 0)
                SendDlgItemMessage(list.nID, CB_SETITEMDATA, (WPARAM)nAt, (LPARAM)list.pEntries[i].nValue);
        }
    }
}

void CDummyScanSettingDlg::SelectValue(int nID, int nValue)
{
    const int nCount = (int)SendDlgItemMessage(nID, CB_GETCOUNT);
    std::vector<int> values;
    // The item data of every entry is gathered for LastEntryWithValue. After a failed read nValue
    // is -1, which no entry carries, so the first entry is selected.
    for (int i = 0; i < nCount; ++i)
        values.push_back((int)SendDlgItemMessage(nID, CB_GETITEMDATA, (WPARAM)i));
    // An empty list gets -1, which clears its selection.
    SendDlgItemMessage(nID, CB_SETCURSEL, (WPARAM)(values.empty() ? -1 : LastEntryWithValue(values.data(), nCount, nValue)));
}

int CDummyScanSettingDlg::SelectedValue(int nID) const
{
    const LRESULT nSel = SendDlgItemMessage(nID, CB_GETCURSEL);
    // With nothing selected the -1 returned here is what OnBnClickedSet checks for.
    if (nSel == CB_ERR)
        return -1;
    return (int)SendDlgItemMessage(nID, CB_GETITEMDATA, (WPARAM)nSel);
}

BOOL CDummyScanSettingDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    FillLists();
    // A skipped read leaves all four at kNotRead, so m_bSettingRead comes out false.
    int nMode = kNotRead, nResolution = kNotRead, nColour = kNotRead, nMedium = kNotRead;
    CScannerParvane* pScanner = AfxGetScanner();
    if (pScanner && !pScanner->m_bBootMode)
        pScanner->CmdGetDummyScanSetting(nMode, nResolution, nColour, nMedium);
    // One value still at kNotRead is enough to block "Set".
    m_bSettingRead = nMode != kNotRead && nResolution != kNotRead && nColour != kNotRead && nMedium != kNotRead;
    SelectValue(IDC_DUMMY_SCAN_MODE, nMode);
    SelectValue(IDC_DUMMY_SCAN_RESOLUTION, nResolution);
    SelectValue(IDC_DUMMY_SCAN_COLOR, nColour);
    SelectValue(IDC_DUMMY_SCAN_MEDIUM, nMedium);
    return TRUE;
}

void CDummyScanSettingDlg::OnBnClickedSet()
{
    // The first entries shown after a failed read are no setting of the
    // device: writing them would overwrite the one it has.
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner || !m_bSettingRead)
        return;
    const int nMode = SelectedValue(IDC_DUMMY_SCAN_MODE);
    const int nResolution = SelectedValue(IDC_DUMMY_SCAN_RESOLUTION);
    const int nColour = SelectedValue(IDC_DUMMY_SCAN_COLOR);
    const int nMedium = SelectedValue(IDC_DUMMY_SCAN_MEDIUM);
    // A list without a selection gives -1, and then nothing is sent.
    if (nMode < 0 || nResolution < 0 || nColour < 0 || nMedium < 0)
        return;
    pScanner->CmdSetDummyScanSetting(nMode, nResolution, nColour, nMedium);
}

BOOL CDummyScanSettingDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only a click on "Set" is handled here; every other command goes to the base class.
    if (LOWORD(wParam) == IDC_DUMMY_SCAN_SET && HIWORD(wParam) == BN_CLICKED) {
        OnBnClickedSet();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}
