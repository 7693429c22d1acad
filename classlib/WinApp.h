#pragma once
// The application object. One per program; its constructor registers it as
// AfxGetApp(). Programs without a main() get the class library's WinMain,
// which runs InitInstance and ends the process when it returns FALSE.
//
// Profile: with a registry key set (SetRegistryKey) settings live under
// HKEY_CURRENT_USER\Software\<key>\<profile name>\<section>, integers as
// REG_DWORD, texts as REG_SZ, binaries as REG_BINARY. Reads never create a
// key. Without a registry key they go to <profile name>.INI in the Windows
// folder.
#include "CString.h"
#include <windows.h>

class CWnd;

class CWinApp {
public:
    // Without a name the application name is the program's file name
    // without its extension.
    explicit CWinApp(const char* pszAppName = nullptr);
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;
    virtual ~CWinApp();

    virtual BOOL InitInstance();
    // Message pump for programs whose InitInstance returned TRUE.
    virtual int Run();
    virtual int ExitInstance();

    // The three texts below are heap copies (malloc) owned by the
    // application; replace them through these setters.
    void SetAppName(const char* pszAppName);
    void SetRegistryKey(const char* pszRegistryKey);

    UINT GetProfileInt(const char* pszSection, const char* pszEntry, int nDefault);
    BOOL WriteProfileInt(const char* pszSection, const char* pszEntry, int nValue);
    CString GetProfileString(const char* pszSection, const char* pszEntry, const char* pszDefault = nullptr);
    // A null value deletes the entry; a null entry deletes the section.
    BOOL WriteProfileString(const char* pszSection, const char* pszEntry, const char* pszValue);
    // *ppData is a new[] buffer the caller deletes with delete[]; FALSE and
    // null when the entry is missing.
    BOOL GetProfileBinary(const char* pszSection, const char* pszEntry, BYTE** ppData, UINT* pBytes);
    BOOL WriteProfileBinary(const char* pszSection, const char* pszEntry, const BYTE* pData, UINT nBytes);

    // Key of the profile section; null when there is none. Opening never
    // creates the key, unless bCreate.
    HKEY GetSectionKey(const char* pszSection, BOOL bCreate = FALSE);
    // HKEY_CURRENT_USER\Software\<key>\<profile name>, as text.
    CString GetAppRegistryPath() const;

    const char* m_pszAppName = nullptr;
    const char* m_pszRegistryKey = nullptr;
    const char* m_pszProfileName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    char* m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    CWnd* m_pMainWnd = nullptr;

private:
    CString IniPath() const;
};

CWinApp* AfxGetApp();
const char* AfxGetAppName();

// A window the program could not show: a dialog that could not be created,
// a message box that could not be shown (under wine, a display that cannot
// be opened fails every one). The first of the process is kept with the
// error the system gave, so that a program that could not show its windows
// does not end as though its user had closed them: the class library's
// WinMain reports it on the standard error and ends with exit code 1.
void AfxNoteWindowNotShown(const char* pszWhat);
// TRUE once a window could not be shown: what it was and the error.
BOOL AfxGetWindowNotShown(CString& strWhat, DWORD& dwError);
