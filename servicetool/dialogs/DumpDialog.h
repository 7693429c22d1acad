#pragma once
// "Memory Dump": a block of the scanner's memory as hexadecimal lines, read
// from the typed address ("&Load" or Enter). Resizable; the dump grows with
// the window. Size and address are kept in the profile section "DumpDialog".
#include "CDialog.h"
#include "CFont.h"
#include "OvnArchive.h"
#include "TulmoToolIIResource.h"

class CDumpDialog : public CDialog {
public:
    enum { IDD = IDD_MEMORY_DUMP };

    explicit CDumpDialog(CWnd* pParentWnd = nullptr);

    BOOL OnInitDialog() override;
    // Enter loads.
    void OnOK() override;
    void Load();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnDestroy() override;

private:
    void OnSave();

    COvnArchiveLong m_DumpSize;
    COvnArchiveString m_StartAddress;
    CFont m_Font;
    RECT m_rcClient = {};
    bool m_bInitialized = false;
};

// The bytes each load reads: the stored size, or 256 when it is not one
// the device command can move (1 to 0xFFFFFF).
int DumpLoadSize(int nStored);
