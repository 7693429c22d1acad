#pragma once
// The property page's operations on the counter and settings pages; they
// fill or read the page's controls.
#include <windows.h>
#include <sti.h>

enum {
    IDC_RADIO_STANDARD = 1001,
    IDC_RADIO_LONG = 1003,
    IDC_TOTAL_COUNT = 1004,
    IDC_ROLLER_COUNT = 1005,
    IDC_PAD_COUNT = 1006,
    IDC_LONG_NOTE = 1007,
    IDC_RADIO_EXTRA_LONG = 1008,
    IDC_ADJUST_EDIT = 1015,
    IDC_ADJUST_SPIN = 1017,
    IDC_AUTO_OFF = 1018,
};

// String ids of the reset's message boxes.
enum { IDS_RESET_FAILED = 102, IDS_RESET_CONFIRM = 104 };

// 1 standard, 2 long document, 3 extra long; 0 before the first read.
extern int g_nPaperMode;

// The message boxes of a reset go through here (tests answer them).
typedef int (*PFN_PageMessageBox)(HWND hWnd, UINT nStringId, LPCWSTR pszText, UINT uType);
extern PFN_PageMessageBox g_pfnPageMessageBox;
// Module holding the page's string table (the DLL sets it).
extern HINSTANCE g_hPageResources;

BOOL ReadCounters(HWND hPage, IStiDevice* pDevice);
BOOL ReadDeviceSettings(HWND hPage, IStiDevice* pDevice, DWORD* pdwSleepValue);
HRESULT ResetRollerCounter(HWND hPage);
HRESULT ResetPadCounter(HWND hPage);
HRESULT ReadAdjustment(HWND hPage);
HRESULT WriteAdjustment(HWND hPage);
