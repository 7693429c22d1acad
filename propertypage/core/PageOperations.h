#pragma once
// The property page's operations on the counter and settings pages; they
// fill or read the page's controls.
#include <windows.h>
#include <sti.h>

#include "ZdkCPLResource.h"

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
