#pragma once
// "Counter": reads and overwrites the page counts of the counter page and
// resets the feed-roller and separation-pad counts. Every action reads the
// page fresh, patches its fields and writes it whole; device errors end the
// action without a message.
#include "CDialog.h"
#include "TulmoToolIIResource.h"

#include <windows.h>

class CCountersDlg : public CDialog {
public:
    enum { IDD = IDD_COUNTERS };
    // Fields selected by SetCounters.
    enum : DWORD {
        SetTotal = 0x001,
        SetJam1 = 0x002,
        SetJam2 = 0x004,
        SetJam3 = 0x008,
        SetRollerBase = 0x020,
        SetPadBase = 0x040,
        SetLastResetBase = 0x080,
        SetCard = 0x100,
        SetAll = 0xFFFFFFFF,
    };

    CCountersDlg();

    BOOL OnInitDialog() override;
    // Copies the selected edits that hold a count into the page and writes it.
    void SetCounters(DWORD flags);
    void OnResetRoller();
    void OnResetPad();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    // Stores the reset base at nBaseOffset; on success shows 0 in the
    // derived count and the new base in its hidden edit.
    void ResetBase(size_t nBaseOffset, int nCountId, int nBaseEditId);

    BOOL m_bCountsRead = FALSE;
};

// An unsigned decimal count of at most 32 bits, digits only.
BOOL ParseCounterValue(const char* pszText, DWORD* pdwValue);
// The base a reset stores: total - card, modulo 2^32, so that the count
// (total - base - card) reads 0.
DWORD CounterResetBase(DWORD dwTotal, DWORD dwCard);
