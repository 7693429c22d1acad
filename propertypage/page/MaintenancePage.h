#pragma once
// The "Maintenance" page that ZdkCPL adds to the scanner's property sheet,
// and the module's start and end.
#include <windows.h>
#include <prsht.h>
#include <sti.h>

extern "C" BOOL WINAPI EnumStiPropPages(PSTI_DEVICE_INFORMATIONW psdi, LPFNADDPROPSHEETPAGE pfnAddPage,
                                        LPARAM lParam);

INT_PTR CALLBACK MaintenancePageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The module whose resources the page shows; loads the rich edit library
// (control 1007 needs it). FALSE when it cannot be loaded.
BOOL PageModuleAttach(HINSTANCE hModule);
void PageModuleDetach();
