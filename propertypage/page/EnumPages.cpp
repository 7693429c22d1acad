/*
 * Builds the one property page this module offers and hands it to the sheet through the caller's
 * add-page callback. It also loads the rich edit library when the module attaches and frees it
 * when it detaches. The page's lParam carries the device information on to the page procedure's
 * WM_INITDIALOG.
 */
#include "MaintenancePage.h"

#include "LanguageResources.h"
#include "PageLog.h"
#include "PageOperations.h"
#include "SystemLibrary.h"

#include <stddef.h>

// The fields used must end with the header subtitle at the size given as dwSize below: 48 bytes in
// 32-bit builds and 88 in 64-bit ones.
static_assert(offsetof(PROPSHEETPAGEW, pszHeaderSubTitle) + sizeof(LPCWSTR) == (sizeof(void*) == 4 ? 48 : 88),
              "page header of the shell's second version");

namespace {

HMODULE g_hRichEdit = NULL;
PROPSHEETPAGEW g_PageHeader;

}  // namespace

BOOL PageModuleAttach(HINSTANCE hModule)
{
    // The resource module is recorded on every call, but the library is loaded only once and is
    // kept until PageModuleDetach.
    g_hPageResources = hModule;
    if (g_hRichEdit)
        return TRUE;
    g_hRichEdit = LoadSystemLibrary(L"RICHED32.DLL");
    return g_hRichEdit != NULL;
}

void PageModuleDetach()
{
    if (g_hRichEdit) {
        FreeLibrary(g_hRichEdit);
        g_hRichEdit = NULL;
    }
}

extern "C" BOOL WINAPI EnumStiPropPages(PSTI_DEVICE_INFORMATIONW psdi, LPFNADDPROPSHEETPAGE pfnAddPage, LPARAM lParam)
{
    InitLog();
    LogPrintf(L"EnumStiPropPages() start");

    // Zeroed on each enumeration so that no flag or field from an earlier one is carried over.
    ZeroMemory(&g_PageHeader, sizeof g_PageHeader);
    g_PageHeader.dwSize = PROPSHEETPAGEW_V2_SIZE;
    g_PageHeader.hInstance = g_hPageResources;
    const DLGTEMPLATE* pTemplate = FindDialogTemplate(g_hPageResources, IDD_MAINTENANCE);
    if (pTemplate) {
        g_PageHeader.dwFlags |= PSP_DLGINDIRECT;
        g_PageHeader.pResource = pTemplate;
    } else {
        g_PageHeader.pszTemplate = MAKEINTRESOURCEW(IDD_MAINTENANCE);
    }
    g_PageHeader.pfnDlgProc = MaintenancePageProc;
    g_PageHeader.lParam = reinterpret_cast<LPARAM>(psdi);

    HPROPSHEETPAGE hPage = CreatePropertySheetPageW(&g_PageHeader);
    if (!hPage) {
        LogPrintf(L"EnumStiPropPages() end error");
        return FALSE;
    }
    // A page the sheet did not take is not owned by anyone else, so it is destroyed here.
    if (!pfnAddPage || !pfnAddPage(hPage, lParam)) {
        DestroyPropertySheetPage(hPage);
        LogPrintf(L"DestroyPropertySheetPage(hpsp) succeeded.");
        LogPrintf(L"EnumStiPropPages() end error");
        return FALSE;
    }
    LogPrintf(L"EnumStiPropPages() end");
    return TRUE;
}
