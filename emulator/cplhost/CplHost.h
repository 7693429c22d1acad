#pragma once
// Stand-in for the scanner control panel: takes the scanner's device
// information from sti.dll, asks a property-page extension for its pages
// through EnumStiPropPages, and shows the pages it accepted in a property
// sheet, as the panel does for the scanner's "Properties".
#include <windows.h>
#include <prsht.h>
#include <sti.h>

#include <string>
#include <vector>

typedef BOOL(WINAPI* PFN_EnumStiPropPages)(PSTI_DEVICE_INFORMATIONW psdi, LPFNADDPROPSHEETPAGE pfnAddPage,
                                           LPARAM lParam);

class CCplHost {
public:
    CCplHost() = default;
    ~CCplHost();
    CCplHost(const CCplHost&) = delete;
    CCplHost& operator=(const CCplHost&) = delete;

    // The first device that sti.dll (from the system folder) lists.
    HRESULT LoadDeviceInfo();
    void SetInternalName(const WCHAR* pszName);

    // Loads the extension by full path and finds its export; FALSE when
    // either fails.
    BOOL LoadExtension(const WCHAR* pszPath);
    // An extension linked into the calling program.
    void UseExtension(PFN_EnumStiPropPages pfnEnum) { m_pfnEnum = pfnEnum; }

    // Calls the export; the add-page callback takes the pages while
    // bAccept, else refuses them. Returns what the export returned.
    BOOL Enumerate(bool bAccept = true);
    size_t PageCount() const { return m_pages.size(); }
    // How often the callback was called, accepted or not.
    int OfferCount() const { return m_nOffers; }

    // Shows the accepted pages modally in a sheet captioned with the
    // device's local name; the sheet destroys them. The sheet's result.
    INT_PTR ShowSheet(HWND hOwner = NULL);

private:
    static BOOL CALLBACK AddPage(HPROPSHEETPAGE hPage, LPARAM lParam);

    STI_DEVICE_INFORMATIONW m_info = {};
    std::wstring m_localName;
    std::wstring m_vendor;
    std::wstring m_description;
    std::wstring m_port;
    std::wstring m_provider;
    HMODULE m_hExtension = NULL;
    PFN_EnumStiPropPages m_pfnEnum = NULL;
    std::vector<HPROPSHEETPAGE> m_pages;
    bool m_bAccept = true;
    int m_nOffers = 0;
};
