// Start-up and shut-down of TulmoToolII as a user meets them: the role from
// the key file, the stored setting or the password dialog, the probe with
// the role's device names, the logs of the checker and factory roles, and
// the release of the scanner at the end.
#include "ToolProcess.h"
#include "SenseCodes.h"
#include "DevicePages.h"
#include "UserRole.h"
#include <algorithm>
#include <cstring>
#include <ostream>

namespace {

const BYTE kReserveUnit = 0x16;
const BYTE kReleaseUnit = 0x17;
const BYTE kRead10 = 0x28;
const BYTE kKeyBufferPage = 0x84;

const char kUnloadFailed[] = "TulmoII Tool Unload process : unknown error occured!";

bool Contains(const std::vector<std::string>& lines, const std::string& text)
{
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// The lines of `expected` appear in `lines` in this order (others between).
::testing::AssertionResult InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected)
{
    size_t at = 0;
    for (const std::string& want : expected) {
        while (at < lines.size() && lines[at] != want)
            ++at;
        if (at == lines.size())
            return ::testing::AssertionFailure() << "missing, or out of order: \"" << want << "\"";
        ++at;
    }
    return ::testing::AssertionSuccess();
}

enum CodeSource { FromKeyFile, FromSetting, FromPassword };

struct RoleCase {
    int nRole;
    CodeSource source;
};

void PrintTo(const RoleCase& c, std::ostream* os)
{
    *os << GetUserRoleName(c.nRole) << "/" << (int)c.source;
}

std::string CaseName(const ::testing::TestParamInfo<RoleCase>& info)
{
    static const char* const sources[] = {"KeyFile", "Setting", "Password"};
    return std::string(GetUserRoleName(info.param.nRole)) + "From" + sources[info.param.source];
}

} // namespace

class MainDialogRoleTest : public ToolProcessTest, public ::testing::WithParamInterface<RoleCase> {};

// Each role whose top dialog is the main dialog gets there from each source
// of the code; the debug log (switched on here) shows no other top dialog ran.
TEST_P(MainDialogRoleTest, ReachesTheMainDialog)
{
    const RoleCase c = GetParam();
    SetProfileLong("General", "WRITELOG", 1);
    std::string code = CodeOf(c.nRole);
    if (c.source == FromKeyFile) {
        // Lower case and a line end: the file's first line, upper-cased.
        std::string lower = code;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        WriteKeyFile(lower + "\r\nsecond line\r\n");
    } else if (c.source == FromSetting) {
        SetProfileString("General", "Key", code.c_str());
    }
    Start();
    if (c.source == FromPassword)
        AnswerPassword(WaitForDialog("Password"), code.c_str());
    CloseMainDialog();
    EXPECT_EQ(0u, WaitForExit());

    const auto lines = LogLines("K480IITool.log");
    EXPECT_FALSE(Contains(lines, "CCheckerDlg is not part of this build"));
    EXPECT_FALSE(Contains(lines, "CFactoryVSToolDlg is not part of this build"));
    EXPECT_FALSE(Contains(lines, "CSupplierDlg is not part of this build"));
    const auto log = Escapes();
    EXPECT_TRUE(HasOpcode(log, kReserveUnit));
    EXPECT_TRUE(HasOpcode(log, kReleaseUnit));
    // Only the factory role opens the trace.
    EXPECT_FALSE(FileExists(InFolder("ParvaneTool.log")));
}

INSTANTIATE_TEST_SUITE_P(Roles, MainDialogRoleTest,
                         ::testing::Values(RoleCase{RoleService, FromKeyFile}, RoleCase{RoleService, FromSetting},
                                           RoleCase{RoleService, FromPassword}, RoleCase{RoleAdmin, FromKeyFile},
                                           RoleCase{RoleAdmin, FromSetting}, RoleCase{RoleAdmin, FromPassword},
                                           RoleCase{RoleFirmLoader, FromKeyFile},
                                           RoleCase{RoleFirmLoader, FromSetting},
                                           RoleCase{RoleFirmLoader, FromPassword}),
                         CaseName);

using StartupTest = ToolProcessTest;

