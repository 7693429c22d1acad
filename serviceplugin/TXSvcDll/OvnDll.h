#pragma once
// Holder of one loaded DLL, and TXSvc's outside resource DLL
// "<prefix>UISvc.dll", loaded by full path from the plug-in's own folder,
// then from the system folder (never from the current folder or the path).
#include <windows.h>

#include <string>

class COvnDll {
public:
    COvnDll() = default;
    COvnDll(const COvnDll&) = delete;
    COvnDll& operator=(const COvnDll&) = delete;
    virtual ~COvnDll();
    virtual HRESULT OnLoaded() = 0;
    virtual std::wstring FileName() const = 0;

    // S_OK, or the last error of the load as a result code.
    HRESULT load();
    void unload();
    HMODULE GetModule() const { return m_hModule; }

private:
    HMODULE m_hModule = NULL;
};

class CUIDll : public COvnDll {
public:
    HRESULT OnLoaded() override { return S_OK; }
    std::wstring FileName() const override;
    HMODULE GetUiModule() const { return GetModule(); }
};

extern CUIDll g_svc;
