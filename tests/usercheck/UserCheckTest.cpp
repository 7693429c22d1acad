// The role check: key file, stored setting, then the password prompt until a
// code matches or the user gives up.
#include "OvnTrace.h"
#include "PasswordDialog.h"
#include "UiDriver.h"
#include "UserCheck.h"
#include "UserCheckSandbox.h"
#include "UserRole.h"
#include <gtest/gtest.h>
#include <deque>

namespace {

// A prompt that answers from a script and counts how often it was asked.
struct ScriptedPrompt {
    // Each answer is a dialog result paired with the text that result hands back.
    std::deque<std::pair<int, std::string>> answers;
    int nAsked = 0;
    PasswordPrompt Get()
    {
        // The callable captures this, so the ScriptedPrompt must outlive every call it answers.
        return [this](CString& text) {
            ++nAsked;
            if (answers.empty())
                return IDCANCEL;
            auto a = answers.front();
            answers.pop_front();
            if (a.first == IDOK)
                text = a.second.c_str();
            return a.first;
        };
    }
};

std::string Lower(std::string s)
{
    for (char& c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}

class UserCheck : public UserCheckSandbox {
protected:
    void SetUp() override
    {
        UserCheckSandbox::SetUp();
        InstallExampleCodes();
        // The table is loaded once per test from the private machine key; a test that writes more
        // codes must load it again.
        ASSERT_TRUE(m_codes.Load(Machine()));
        // A lower-case program path: its key file is looked up upper-cased.
        m_program = InFolder("tulmotoolii.exe");
        m_keyFile = InFolder("TULMOTOOLII.KEY");
    }
    int Check(ScriptedPrompt& prompt)
    {
        // "General" is the profile section that SetKeySetting writes "Key" into.
        return CheckUserRole(m_program.c_str(), "General", m_codes, prompt.Get(), &m_trace);
    }
    // TMP and TEMP point at the private folder, so the trace log is expected there.
    std::string TracePath() const { return InFolder("ParvaneTool.log"); }

    CAccessCodeTable m_codes;
    COvnTrace m_trace;
    std::string m_program, m_keyFile;
};

} // namespace

TEST(KeyFilePath, UpperCasedWithEveryExeReplaced)
{
    const struct {
        const char* program;
        const char* key;
    } cases[] = {
        {"C:\\Tools\\TulmoToolII.exe", "C:\\TOOLS\\TULMOTOOLII.KEY"},
        {"c:\\tools\\tool.EXE", "C:\\TOOLS\\TOOL.KEY"},
        {"C:\\a.exe.d\\t.exe", "C:\\A.KEY.D\\T.KEY"},
        {"C:\\tools\\tool", "C:\\TOOLS\\TOOL"},
    };
    // The cases show that the whole path is upper-cased and every ".EXE" becomes ".KEY", including
    // one inside a folder name. A path without ".exe" is only upper-cased and gets no extension.
    for (const auto& c : cases)
        EXPECT_STREQ(c.key, GetKeyFilePath(c.program)) << c.program;
}

TEST_F(UserCheck, EveryRoleFromTheKeyFileInLowerCase)
{
    for (const ExampleCode& c : kExampleCodes) {
        WriteFile(m_keyFile, Lower(c.pszCode) + "\r\nsecond line\r\n");
        ScriptedPrompt prompt;
        EXPECT_EQ(c.nRole, Check(prompt)) << c.pszCode;
        // Zero prompts proves that a matching key file ends the check; the lowercase codes show
        // that matching ignores case.
        EXPECT_EQ(0, prompt.nAsked);
    }
}

TEST_F(UserCheck, EveryRoleFromTheStoredSetting)
{
    for (const ExampleCode& c : kExampleCodes) {
        SetKeySetting(Lower(c.pszCode).c_str());
        ScriptedPrompt prompt;
        EXPECT_EQ(c.nRole, Check(prompt)) << c.pszCode;
        EXPECT_EQ(0, prompt.nAsked);
    }
}

TEST_F(UserCheck, KeyFileComesBeforeTheSetting)
{
    WriteFile(m_keyFile, "voska");
    SetKeySetting("WOBBLENK");
    ScriptedPrompt prompt;
    // Both sources hold valid codes, and the key file's Admin code wins over the setting's
    // Supplier code.
    EXPECT_EQ(RoleAdmin, Check(prompt));
}

TEST_F(UserCheck, OnlyTheFirstLineOfTheKeyFileCounts)
{
    // A bare "\n" ends the first line; the valid code on the second line is ignored, and the check
    // goes on to the setting.
    WriteFile(m_keyFile, "not a code\nGLINTO\n");
    SetKeySetting("tangrelf");
    ScriptedPrompt prompt;
    EXPECT_EQ(RoleFirmLoader, Check(prompt));
}

TEST_F(UserCheck, EmptyOrWrongSourcesGoOnToThePrompt)
{
    const struct {
        const char* keyFile; // null: no key file
        const char* setting; // null: no setting
    } cases[] = {
        {nullptr, nullptr},
        {"", ""},
        {"\r\n", nullptr},
        {" glinto", "glinto "}, // a blank is part of the code
        {"HOLMVA", "DUSKWINN"},
    };
    for (const auto& c : cases) {
        DeleteFileA(m_keyFile.c_str());
        // Writing null removes the setting left by the previous case.
        m_app->WriteProfileString("General", "Key", nullptr);
        if (c.keyFile)
            WriteFile(m_keyFile, c.keyFile);
        if (c.setting)
            SetKeySetting(c.setting);
        ScriptedPrompt prompt;
        // A wrong answer and an empty answer each bring the prompt back, and only the third answer
        // matches, so every case takes exactly three prompts.
        prompt.answers = {{IDOK, "wrong"}, {IDOK, ""}, {IDOK, "Relandix"}};
        EXPECT_EQ(RoleService, Check(prompt)) << (c.keyFile ? c.keyFile : "(none)");
        EXPECT_EQ(3, prompt.nAsked) << "the prompt comes again after each wrong code";
    }
}

TEST_F(UserCheck, KeyFileLineIsReadUpToOneCharacterMoreThanTheLongestCode)
{
    // The expected lines show that the key file is read up to the first CR or LF and cut after
    // longest + 1 characters. A line of longest + 1000 characters therefore reads as longest + 1,
    // which no code can match, while a code of exactly the longest length still fits.
    const size_t longest = kAccessCodeMaxLength;
    const std::string code(longest, 'K');
    const struct {
        std::string file;
        std::string line;
    } cases[] = {
        {"", ""},
        {"\r\n", ""},
        {"abc\r\nxyz\r\n", "abc"},
        {"abc\nxyz", "abc"},
        {"abc", "abc"},
        {code + "\r\nnext", code},
        {code + "K\r\nnext", code + "K"},
        {code + std::string(1000, 'K') + "\r\n", code + "K"},
    };
    for (const auto& c : cases) {
        WriteFile(m_keyFile, c.file);
        EXPECT_EQ(c.line, std::string(ReadKeyFileLine(m_keyFile.c_str()))) << c.file.substr(0, 20);
    }
}

// A text longer than any code is refused before its key is derived: a key
// file whose first line is 10 MiB and a stored "Key" of 16 MiB go on to the
// prompt as any wrong code does (deriving them would hold the start for
// minutes: the test's time limit catches that).
TEST_F(UserCheck, LongTextsAreNoCodesAndGoOnToThePrompt)
{
    const std::string longest(kAccessCodeMaxLength, 'L');
    // Adds an Admin code of exactly the longest length and loads the table again so the check can
    // see it.
    ASSERT_EQ(ERROR_SUCCESS, WriteAccessCode(RoleAdmin, longest.c_str(), Machine()));
    ASSERT_TRUE(m_codes.Load(Machine()));
    {
        WriteFile(m_keyFile, longest + "\r\n");
        ScriptedPrompt prompt;
        EXPECT_EQ(RoleAdmin, Check(prompt)) << "a code of the longest length still opens its role";
        EXPECT_EQ(0, prompt.nAsked);
    }
    const size_t MiB = 1 << 20;
    // The first line starts with a valid code but runs on for 10 MiB, so it is read as a non-code.
    // The valid code on the next line is never looked at.
    WriteFile(m_keyFile, "GLINTO" + std::string(10 * MiB, 'X') + "\r\nGLINTO\r\n");
    SetKeySetting((longest + std::string(16 * MiB, 'L')).c_str());
    ScriptedPrompt prompt;
    // The first answer is a valid code followed by 1 MiB of extra characters, so it is refused;
    // "duskwin" then matches the Checker role.
    prompt.answers = {{IDOK, "VOSKA" + std::string(MiB, 'V')}, {IDOK, "duskwin"}};
    EXPECT_EQ(RoleChecker, Check(prompt));
    EXPECT_EQ(2, prompt.nAsked) << "a long password is no code either";
}

TEST_F(UserCheck, GivingUpAtThePromptEndsWithNoRole)
{
    // Every result other than IDOK ends the check with no role, including -1, and the code paired
    // with that result is never used.
    for (int result : {IDCANCEL, IDABORT, -1}) {
        ScriptedPrompt prompt;
        prompt.answers = {{IDOK, "wrong"}, {result, "GLINTO"}};
        EXPECT_EQ(RoleNone, Check(prompt)) << result;
        EXPECT_EQ(2, prompt.nAsked);
    }
}

TEST_F(UserCheck, FactoryRoleStartsTheTraceLog)
{
    WriteFile(m_keyFile, "holmvar");
    ScriptedPrompt prompt;
    ASSERT_EQ(RoleFactory, Check(prompt));
    EXPECT_TRUE(m_trace.IsEnabled());
    EXPECT_STREQ(TracePath().c_str(), m_trace.GetPath());
    const std::string log = ReadFile(TracePath());
    const std::string line = "----ParvaneTool start----\r\n";
    ASSERT_GE(log.size(), line.size());
    EXPECT_EQ(line, log.substr(log.size() - line.size()));
    // The first CRLF in the log is its last two bytes, so the log holds a single line.
    EXPECT_EQ(log.find("\r\n"), log.size() - 2) << "exactly one line";
}

TEST_F(UserCheck, OtherRolesNeverCreateTheTraceLog)
{
    // Each role except Factory is checked through the setting, and none of them may enable the
    // trace or create its file.
    for (const ExampleCode& c : kExampleCodes) {
        if (c.nRole == RoleFactory)
            continue;
        SetKeySetting(c.pszCode);
        ScriptedPrompt prompt;
        ASSERT_EQ(c.nRole, Check(prompt));
        EXPECT_FALSE(m_trace.IsEnabled()) << c.pszCode;
        EXPECT_FALSE(FileExists(TracePath())) << c.pszCode;
    }
}

// ---- Through the real password dialog

TEST_F(UserCheck, EveryRoleFromThePasswordDialog)
{
    for (const ExampleCode& c : kExampleCodes) {
        CString typed;
        // Starts at -1 so that a check which never ran cannot pass as any role.
        int role = -1;
        RunModalScript(
            [&] {
                role = CheckUserRole(m_program.c_str(), "General", m_codes,
                                     [](CString& text) { return RunPasswordDialog(text); }, &m_trace);
                return (INT_PTR)role;
            },
            [&](UiDriver& ui) {
                HWND h = ui.WaitForDialog("Password");
                ui.Type(h, IDC_PASSWORD_EDIT, Lower(c.pszCode));
                ui.Click(h, IDOK);
            });
        EXPECT_EQ(c.nRole, role) << c.pszCode;
    }
}

TEST_F(UserCheck, WrongPasswordShowsTheDialogAgainAndCancelEnds)
{
    int shown = 0;
    int role = -1;
    RunModalScript(
        [&] {
            role = CheckUserRole(m_program.c_str(), "General", m_codes,
                                 [&](CString& text) {
                                     ++shown;
                                     return RunPasswordDialog(text);
                                 },
                                 &m_trace);
            return (INT_PTR)role;
        },
        [&](UiDriver& ui) {
            HWND h = ui.WaitForDialog("Password");
            // One extra character makes the code wrong.
            ui.Type(h, IDC_PASSWORD_EDIT, "glinto!");
            ui.Click(h, IDOK);
            // Waits for the first dialog to close, so the next search cannot find that same window
            // again.
            ui.WaitUntilClosed(h);
            HWND again = ui.WaitForDialog("Password");
            // The second dialog starts with an empty edit, so the wrong code is not carried over.
            EXPECT_EQ("", ui.Text(again, IDC_PASSWORD_EDIT));
            ui.Click(again, IDCANCEL);
        });
    EXPECT_EQ(RoleNone, role);
    EXPECT_EQ(2, shown);
    // No role means no trace file.
    EXPECT_FALSE(FileExists(TracePath()));
}