// The box of the start-up check carries no caption of its own: it shows the
// application's name, as the main dialog does, not the program's file name.
TEST_F(StartupTest, UnregisteredSerialBoxIsCaptionedWithTheApplicationName)
{
    BYTE page[CounterPage::Size] = {};
    ASSERT_EQ((DWORD)CounterPage::Size, emu.GetPage(CounterPage::DataType, CounterPage::Qualifier, page, sizeof page));
    CounterPage::SetSerialNumber(page, "", 0);
    ASSERT_TRUE(emu.SetPage(CounterPage::DataType, CounterPage::Qualifier, page, sizeof page));
    WriteKeyFile(CodeOf(RoleService));
    Start();

    HWND hBox = WaitForBoxSaying("Serial Number is not registered.");
    ASSERT_NE(nullptr, hBox) << "no box about the serial number";
    char caption[256] = "";
    GetWindowTextA(hBox, caption, sizeof caption);
    EXPECT_STREQ("K480IITool", caption);
    ClickButton(hBox, IDOK);
    // The main dialog has the same caption: close it only once the box went.
    for (int i = 0; i < 400 && IsWindow(hBox); ++i)
        Sleep(50);
    ASSERT_FALSE(IsWindow(hBox)) << "the box did not close";
    CloseMainDialog();
    EXPECT_EQ(0u, WaitForExit());
}

// A wrong code asks again; Cancel then ends the tool before any log or
// device access.
TEST_F(StartupTest, CancelledPasswordEndsWithNothingSent)
{
    SetProfileLong("General", "WRITELOG", 1);
    WriteKeyFile(" GLINTO");  // a blank in front does not match
    SetProfileString("General", "Key", "");
    Start();
    HWND hFirst = WaitForDialog("Password");
    AnswerPassword(hFirst, "NOT A CODE");
    // The first box closes and a new one asks again.
    for (DWORD start = GetTickCount(); IsWindow(hFirst) && GetTickCount() - start < 30000;)
        Sleep(50);
    HWND hAgain = WaitForDialog("Password");
    ASSERT_NE(nullptr, hAgain) << "a wrong code must ask again";
    CancelDialog(hAgain);
    EXPECT_EQ(0u, WaitForExit());
    EXPECT_EQ(0u, emu.GetLogCount());
    EXPECT_FALSE(FileExists(InFolder("K480IITool.log")));
}

// The administrator also reaches the older models; the service role finds
// nothing under their names, gets the probe box and ends with nothing
// reserved when it is closed.
TEST_F(StartupTest, OlderModelOnlyForTheAdministrator)
{
    const std::vector<std::pair<std::string, std::string>> olderModel = {{"TX_EMU_LOCAL_NAME", "TARVO TX-K480 USB"}};

    SetProfileString("General", "Key", CodeOf(RoleService));
    Start(olderModel);
    HWND hConfig = WaitForDialog("Config");
    ASSERT_NE(nullptr, hConfig) << "the service role must not accept an older model";
    EXPECT_NE(nullptr, GetDlgItem(hConfig, 1000));
    CancelDialog(hConfig);
    EXPECT_EQ(0u, WaitForExit());
    EXPECT_FALSE(HasOpcode(Escapes(), kReserveUnit));
    EXPECT_FALSE(HasOpcode(Escapes(), kReleaseUnit));
    m_tool.Close();

    emu.ClearLog();
    SetProfileString("General", "Key", CodeOf(RoleAdmin));
    Start(olderModel);
    CloseMainDialog();
    EXPECT_EQ(0u, WaitForExit());
    EXPECT_TRUE(HasOpcode(Escapes(), kReserveUnit));
}

// "&Rescan" tries again: a scanner that arrives while the box is shown is
// found and the tool goes on to its top dialog.
TEST_F(StartupTest, RescanFindsAScannerThatArrived)
{
    SetProfileString("General", "Key", CodeOf(RoleService));
    emu.SetPresent(FALSE);
    Start();
    HWND hConfig = WaitForDialog("Config");
    ASSERT_NE(nullptr, hConfig);
    EXPECT_FALSE(HasOpcode(Escapes(), kReserveUnit));
    emu.SetPresent(TRUE);
    ClickButton(hConfig, 1000);
    CloseMainDialog();
    EXPECT_EQ(0u, WaitForExit());
    EXPECT_TRUE(HasOpcode(Escapes(), kReserveUnit));
}

