/*
 * Gives each fixture test an empty key under HKEY_CURRENT_USER\Software and an application object
 * writing its profile there. The key name joins suite, test and process id, and the key is removed
 * before and after each test. Helpers read raw values back from the app-name subkey, so tests can
 * check the type and content that profile calls stored.
 */
#pragma once
// An application object with its own registry key, so that test processes
// running side by side in one prefix never share profile values.
#include "WinApp.h"
#include <gtest/gtest.h>
#include <windows.h>

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // For example, "TxShellTests\ProfileSettings.X.1234" for test X in process 1234.
        m_key.Format("TxShellTests\\%s.%s.%lu", info->test_suite_name(), info->name(),
                     (unsigned long)GetCurrentProcessId());
        // Clears anything an earlier run of the same test and process id left behind.
        DeleteTree();
        m_app = new CWinApp("K480IITool");
        m_app->SetRegistryKey(m_key);
    }
    void TearDown() override
    {
        delete m_app;
        DeleteTree();
    }
    void DeleteTree()
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, CString("Software\\") + m_key);
    }
    CString ProfilePath(const char* section) const
    {
        // Profile values live at Software\<m_key>\<application name>\<section>.
        return CString("Software\\") + m_key + "\\K480IITool\\" + section;
    }
    bool KeyExists(const char* path) const
    {
        HKEY h;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &h) != ERROR_SUCCESS)
            return false;
        RegCloseKey(h);
        return true;
    }
    // Type and size of a stored value; type REG_NONE when missing.
    DWORD ValueType(const char* section, const char* entry) const
    {
        DWORD type = REG_NONE, size = 0;
        // Asks only for type and size, passing no data buffer. RRF_RT_ANY accepts any type, and
        // RRF_NOEXPAND lets an expandable string report its own type.
        if (RegGetValueA(HKEY_CURRENT_USER, ProfilePath(section), entry, RRF_RT_ANY | RRF_NOEXPAND, &type,
                         nullptr, &size) != ERROR_SUCCESS)
            return REG_NONE;
        return type;
    }
    DWORD StoredDword(const char* section, const char* entry) const
    {
        // The starting value comes back unchanged when the value is missing or is not a DWORD.
        DWORD v = 0xDEADBEEF, size = sizeof(v);
        RegGetValueA(HKEY_CURRENT_USER, ProfilePath(section), entry, RRF_RT_REG_DWORD, nullptr, &v, &size);
        return v;
    }
    CString StoredText(const char* section, const char* entry) const
    {
        // The zero-filled buffer gives an empty string when the read fails.
        char buf[512] = {};
        DWORD size = sizeof(buf);
        RegGetValueA(HKEY_CURRENT_USER, ProfilePath(section), entry, RRF_RT_REG_SZ, nullptr, buf, &size);
        return CString(buf);
    }

    CString m_key;
    CWinApp* m_app = nullptr;
};
