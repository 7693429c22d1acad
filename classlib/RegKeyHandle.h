#pragma once
// The owner of one open registry key: closes it when the owner goes or
// opens another. Open and Create take the key only when the call succeeds,
// so a failed call never leaves a stray value to be closed. Moves, never
// copies. Never give it a system root (HKEY_LOCAL_MACHINE and the like):
// those are nobody's to close.
#include <windows.h>

class CRegKeyHandle {
public:
    CRegKeyHandle() = default;
    // Takes a key some other call opened.
    explicit CRegKeyHandle(HKEY h) : m_h(h) {}
    ~CRegKeyHandle() { Close(); }
    CRegKeyHandle(const CRegKeyHandle&) = delete;
    CRegKeyHandle& operator=(const CRegKeyHandle&) = delete;
    CRegKeyHandle(CRegKeyHandle&& other) noexcept : m_h(other.Detach()) {}
    CRegKeyHandle& operator=(CRegKeyHandle&& other) noexcept
    {
        if (this != &other) {
            Close();
            m_h = other.Detach();
        }
        return *this;
    }

    HKEY Get() const { return m_h; }
    operator HKEY() const { return m_h; }
    bool IsValid() const { return m_h != nullptr; }

    // Closes the key held, then opens hRoot\pszSubKey; the system's error
    // code, and an empty owner on failure.
    LONG Open(HKEY hRoot, const char* pszSubKey, REGSAM access)
    {
        Close();
        HKEY h = nullptr;
        const LONG r = ::RegOpenKeyExA(hRoot, pszSubKey, 0, access, &h);
        return Take(r, h);
    }
    LONG Open(HKEY hRoot, const wchar_t* pszSubKey, REGSAM access)
    {
        Close();
        HKEY h = nullptr;
        const LONG r = ::RegOpenKeyExW(hRoot, pszSubKey, 0, access, &h);
        return Take(r, h);
    }
    // As Open, but makes the key when it is missing.
    LONG Create(HKEY hRoot, const char* pszSubKey, REGSAM access)
    {
        Close();
        HKEY h = nullptr;
        const LONG r = ::RegCreateKeyExA(hRoot, pszSubKey, 0, nullptr, 0, access, nullptr, &h, nullptr);
        return Take(r, h);
    }
    LONG Create(HKEY hRoot, const wchar_t* pszSubKey, REGSAM access)
    {
        Close();
        HKEY h = nullptr;
        const LONG r = ::RegCreateKeyExW(hRoot, pszSubKey, 0, nullptr, 0, access, nullptr, &h, nullptr);
        return Take(r, h);
    }

    // Hands the key over without closing it.
    HKEY Detach()
    {
        HKEY h = m_h;
        m_h = nullptr;
        return h;
    }
    LONG Close()
    {
        LONG r = ERROR_SUCCESS;
        if (m_h)
            r = ::RegCloseKey(m_h);
        m_h = nullptr;
        return r;
    }

private:
    LONG Take(LONG r, HKEY h)
    {
        m_h = r == ERROR_SUCCESS ? h : nullptr;
        return r;
    }

    HKEY m_h = nullptr;
};
