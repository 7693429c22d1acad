#pragma once
// The scanner's property sheet as the control panel stand-in shows it,
// driven through the test hook; the page log switch, kept in a private
// copy of HKEY_LOCAL_MACHINE; the page log of this process.
#include "CplHost.h"
#include "EmuControl.h"
#include "FileHelpers.h"
#include "UiDriver.h"

#include <gtest/gtest.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

const int IdApplyButton = 0x3021;

// A Unix path of the build as wine sees it.
inline std::wstring WinePath(const char* unixPath)
{
    std::wstring path = L"Z:";
    for (const char* p = unixPath; *p; ++p)
        path += *p == '/' ? L'\\' : (wchar_t)(unsigned char)*p;
    return path;
}

inline std::string Narrow(const std::wstring& w)
{
    if (w.empty())
        return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), (int)w.size(), nullptr, 0, nullptr, nullptr);
    std::string s((size_t)n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), (int)w.size(), &s[0], n, nullptr, nullptr);
    return s;
}

// Text of a control read as UTF-16 (message sent across threads).
inline std::wstring WideText(HWND hWnd)
{
    DWORD_PTR n = 0;
    SendMessageTimeoutW(hWnd, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 5000, &n);
    // An ANSI window (the rich edit) may count a character as two bytes and
    // cuts a text that does not fit whole, so the buffer gets room for both.
    std::vector<wchar_t> buf(2 * n + 2, L'\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutW(hWnd, WM_GETTEXT, buf.size(), (LPARAM)buf.data(), SMTO_NORMAL, 5000, &got);
    buf.back() = L'\0';
    return std::wstring(buf.data());
}

// HKEY_LOCAL_MACHINE of this process redirected to a key of its own, so that
// the log switch and the shared-files key of one test reach no other.
class PrivateMachineKey {
public:
    PrivateMachineKey()
    {
        m_path = L"Software\\TxCplPageTests\\" + std::to_wstring(GetCurrentProcessId());
        RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
        RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_hRoot, nullptr);
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, m_hRoot);
    }
    ~PrivateMachineKey()
    {
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        RegCloseKey(m_hRoot);
        RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
    }
    void Set(const wchar_t* key, const wchar_t* value, DWORD type, const void* data, DWORD size)
    {
        HKEY h = nullptr;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr));
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(h, value, 0, type, (const BYTE*)data, size));
        RegCloseKey(h);
    }
    void SetLogSwitch(DWORD value) { Set(kLogKey, L"writelog", REG_DWORD, &value, sizeof value); }

    static constexpr const wchar_t* kLogKey = L"SOFTWARE\\Tarvo Electronics Inc.\\TXCpl";

private:
    HKEY m_hRoot = nullptr;
    std::wstring m_path;
};

// %TEMP%\<pid hex>.<pid>.TXCPL.log of this process.
inline std::wstring PageLogPath()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    wchar_t name[64];
    wsprintfW(name, L"%x.%d.TXCPL.log", GetCurrentProcessId(), (int)GetCurrentProcessId());
    return std::wstring(temp) + name;
}

// The log's raw bytes as UTF-16 text (no byte-order mark expected).
inline std::wstring ReadPageLog()
{
    const std::string bytes = ReadWholeFile(PageLogPath());
    return std::wstring((const wchar_t*)bytes.data(), bytes.size() / sizeof(wchar_t));
}

inline void RemovePageLog()
{
    DeleteFileW(PageLogPath().c_str());
    DeleteFileW((PageLogPath() + L".old").c_str());
}

// The messages of the log lines (time stamps cut off), in order.
inline std::vector<std::wstring> PageLogMessages()
{
    std::vector<std::wstring> out;
    std::wstring text = ReadPageLog();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(L"\r\n", pos);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(pos, end - pos);
        size_t close = line.find(L']');
        out.push_back(close == std::wstring::npos ? line : line.substr(close + 1));
        pos = end + 2;
    }
    return out;
}

struct Sheet {
    HWND hSheet;
    HWND hPage;
};

// Shows the host's sheet and runs the script on it; a failed step presses
// the sheet's Cancel so that the test ends.
inline INT_PTR RunSheet(CCplHost& host, const std::function<void(UiDriver&, const Sheet&)>& script)
{
    return RunModalScript([&] { return host.ShowSheet(); },
                          [&](UiDriver& ui) {
                              HWND hSheet = ui.WaitForWindow(
                                  [](HWND h) { return GetDlgItem(h, IdApplyButton) != nullptr; }, "property sheet");
                              DWORD_PTR page = 0;
                              SendMessageTimeoutW(hSheet, PSM_GETCURRENTPAGEHWND, 0, 0, SMTO_NORMAL, 5000, &page);
                              try {
                                  if (!page)
                                      throw UiStepFailed("the sheet has no page");
                                  script(ui, Sheet{hSheet, (HWND)page});
                              } catch (...) {
                                  PostMessageW(hSheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
                                  throw;
                              }
                          },
                          10000);
}

inline bool ApplyEnabled(const Sheet& s)
{
    return IsWindowEnabled(GetDlgItem(s.hSheet, IdApplyButton)) != FALSE;
}
