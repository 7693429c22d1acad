/*
 * Hosts a property-page extension as the scanner control panel does: LoadDeviceInfo copies the
 * first device sti.dll lists, LoadExtension or UseExtension supplies EnumStiPropPages, Enumerate
 * passes it the device record and the AddPage callback, and ShowSheet shows the collected pages in
 * a modal sheet. The record's string pointers point into the host's own strings.
 */
#include "CplHost.h"
#include "SystemLibrary.h"

#include <commctrl.h>

namespace {

typedef HRESULT(WINAPI* PFN_StiCreateInstanceW)(HINSTANCE, DWORD, IStillImageW**, LPUNKNOWN);

std::wstring Copy(LPCWSTR p)
{
    return p ? std::wstring(p) : std::wstring();
}

}  // namespace

CCplHost::~CCplHost()
{
    // Pages still held here never reached a sheet; they are destroyed before the library is freed,
    // because destroying a page can call the extension's code.
    for (HPROPSHEETPAGE hPage : m_pages)
        DestroyPropertySheetPage(hPage);
    if (m_hExtension)
        FreeLibrary(m_hExtension);
}

HRESULT CCplHost::LoadDeviceInfo()
{
    HMODULE hSti = LoadSystemLibrary(L"sti.dll");
    if (!hSti)
        return HRESULT_FROM_WIN32(GetLastError());
    PFN_StiCreateInstanceW pfnCreate =
        reinterpret_cast<PFN_StiCreateInstanceW>(reinterpret_cast<void*>(GetProcAddress(hSti, "StiCreateInstanceW")));
    IStillImageW* pSti = NULL;
    HRESULT hr = pfnCreate ? pfnCreate(GetModuleHandleW(NULL), STI_VERSION, &pSti, NULL) : E_NOINTERFACE;
    if (SUCCEEDED(hr) && pSti) {
        DWORD count = 0;
        LPVOID list = NULL;
        hr = pSti->GetDeviceList(0, 0, &count, &list);
        // An empty list counts as an error, so a success always has a first entry to copy.
        if (SUCCEEDED(hr) && count == 0)
            hr = HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
        if (SUCCEEDED(hr)) {
            const STI_DEVICE_INFORMATIONW& first = *static_cast<STI_DEVICE_INFORMATIONW*>(list);
            m_info = first;
            m_info.dwSize = sizeof m_info;
            // The list's strings die with LocalFree below, so each one is copied into a member and
            // the record is pointed at the copies; those members must not change while the record
            // is in use.
            m_localName = Copy(first.pszLocalName);
            m_vendor = Copy(first.pszVendorDescription);
            m_description = Copy(first.pszDeviceDescription);
            m_port = Copy(first.pszPortName);
            m_provider = Copy(first.pszPropProvider);
            m_info.pszLocalName = &m_localName[0];
            m_info.pszVendorDescription = &m_vendor[0];
            m_info.pszDeviceDescription = &m_description[0];
            m_info.pszPortName = &m_port[0];
            m_info.pszPropProvider = &m_provider[0];
        }
        if (list)
            LocalFree(list);
        pSti->Release();
    }
    FreeLibrary(hSti);
    return hr;
}

void CCplHost::SetInternalName(const WCHAR* pszName)
{
    // Call this after LoadDeviceInfo, because its copy of the whole record would overwrite the
    // name; a longer name is cut to STI_MAX_INTERNAL_NAME_LENGTH - 1 characters.
    lstrcpynW(m_info.szDeviceInternalName, pszName, STI_MAX_INTERNAL_NAME_LENGTH);
}

BOOL CCplHost::LoadExtension(const WCHAR* pszPath)
{
    if (m_hExtension)
        FreeLibrary(m_hExtension);
    // Cleared first so that a failed load leaves no entry point from an earlier extension or from
    // UseExtension.
    m_pfnEnum = NULL;
    m_hExtension = LoadLibraryW(pszPath);
    if (!m_hExtension)
        return FALSE;
    m_pfnEnum = reinterpret_cast<PFN_EnumStiPropPages>(
        reinterpret_cast<void*>(GetProcAddress(m_hExtension, "EnumStiPropPages")));
    return m_pfnEnum != NULL;
}

BOOL CALLBACK CCplHost::AddPage(HPROPSHEETPAGE hPage, LPARAM lParam)
{
    CCplHost* pHost = reinterpret_cast<CCplHost*>(lParam);
    ++pHost->m_nOffers;
    // Returning FALSE tells the extension its page was not taken.
    if (!pHost->m_bAccept || !hPage)
        return FALSE;
    pHost->m_pages.push_back(hPage);
    return TRUE;
}

BOOL CCplHost::Enumerate(bool bAccept)
{
    if (!m_pfnEnum)
        return FALSE;
    m_bAccept = bAccept;
    // AddPage reads m_bAccept while the export offers its pages.
    return m_pfnEnum(&m_info, AddPage, reinterpret_cast<LPARAM>(this));
}

INT_PTR CCplHost::ShowSheet(HWND hOwner)
{
    if (m_pages.empty())
        return -1;
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    PROPSHEETHEADERW header = {};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPTITLE;
    header.hwndParent = hOwner;
    header.hInstance = GetModuleHandleW(NULL);
    header.pszCaption = m_localName.empty() ? L"Scanner" : m_localName.c_str();
    header.nPages = (UINT)m_pages.size();
    // The sheet reads the pages from the vector, which must stay unchanged until PropertySheetW
    // returns.
    header.phpage = m_pages.data();
    INT_PTR result = PropertySheetW(&header);
    // The sheet has destroyed the pages, shown or not.
    m_pages.clear();
    return result;
}
