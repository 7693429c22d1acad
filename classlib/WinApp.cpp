/*
 * Keeps the application object and its profile settings. The constructor makes the object the one
 * AfxGetApp returns and stores a malloc'd application name. SetRegistryKey moves every profile
 * call from an INI file in the Windows folder to HKEY_CURRENT_USER\Software\<key>\<profile name>,
 * and GetSectionKey opens or creates one section key per call. In the INI form, binary values are
 * written as two letters per byte through the string calls. A mutex-guarded record holds the first
 * window that could not be shown, with its error, for the entry code to report.
 */
#include "WinApp.h"
#include "RegKeyHandle.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

extern "C" const int tx_winmain_anchor;

namespace {
CWinApp* g_pApp = nullptr;

std::mutex g_notShownLock;
bool g_bNotShown = false;
CString g_strNotShown;
DWORD g_dwNotShownError = 0;

void ReplaceText(const char*& rpsz, const char* pszNew)
{
    // The copy is made before the free, so the new text may be the old pointer itself; a null
    // pszNew just clears the field.
    char* copy = pszNew ? _strdup(pszNew) : nullptr;
    free((void*)rpsz);
    rpsz = copy;
}

CString ModuleBaseName(HINSTANCE hInst)
{
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(hInst, path, MAX_PATH);
    // A result of MAX_PATH means the path was cut, so the fixed name is used instead.
    if (n == 0 || n >= MAX_PATH)
        return CString("App");
    CString name(path);
    int slash = -1;
    // Finds the last separator and skips the trail byte after a DBCS lead byte, so a trail byte
    // equal to a backslash is not taken for a separator.
    for (int i = 0; i < name.GetLength(); ++i) {
        if (name[i] == '\\' || name[i] == '/')
            slash = i;
        else if (IsDBCSLeadByte((BYTE)name[i]) && i + 1 < name.GetLength())
            ++i;
    }
    // For "C:\Tools\Edit.exe" the last slash is at 8, Mid gives "Edit.exe", the dot is at 4 and
    // Left gives "Edit".
    name = name.Mid(slash + 1);
    int dot = name.ReverseFind('.');
    // A dot at position 0 is kept, so a name such as ".cfg" stays whole.
    if (dot > 0)
        name = name.Left(dot);
    return name;
}

} // namespace

CWinApp* AfxGetApp()
{
    return g_pApp;
}

void AfxNoteWindowNotShown(const char* pszWhat)
{
    // Read before anything else runs, so later calls cannot overwrite the error being reported.
    const DWORD dwError = ::GetLastError();
    std::lock_guard<std::mutex> lock(g_notShownLock);
    // Only the first failure of the process is kept; later ones are dropped.
    if (g_bNotShown)
        return;
    g_bNotShown = true;
    g_strNotShown = pszWhat ? pszWhat : "a window";
    g_dwNotShownError = dwError;
}

BOOL AfxGetWindowNotShown(CString& strWhat, DWORD& dwError)
{
    std::lock_guard<std::mutex> lock(g_notShownLock);
    if (!g_bNotShown)
        return FALSE;
    strWhat = g_strNotShown;
    dwError = g_dwNotShownError;
    return TRUE;
}

const char* AfxGetAppName()
{
    return g_pApp ? g_pApp->m_pszAppName : nullptr;
}

CWinApp::CWinApp(const char* pszAppName)
{
    // Links the class library's WinMain into every program that has an
    // application object (see WinAppMain.cpp).
    (void)*(volatile const int*)&tx_winmain_anchor;
    m_hInstance = GetModuleHandleA(nullptr);
    if (pszAppName)
        SetAppName(pszAppName);
    else
        SetAppName(ModuleBaseName(m_hInstance));
    // The object constructed last is the current one; the destructor clears the global only while
    // it still points here.
    g_pApp = this;
}

