/*
 * Loads one DLL on demand and keeps its handle until unload or destruction; CUIDll names the
 * plug-in's "<prefix>UISvc.dll" and needs no further setup once loaded.
 */
#include "OvnDll.h"
#include "SvcSettings.h"

CUIDll g_svc;

COvnDll::~COvnDll()
{
    unload();
}

void COvnDll::unload()
{
    // Clearing the handle lets unload run twice, from both the caller and the destructor, without
    // freeing the module twice.
    if (m_hModule)
        FreeLibrary(m_hModule);
    m_hModule = NULL;
}

HRESULT COvnDll::load()
{
    if (!m_hModule) {
        // The plug-in's own resource DLL, not a platform one: it is installed
        // beside the plug-in, so the system-folder loader alone would miss it.
        const std::wstring name = FileName();
        std::wstring folders[2];
        wchar_t path[MAX_PATH];
        DWORD n = GetModuleFileNameW(GetPluginModule(), path, MAX_PATH);
        // A result of MAX_PATH means the path was cut short, so that folder is left empty and
        // skipped below.
        if (n && n < MAX_PATH)
            folders[0] = FolderOf(std::wstring(path, n));
        n = GetSystemDirectoryW(path, MAX_PATH);
        if (n && n < MAX_PATH)
            folders[1] = std::wstring(path, n);
        // The error returned when neither folder could be read, so no load was even tried.
        DWORD err = ERROR_MOD_NOT_FOUND;
        for (const std::wstring& folder : folders) {
            if (folder.empty())
                continue;
            const std::wstring full = folder + L"\\" + name;
            // The altered search path makes the DLL's own dependencies be looked for in its own
            // folder first.
            m_hModule = LoadLibraryExW(full.c_str(), NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
            if (m_hModule)
                break;
            err = GetLastError();
        }
        if (!m_hModule)
            return HRESULT_FROM_WIN32(err);
    }
    // OnLoaded runs on every call, including when the module was already loaded.
    return OnLoaded();
}

std::wstring CUIDll::FileName() const
{
    return GetModulePrefix() + L"UISvc.dll";
}
