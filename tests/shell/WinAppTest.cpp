/*
 * Tests the application object and WinMain. A CWinApp becomes AfxGetApp() for its lifetime and
 * takes its name from the constructor or from the program file. Profile calls store values under
 * the fixture's per-test key with their registry types, and reading a missing value or one of
 * another type gives the default. WinMain calls the registered application's InitInstance and
 * ExitInstance and returns the latter's result.
 */
#include "RegistryFixture.h"
#include <gtest/gtest.h>
#include <memory>

TEST(CWinApp, RegistersItselfAndNamesItself)
{
    {
        CWinApp app("K480IITool");
        EXPECT_EQ(&app, AfxGetApp());
        EXPECT_STREQ("K480IITool", app.m_pszAppName);
        EXPECT_EQ(GetModuleHandleA(nullptr), app.m_hInstance);
    }
    // Destroying the object unregisters it.
    EXPECT_EQ(nullptr, AfxGetApp());
    // Without a name: the program's file name without extension.
    CWinApp unnamed;
    // With no name given, the name is the test program's file name without its extension.
    EXPECT_STREQ("shell_tests", unnamed.m_pszAppName);
}

using WinAppProfile = RegistryTest;

TEST_F(WinAppProfile, ReadsGiveDefaultsAndCreateNoKey)
{
    EXPECT_EQ(42u, m_app->GetProfileInt("General", "WRITELOG", 42));
    EXPECT_STREQ("dflt", m_app->GetProfileString("General", "Key", "dflt"));
    // Starting with a non-null pointer and n = 7 shows that the failed read resets them to nullptr
    // and 0.
    BYTE* data = (BYTE*)1;
    UINT n = 7;
    EXPECT_FALSE(m_app->GetProfileBinary("General", "Blob", &data, &n));
    EXPECT_EQ(nullptr, data);
    EXPECT_EQ(0u, n);
    EXPECT_FALSE(KeyExists(CString("Software\\") + m_key));
}

TEST_F(WinAppProfile, WritesLandUnderTheApplicationKeyWithTheirTypes)
{
    // -2 is stored as the REG_DWORD 0xFFFFFFFE and reads back as -2 through the int cast.
    EXPECT_TRUE(m_app->WriteProfileInt("General", "WRITELOG", -2));
    EXPECT_TRUE(m_app->WriteProfileString("General", "Key", "GLINTO"));
    const BYTE blob[] = {0, 1, 0xFE, 0xFF};
    EXPECT_TRUE(m_app->WriteProfileBinary("Dlg Caption", "Blob", blob, sizeof(blob)));

    EXPECT_EQ((DWORD)REG_DWORD, ValueType("General", "WRITELOG"));
    EXPECT_EQ(0xFFFFFFFEu, StoredDword("General", "WRITELOG"));
    EXPECT_EQ((DWORD)REG_SZ, ValueType("General", "Key"));
    EXPECT_STREQ("GLINTO", StoredText("General", "Key"));
    EXPECT_EQ((DWORD)REG_BINARY, ValueType("Dlg Caption", "Blob"));

    EXPECT_EQ(-2, (int)m_app->GetProfileInt("General", "WRITELOG", 0));
    EXPECT_STREQ("GLINTO", m_app->GetProfileString("General", "Key", ""));
    BYTE* data = nullptr;
    UINT n = 0;
    ASSERT_TRUE(m_app->GetProfileBinary("Dlg Caption", "Blob", &data, &n));
    // The test takes ownership of the buffer returned by GetProfileBinary.
    std::unique_ptr<BYTE[]> owned(data);
    ASSERT_EQ(sizeof(blob), n);
    EXPECT_EQ(0, memcmp(blob, data, n));
}

TEST_F(WinAppProfile, ValueOfAnotherTypeReadsAsDefault)
{
    ASSERT_TRUE(m_app->WriteProfileString("General", "WRITELOG", "1"));
    // A REG_SZ under an int read, or a REG_DWORD under a string read, yields the default.
    EXPECT_EQ(5u, m_app->GetProfileInt("General", "WRITELOG", 5));
    ASSERT_TRUE(m_app->WriteProfileInt("General", "Key", 1));
    EXPECT_STREQ("none", m_app->GetProfileString("General", "Key", "none"));
}

TEST_F(WinAppProfile, NullValueDeletesTheEntry)
{
    ASSERT_TRUE(m_app->WriteProfileString("General", "Key", "x"));
    // Writing a null string removes the value instead of storing an empty one.
    EXPECT_TRUE(m_app->WriteProfileString("General", "Key", nullptr));
    EXPECT_EQ((DWORD)REG_NONE, ValueType("General", "Key"));
    EXPECT_STREQ("gone", m_app->GetProfileString("General", "Key", "gone"));
}

TEST_F(WinAppProfile, EmptySectionIsTheApplicationKeyItself)
{
    // An empty section stores values straight in the application key rather than in a subkey.
    ASSERT_TRUE(m_app->WriteProfileString("", "LastFile", "C:\\scan.tif"));
    ASSERT_TRUE(m_app->WriteProfileInt("", "Count", 3));
    const CString appKey = CString("Software\\") + m_key + "\\K480IITool";
    char text[64] = {};
    DWORD size = sizeof text;
    ASSERT_EQ(ERROR_SUCCESS, RegGetValueA(HKEY_CURRENT_USER, appKey, "LastFile", RRF_RT_REG_SZ, nullptr, text, &size));
    EXPECT_STREQ("C:\\scan.tif", text);
    HKEY h = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, appKey, 0, KEY_READ, &h));
    // Starting at 99 keeps a failed query from passing as zero subkeys.
    DWORD subKeys = 99;
    RegQueryInfoKeyA(h, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(h);
    EXPECT_EQ(0u, subKeys) << "no key of its own";
    EXPECT_STREQ("C:\\scan.tif", m_app->GetProfileString("", "LastFile", ""));
    EXPECT_EQ(3u, m_app->GetProfileInt("", "Count", 0));
}

namespace {

class RecordingApp : public CWinApp {
public:
    RecordingApp() : CWinApp("K480IITool") {}
    BOOL InitInstance() override
    {
        cmdLine = m_lpCmdLine ? m_lpCmdLine : "";
        ++initCalls;
        // Returning FALSE makes WinMain go straight to ExitInstance, whose 7 becomes WinMain's
        // result.
        return FALSE; // the whole run happens in here
    }
    int ExitInstance() override
    {
        ++exitCalls;
        return 7;
    }
    CString cmdLine;
    int initCalls = 0;
    int exitCalls = 0;
};

} // namespace

TEST(WinMain, RunsInitInstanceAndEndsWhenItAnswersFalse)
{
    RecordingApp app;
    char args[] = "/factory now";
    // WinMain receives no application pointer. It reaches the RecordingApp through the object
    // registered when `app` was built, so both counts become 1.
    int rc = WinMain(GetModuleHandleA(nullptr), nullptr, args, SW_SHOWNORMAL);
    EXPECT_EQ(1, app.initCalls);
    EXPECT_EQ(1, app.exitCalls);
    EXPECT_EQ(7, rc);
    EXPECT_STREQ("/factory now", app.cmdLine);
}