CWinApp::~CWinApp()
{
    if (g_pApp == this)
        g_pApp = nullptr;
    ReplaceText(m_pszAppName, nullptr);
    ReplaceText(m_pszRegistryKey, nullptr);
    ReplaceText(m_pszProfileName, nullptr);
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::Run()
{
    MSG msg;
    // GetMessage returns -1 on error, and the > 0 test ends the loop then as well as on WM_QUIT.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return ExitInstance();
}

int CWinApp::ExitInstance()
{
    return 0;
}

void CWinApp::SetAppName(const char* pszAppName)
{
    ReplaceText(m_pszAppName, pszAppName);
}

void CWinApp::SetRegistryKey(const char* pszRegistryKey)
{
    ReplaceText(m_pszRegistryKey, pszRegistryKey);
    // The profile name copies the application name as it is now; a later SetAppName leaves it
    // unchanged.
    ReplaceText(m_pszProfileName, m_pszAppName);
}

CString CWinApp::GetAppRegistryPath() const
{
    CString path("Software\\");
    path += m_pszRegistryKey ? m_pszRegistryKey : "";
    path += "\\";
    path += m_pszProfileName ? m_pszProfileName : (m_pszAppName ? m_pszAppName : "");
    return path;
}

HKEY CWinApp::GetSectionKey(const char* pszSection, BOOL bCreate)
{
    if (!m_pszRegistryKey || !pszSection)
        return nullptr;
    // An empty section names the application's own key.
    CString path = GetAppRegistryPath();
    // An empty section leaves the path at the application's own key.
    if (*pszSection) {
        path += "\\";
        path += pszSection;
    }
    HKEY hKey = nullptr;
    LONG rc;
    if (bCreate)
        rc = RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_READ | KEY_WRITE, nullptr, &hKey, nullptr);
    else
        rc = RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &hKey);
    return rc == ERROR_SUCCESS ? hKey : nullptr;
}

CString CWinApp::IniPath() const
{
    char dir[MAX_PATH] = {};
    UINT n = GetWindowsDirectoryA(dir, MAX_PATH);
    // Falls back to the current directory when the Windows folder cannot be read or does not fit.
    CString path(n > 0 && n < MAX_PATH ? dir : ".");
    path += "\\";
    path += m_pszProfileName ? m_pszProfileName : (m_pszAppName ? m_pszAppName : "App");
    path += ".INI";
    return path;
}

UINT CWinApp::GetProfileInt(const char* pszSection, const char* pszEntry, int nDefault)
{
    if (!m_pszRegistryKey)
        return GetPrivateProfileIntA(pszSection, pszEntry, nDefault, IniPath());
    CRegKeyHandle hKey(GetSectionKey(pszSection));
    if (!hKey)
        return (UINT)nDefault;
    DWORD type = 0, value = 0, size = sizeof(value);
    LONG rc = RegQueryValueExA(hKey, pszEntry, nullptr, &type, (BYTE*)&value, &size);
    // A value of another type or size gives the default instead of raw bytes.
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value))
        return (UINT)nDefault;
    return value;
}

