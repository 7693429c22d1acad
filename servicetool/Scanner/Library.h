#pragma once
// Holds one loaded module and frees it with the holder.
#include <windows.h>

class CLibrary {
public:
    CLibrary() : m_hModule(NULL) {}
    virtual ~CLibrary();
    CLibrary(const CLibrary&) = delete;
    CLibrary& operator=(const CLibrary&) = delete;

    // Takes over hModule (null: none), freeing the one held before.
    void Attach(HMODULE hModule);
    void Free();
    HMODULE GetModule() const { return m_hModule; }
    // The handle the still-image instance is created with.
    HINSTANCE GetInstance() const { return reinterpret_cast<HINSTANCE>(m_hModule); }

private:
    HMODULE m_hModule;
};