// The factory role writes the trace, its lines in the order of the run,
// around its own dialog: the first show's checksum check (no reference
// values, so section 1 differs), the serial number box left with Esc, then
// "9: Close".
TEST_F(StartupTest, FactoryRoleWritesTheTraceAroundItsDialog)
{
    SetProfileLong("General", "WRITELOG", 1);
    WriteKeyFile(CodeOf(RoleFactory));
    Start();
    HWND hBox = WaitForBoxSaying("Zentap Section1 CheckSum MissMatch");
    ASSERT_NE(nullptr, hBox) << "no checksum box on the first show";
    ClickButton(hBox, IDOK);
    HWND hSerial = WaitForDialog("Dialog");
    ASSERT_NE(nullptr, hSerial) << "no serial number box";
    CancelDialog(hSerial);
    HWND hFactory = WaitForToolWindow([](HWND h) { return GetDlgItem(h, 1321) && IsWindowEnabled(h); });
    ASSERT_NE(nullptr, hFactory) << "no factory dialog";
    ClickButton(hFactory, IDCANCEL);
    EXPECT_EQ(0u, WaitForExit());
    const auto lines = LogLines("ParvaneTool.log");
    ASSERT_FALSE(lines.empty()) << "no trace log";
    EXPECT_EQ("----ParvaneTool start----", lines.front());
    EXPECT_TRUE(InOrder(lines, {"----ParvaneTool start----", "m_Scanner.StartScanner start", "cfg.Probe start",
                                "CConfig::Probe start", "cfg.Probe end", "Open dialog...", "Dialog is closed.",
                                "AfxGetScanner()->CmdClearKeyBuffer calling ...",
                                "AfxGetScanner()->CmdReleaseUnit calling ...", "TulmoII sequence.",
                                "ParvaneTool end."}));
    EXPECT_TRUE(InOrder(LogLines("K480IITool.log"),
                        {"CFactoryVSToolDlg::OnBnClickedCheckZentapChecksum start",
                         "CFactoryVSToolDlg::OnBnClickedMorter2 start", "CFactoryVSToolDlg::OnBnClickedCancel",
                         "CFactoryVSToolDlg::OnDestroy", "CFactoryVSToolDlg::OnDestroy successfully end",
                         "CFactoryVSToolDlg DoModal() successfully end"}));
    EXPECT_FALSE(Contains(LogLines("K480IITool.log"), "CFactoryVSToolDlg is not part of this build"));
}

// The checker role always writes the debug log, without changing the
// stored switch; its start dialog runs the wizard over the chosen checks,
// the key buffer is cleared afterwards and the tool ends.
TEST_F(StartupTest, CheckerRunsItsStartDialogAndWizardAndKeepsTheSwitch)
{
    SetProfileLong("General", "WRITELOG", 0);
    WriteKeyFile(CodeOf(RoleChecker));
    Start();
    // Its caption is Japanese, which only a Japanese code page shows as
    // such: found by its check boxes.
    HWND hDlg = WaitForToolWindow([](HWND h) { return GetDlgItem(h, 1340) && GetDlgItem(h, 1179); });
    ASSERT_NE(nullptr, hDlg) << "no checker dialog";
    for (int id : {1179, 1338, 1339, 1340}) {
        HWND hBox = GetDlgItem(hDlg, id);
        EXPECT_EQ(BST_CHECKED, SendMessageA(hBox, BM_GETCHECK, 0, 0)) << id;
        SendMessageA(hBox, BM_SETCHECK, BST_UNCHECKED, 0);
    }
    ClickButton(hDlg, IDOK);
    HWND hSheet = WaitForToolWindow([](HWND h) {
        char caption[256] = "";
        GetWindowTextA(h, caption, sizeof caption);
        return strstr(caption, " checker") != nullptr;
    });
    ASSERT_NE(nullptr, hSheet) << "no checker wizard";
    // The final page alone: every check passed, Finish closes.
    PostMessageA(hSheet, WM_COMMAND, MAKEWPARAM(0x3025, BN_CLICKED), (LPARAM)GetDlgItem(hSheet, 0x3025));
    EXPECT_EQ(0u, WaitForExit());
    const auto lines = LogLines("K480IITool.log");
    EXPECT_FALSE(lines.empty()) << "no debug log";
    EXPECT_FALSE(Contains(lines, "CCheckerDlg is not part of this build"));
    EXPECT_EQ(0, GetProfileLong("General", "WRITELOG"));
    EXPECT_FALSE(FileExists(InFolder("ParvaneTool.log")));
    // The wizard's own clearing, then the shut-down's, before RELEASE UNIT.
    const auto log = Escapes();
    size_t keyReads = 0;
    bool released = false;
    for (const EmuLogEntry& e : log) {
        if (e.cdb[0] == 0x17)
            released = true;
        if (!released && e.cdb[0] == 0x28 && e.cdb[2] == 0x84)
            ++keyReads;
    }
    EXPECT_TRUE(released);
    EXPECT_GE(keyReads, 2u);
}

