/*
 * Builds a private world for each test and takes it down again. SetUp creates a registry key
 * tagged with the test and the process, with Machine and User subkeys. It redirects
 * HKEY_CURRENT_USER to User, points TMP and TEMP at a fresh folder, and creates the application
 * object. TearDown undoes these steps in reverse order. The helpers then work inside this world:
 * the example table goes into the Machine key, files go into the folder, and the Key setting goes
 * through the application's profile.
 */
#include "UserCheckSandbox.h"
#include "FileHelpers.h"
#include "UserRole.h"
#include <cstdio>

// Service appears three times, and every other role named in the tests appears once.
const ExampleCode kExampleCodes[8] = {
    {"GLINTO", RoleService},  {"QUENTLIMB", RoleService}, {"RELANDIX", RoleService},
    {"HOLMVAR", RoleFactory}, {"DUSKWIN", RoleChecker},   {"VOSKA", RoleAdmin},
    {"TANGRELF", RoleFirmLoader}, {"WOBBLENK", RoleSupplier},
};

namespace {

HKEY CreateKey(const std::string& path)
{
    HKEY h = nullptr;
    // EXPECT rather than ASSERT, so a failure gives a null handle; TearDown checks for null before
    // closing.
    EXPECT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr));
    return h;
}

} // namespace

std::string GetEnv(const char* pszName)
{
    char buf[MAX_PATH * 2] = "";
    DWORD n = GetEnvironmentVariableA(pszName, buf, sizeof(buf));
    // An unset variable (n is 0) and a value too long for the buffer (n is the needed size) both
    // give an empty string. TearDown then removes that variable instead of restoring it.
    return n && n < sizeof(buf) ? std::string(buf) : std::string();
}

void UserCheckSandbox::SetUp()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite, test name and process ID make the tag unique, for example
    // "UserCheck.KeyFileComesBeforeTheSetting.1234", so programs that share the prefix do not
    // collide.
    const std::string tag = std::string(info->test_suite_name()) + "." + info->name() + "." +
                            std::to_string(GetCurrentProcessId());
    m_root = "Software\\TxUserCheckTests\\" + tag;
    // Clears anything left under the same tag by an earlier run that stopped before its TearDown.
    RegDeleteTreeA(HKEY_CURRENT_USER, m_root.c_str());
    m_hMachine = CreateKey(m_root + "\\Machine");
    m_hUser = CreateKey(m_root + "\\User");
    // Both keys are created before this call, so they lie in the real HKEY_CURRENT_USER. The
    // override is removed in TearDown before the tree is deleted, because otherwise the deletion
    // would look inside the User key.
    ASSERT_EQ(ERROR_SUCCESS, RegOverridePredefKey(HKEY_CURRENT_USER, m_hUser));

    char temp[MAX_PATH] = "";
    // GetTempPathA is read before TMP and TEMP are changed, so the folder is created in the real
    // temporary folder.
    GetTempPathA(MAX_PATH, temp);
    m_savedTmp = GetEnv("TMP");
    m_savedTemp = GetEnv("TEMP");
    m_folder = std::string(temp) + "txuc-" + std::to_string(GetCurrentProcessId());
    RemoveTree(m_folder);
    ASSERT_TRUE(CreateDirectoryA(m_folder.c_str(), nullptr));
    // The trace log goes to the temporary folder: this test's own.
    SetEnvironmentVariableA("TMP", m_folder.c_str());
    SetEnvironmentVariableA("TEMP", m_folder.c_str());

    // The application object is created after the redirection, so anything it writes under
    // HKEY_CURRENT_USER lands in the private User key.
    m_app = new CWinApp("K480IITool");
    m_app->SetRegistryKey("Tarvo Electronics Inc.\\TulmoII-ServiceTool");
    // Resets the global role so that a role set by an earlier test does not carry over.
    AfxSetUserRole(RoleNone);
}

void UserCheckSandbox::TearDown()
{
    delete m_app;
    m_app = nullptr;
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    if (m_hMachine)
        RegCloseKey(m_hMachine);
    if (m_hUser)
        RegCloseKey(m_hUser);
    RegDeleteTreeA(HKEY_CURRENT_USER, m_root.c_str());
    // A null value deletes the variable.
    SetEnvironmentVariableA("TMP", m_savedTmp.empty() ? nullptr : m_savedTmp.c_str());
    SetEnvironmentVariableA("TEMP", m_savedTemp.empty() ? nullptr : m_savedTemp.c_str());
    RemoveTree(m_folder);
}

void UserCheckSandbox::InstallExampleCodes()
{
    for (const ExampleCode& c : kExampleCodes)
        ASSERT_EQ(ERROR_SUCCESS, WriteAccessCode(c.nRole, c.pszCode, m_hMachine)) << c.pszCode;
}

void UserCheckSandbox::WriteFile(const std::string& path, const std::string& bytes)
{
    // Binary mode writes "\r\n" and "\n" exactly as given, which the key-file line tests depend
    // on.
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f) << path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

bool UserCheckSandbox::FileExists(const std::string& path) const
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string UserCheckSandbox::ReadFile(const std::string& path) const
{
    return ReadWholeFile(path);
}

void UserCheckSandbox::SetKeySetting(const char* pszValue)
{
    ASSERT_TRUE(m_app->WriteProfileString("General", "Key", pszValue));
}

HKEY UserCheckSandbox::OpenTable(REGSAM access) const
{
    HKEY h = nullptr;
    // Any failure to open the key gives null, not only a missing key.
    if (RegOpenKeyExA(m_hMachine, kAccessCodesKey, 0, access, &h) != ERROR_SUCCESS)
        return nullptr;
    return h;
}
