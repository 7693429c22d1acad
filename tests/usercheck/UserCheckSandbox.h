#pragma once
// A private world for one test: a key of its own that stands for
// HKEY_LOCAL_MACHINE (handed to the table's functions: redirecting the real
// one would also hide the crypto provider's configuration from the hash),
// HKEY_CURRENT_USER redirected to a key of its own, a folder of its own that
// is also the temporary folder, and an application object with the tool's
// profile key.
// The program's tests run one at a time, but other programs share the
// prefix, so nothing is set up under a shared name.
#include "AccessCodes.h"
#include "WinApp.h"
#include <gtest/gtest.h>
#include <string>
#include <windows.h>

// The installation's table as the examples give it, in comparison order.
struct ExampleCode {
    const char* pszCode;
    int nRole;
};
extern const ExampleCode kExampleCodes[8];

class UserCheckSandbox : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the example table into the private machine key.
    void InstallExampleCodes();
    // The private stand-in for HKEY_LOCAL_MACHINE.
    HKEY Machine() const { return m_hMachine; }
    // The private folder, ending without a backslash.
    const std::string& Folder() const { return m_folder; }
    std::string InFolder(const char* pszName) const { return m_folder + "\\" + pszName; }
    void WriteFile(const std::string& path, const std::string& bytes);
    bool FileExists(const std::string& path) const;
    std::string ReadFile(const std::string& path) const;
    // The stored setting General/"Key" of the tool's profile.
    void SetKeySetting(const char* pszValue);
    // The table's key in the private machine key (the caller closes
    // it); null when there is none.
    HKEY OpenTable(REGSAM access) const;

    CWinApp* m_app = nullptr;

private:
    std::string m_root;
    HKEY m_hMachine = nullptr;
    HKEY m_hUser = nullptr;
    std::string m_folder;
    std::string m_savedTmp, m_savedTemp;
};

std::string GetEnv(const char* pszName);