BOOL CWinApp::WriteProfileInt(const char* pszSection, const char* pszEntry, int nValue)
{
    if (!m_pszRegistryKey) {
        char text[16];
        snprintf(text, sizeof(text), "%d", nValue);
        return WritePrivateProfileStringA(pszSection, pszEntry, text, IniPath());
    }
    CRegKeyHandle hKey(GetSectionKey(pszSection, TRUE));
    if (!hKey)
        return FALSE;
    // Negative numbers are stored as their 32-bit pattern, so -1 is read back by GetProfileInt as
    // 4294967295.
    DWORD value = (DWORD)nValue;
    LONG rc = RegSetValueExA(hKey, pszEntry, 0, REG_DWORD, (const BYTE*)&value, sizeof(value));
    return rc == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(const char* pszSection, const char* pszEntry, const char* pszDefault)
{
    if (!m_pszRegistryKey) {
        // Grow until the text fits; the API cuts silently.
        for (DWORD cap = 256;; cap *= 2) {
            std::vector<char> buf(cap);
            DWORD n = GetPrivateProfileStringA(pszSection, pszEntry, pszDefault ? pszDefault : "",
                                               buf.data(), cap, IniPath());
            if (n < cap - 1 || cap >= (1u << 20))
                return CString(buf.data(), (int)n);
        }
    }
    CRegKeyHandle hKey(GetSectionKey(pszSection));
    if (!hKey)
        return CString(pszDefault);
    DWORD type = 0, size = 0;
    LONG rc = RegQueryValueExA(hKey, pszEntry, nullptr, &type, nullptr, &size);
    CString result(pszDefault);
    if (rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // One byte more than reported, so a value stored without its terminator still ends in
        // zero.
        std::vector<char> buf((size_t)size + 1, '\0');
        DWORD got = size;
        if (RegQueryValueExA(hKey, pszEntry, nullptr, &type, (BYTE*)buf.data(), &got) == ERROR_SUCCESS) {
            buf[got < size ? got : size] = '\0';
            result = buf.data();
        }
    }
    return result;
}

BOOL CWinApp::WriteProfileString(const char* pszSection, const char* pszEntry, const char* pszValue)
{
    if (!m_pszRegistryKey)
        return WritePrivateProfileStringA(pszSection, pszEntry, pszValue, IniPath());
    if (!pszEntry) {
        CString path = GetAppRegistryPath() + "\\" + (pszSection ? pszSection : "");
        LONG rc = RegDeleteKeyA(HKEY_CURRENT_USER, path);
        // A section that is already missing counts as deleted.
        return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
    }
    if (!pszValue) {
        CRegKeyHandle hKey;
        CString path = GetAppRegistryPath() + "\\" + (pszSection ? pszSection : "");
        // A section that cannot be opened has nothing to delete, and that counts as success.
        if (hKey.Open(HKEY_CURRENT_USER, path.GetString(), KEY_SET_VALUE) != ERROR_SUCCESS)
            return TRUE;
        LONG rc = RegDeleteValueA(hKey, pszEntry);
        return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
    }
    CRegKeyHandle hKey(GetSectionKey(pszSection, TRUE));
    if (!hKey)
        return FALSE;
    // The length includes the terminating zero.
    LONG rc = RegSetValueExA(hKey, pszEntry, 0, REG_SZ, (const BYTE*)pszValue, (DWORD)strlen(pszValue) + 1);
    return rc == ERROR_SUCCESS;
}

BOOL CWinApp::GetProfileBinary(const char* pszSection, const char* pszEntry, BYTE** ppData, UINT* pBytes)
{
    if (!ppData || !pBytes)
        return FALSE;
    *ppData = nullptr;
    *pBytes = 0;
    if (!m_pszRegistryKey) {
        // Stored as two letters 'A'..'P' per byte, as the INI form has no binary.
        CString text = GetProfileString(pszSection, pszEntry, nullptr);
        // A trailing odd letter is ignored; "AB" decodes to 0x01 and "PP" to 0xFF.
        int n = text.GetLength() / 2;
        if (n == 0)
            return FALSE;
        BYTE* data = new BYTE[(size_t)n];
        for (int i = 0; i < n; ++i)
            data[i] = (BYTE)((((text[2 * i] - 'A') & 0x0F) << 4) | ((text[2 * i + 1] - 'A') & 0x0F));
        *ppData = data;
        *pBytes = (UINT)n;
        return TRUE;
    }
    CRegKeyHandle hKey(GetSectionKey(pszSection));
    if (!hKey)
        return FALSE;
    DWORD type = 0, size = 0;
    LONG rc = RegQueryValueExA(hKey, pszEntry, nullptr, &type, nullptr, &size);
    BOOL ok = FALSE;
    // A zero-length binary value is reported as missing.
    if (rc == ERROR_SUCCESS && type == REG_BINARY && size > 0) {
        BYTE* data = new BYTE[size];
        DWORD got = size;
        // The second read may return fewer bytes than the first reported; got gives the length
        // handed back.
        if (RegQueryValueExA(hKey, pszEntry, nullptr, &type, data, &got) == ERROR_SUCCESS && got <= size) {
            *ppData = data;
            *pBytes = got;
            ok = TRUE;
        } else {
            delete[] data;
        }
    }
    return ok;
}

BOOL CWinApp::WriteProfileBinary(const char* pszSection, const char* pszEntry, const BYTE* pData, UINT nBytes)
{
    if (!m_pszRegistryKey) {
        std::string text;
        text.reserve((size_t)nBytes * 2);
        for (UINT i = 0; i < nBytes; ++i) {
            // Each half-byte becomes 'A' plus its value, so 0x3C is written as "DM".
            text += (char)('A' + (pData[i] >> 4));
            text += (char)('A' + (pData[i] & 0x0F));
        }
        return WriteProfileString(pszSection, pszEntry, text.c_str());
    }
    CRegKeyHandle hKey(GetSectionKey(pszSection, TRUE));
    if (!hKey)
        return FALSE;
    LONG rc = RegSetValueExA(hKey, pszEntry, 0, REG_BINARY, pData, nBytes);
    return rc == ERROR_SUCCESS;
}