// The supplier's top dialog runs until "&Close"; its polling worker ends
// first, and the run is logged as a success.
TEST_F(StartupTest, SupplierRoleRunsItsDialogUntilClosed)
{
    SetProfileLong("General", "WRITELOG", 1);
    WriteKeyFile(CodeOf(RoleSupplier));
    Start();
    HWND hDlg = WaitForDialog("Supplier");
    ASSERT_NE(nullptr, hDlg) << "no supplier dialog";
    EXPECT_NE(nullptr, GetDlgItem(hDlg, 1379));
    EXPECT_NE(nullptr, GetDlgItem(hDlg, 1165));
    // The polling has reached the device before the dialog is closed.
    bool polled = false;
    for (DWORD start = GetTickCount(); !polled && GetTickCount() - start < 20000; Sleep(50)) {
        for (const EmuLogEntry& e : Escapes())
            polled = polled || (e.cdb[0] == 0xFF && e.cdb[2] == 0x52);
    }
    EXPECT_TRUE(polled) << "no sensor status read";
    CancelDialog(hDlg);
    EXPECT_EQ(0u, WaitForExit());
    const auto lines = LogLines("K480IITool.log");
    EXPECT_FALSE(Contains(lines, "CSupplierDlg is not part of this build"));
    EXPECT_TRUE(InOrder(lines, {"m_bPauseGetKeyStatus == TRUE", "CSupplierDlg DoModal() successfully end"}));
    EXPECT_TRUE(HasOpcode(Escapes(), kReleaseUnit));
}

// Shut-down: the key buffer is read empty, then RELEASE UNIT, then the
// transport lets go of the device.
TEST_F(StartupTest, ShutDownClearsKeysReleasesAndUnloads)
{
    SetProfileLong("General", "WRITELOG", 1);
    // The supplier's dialog, closed at once.
    WriteKeyFile(CodeOf(RoleSupplier));
    emu.QueueKeyEvent(0x01);
    emu.QueueKeyEvent(0x02);
    Start();
    CancelDialog(WaitForDialog("Supplier"));
    EXPECT_EQ(0u, WaitForExit());

    std::vector<BYTE> order;  // R reserve, K key read, U release unit, D device released
    for (DWORD i = 0, n = emu.GetLogCount(); i < n; ++i) {
        EmuLogEntry e;
        if (!emu.GetLogEntry(i, &e))
            continue;
        if (e.kind == EMU_LOG_RELEASE)
            order.push_back('D');
        else if (e.kind == EMU_LOG_ESCAPE && e.escapeCode == 1 && e.cdbLength) {
            if (e.cdb[0] == kReserveUnit)
                order.push_back('R');
            else if (e.cdb[0] == kReleaseUnit)
                order.push_back('U');
            else if (e.cdb[0] == kRead10 && e.cdb[2] == kKeyBufferPage)
                order.push_back('K');
        }
    }
    const std::string seen(order.begin(), order.end());
    const size_t reserve = seen.find('R'), release = seen.find('U');
    ASSERT_NE(std::string::npos, reserve) << seen;
    ASSERT_NE(std::string::npos, release) << seen;
    // Two presses and the empty read after them.
    EXPECT_GE(std::count(seen.begin() + reserve, seen.begin() + release, 'K'), 3) << seen;
    EXPECT_NE(std::string::npos, seen.find('D', release)) << seen;
    EXPECT_FALSE(Contains(LogLines("K480IITool.log"), kUnloadFailed));
}

// A failing RELEASE UNIT outside boot mode ends the shut-down block: the
// failure is logged and the transport keeps the device.
TEST_F(StartupTest, FailedReleaseSkipsSaveAndUnload)
{
    SetProfileLong("General", "WRITELOG", 1);
    // The supplier's dialog, closed at once.
    WriteKeyFile(CodeOf(RoleSupplier));
    emu.InjectSense(kReleaseUnit, SENSE_NOT_READY, 1);
    Start();
    CancelDialog(WaitForDialog("Supplier"));
    EXPECT_EQ(0u, WaitForExit());

    bool releaseSeen = false, unloadedAfter = false;
    for (DWORD i = 0, n = emu.GetLogCount(); i < n; ++i) {
        EmuLogEntry e;
        if (!emu.GetLogEntry(i, &e))
            continue;
        if (e.kind == EMU_LOG_ESCAPE && e.escapeCode == 1 && e.cdbLength && e.cdb[0] == kReleaseUnit)
            releaseSeen = true;
        else if (releaseSeen && e.kind == EMU_LOG_RELEASE)
            unloadedAfter = true;
    }
    EXPECT_TRUE(releaseSeen);
    EXPECT_FALSE(unloadedAfter);
    EXPECT_TRUE(Contains(LogLines("K480IITool.log"), kUnloadFailed)) << ReadFile(InFolder("K480IITool.log"));
}
