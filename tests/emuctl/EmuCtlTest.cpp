// emuctl.exe from a second process: the README's examples run as written,
// each scenario set there is seen here (the shared device state), each
// change is told in one line, the device list scripted in either process is
// the one the other lists, usage errors change nothing and show the
// command's own usage line, unplugging and plugging back is a power cycle,
// and a fault aimed at one page of READ(10) fails that page's read and not
// the counter-page read before it.
#include "EmuAspiControl.h"
#include "EmuCtlProcess.h"
#include "ScannerFixture.h"
#include "StillImageStandIn.h"
#include "UsbIds.h"

#include <sti.h>

#include <algorithm>
#include <fstream>
#include <memory>

namespace {

// The README's emuctl examples: its indented lines "wine emuctl.exe ...".
std::vector<std::string> ReadmeExamples()
{
    std::ifstream in(TX_README);
    std::vector<std::string> lines;
    const std::string prefix = "    wine emuctl.exe ";
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line.substr(prefix.size()));
    }
    return lines;
}

// One device of this process's still-image listing: its names, and whether
// it opens.
struct Listed {
    std::wstring internalName;
    std::wstring localName;
    bool opens;
    bool operator==(const Listed& o) const
    {
        return internalName == o.internalName && localName == o.localName && opens == o.opens;
    }
};

void PrintTo(const Listed& d, std::ostream* os)
{
    *os << std::string(d.internalName.begin(), d.internalName.end()) << " \""
        << std::string(d.localName.begin(), d.localName.end()) << "\"" << (d.opens ? "" : " (refused)");
}

// The device list as this process's still-image stand-in answers it.
std::vector<Listed> ListHere()
{
    std::vector<Listed> out;
    IStillImageW* sti = CreateStandInStillImage();
    if (!sti)
        return out;
    DWORD count = 0;
    LPVOID list = nullptr;
    EXPECT_TRUE(SUCCEEDED(sti->GetDeviceList(0, 0, &count, &list)));
    for (DWORD i = 0; i < count && list; ++i) {
        const STI_DEVICE_INFORMATIONW& info = static_cast<STI_DEVICE_INFORMATIONW*>(list)[i];
        std::wstring name = info.szDeviceInternalName;
        IStiDevice* device = nullptr;
        const bool opens = SUCCEEDED(sti->CreateDevice(&name[0], STI_DEVICE_CREATE_BOTH, &device, nullptr));
        if (device)
            device->Release();
        out.push_back({info.szDeviceInternalName, info.pszLocalName ? info.pszLocalName : L"", opens});
    }
    if (list)
        LocalFree(list);
    sti->Release();
    return out;
}

const wchar_t kScannerName[] = L"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0000";
const wchar_t kOtherName[] = L"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0001";

bool Shows(const std::string& text, const std::string& line)
{
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

class EmuCtlTest : public ScannerTest {
protected:
    std::string Show()
    {
        EmuCtlRun run = RunEmuCtl("show");
        EXPECT_EQ(0u, run.exitCode) << run.out;
        return run.out;
    }
    void Run(const std::string& args)
    {
        EmuCtlRun run = RunEmuCtl(args);
        ASSERT_EQ(0u, run.exitCode) << args << "\n" << run.out;
    }
};

}  // namespace

TEST_F(EmuCtlTest, TheReadmeExamplesRunAsWritten)
{
    const std::vector<std::string> examples = ReadmeExamples();
    ASSERT_GE(examples.size(), 6u) << "no emuctl examples in " << TX_README;
    std::string shown;
    for (const std::string& args : examples) {
        SCOPED_TRACE(args);
        EmuCtlRun run = RunEmuCtl(args);
        ASSERT_EQ(0u, run.exitCode) << run.out;
        if (args == "show")
            shown = run.out;
    }
    // What they set: sheets in the feeder, a fault on the settings page,
    // the scanner back on the bus as the older model.
    DWORD sheets = 0;
    BOOL inPath = FALSE;
    emu.GetPaperPath(&sheets, &inPath);
    EXPECT_EQ(3u, sheets);
    EXPECT_TRUE(Shows(shown, "present: yes")) << shown;
    EXPECT_TRUE(Shows(shown, "model: TX-K480")) << shown;
    EXPECT_TRUE(Shows(shown, "feeder: 3")) << shown;
    EXPECT_TRUE(Shows(shown, "sheets: pattern/14031")) << shown;
    EXPECT_TRUE(Shows(shown, "fault: read:8C:01 02/04/00 count 1 after 0")) << shown;
    EXPECT_TRUE(Shows(shown, "usb-ids: 1A2B 3C4A")) << shown;
    EXPECT_TRUE(Shows(shown, "local-name: TARVO TX-K480 USB")) << shown;
    EXPECT_TRUE(Shows(shown, "devices: (the scanner)")) << shown;
    EXPECT_TRUE(Shows(shown, "lock-fails: off")) << shown;
}

TEST_F(EmuCtlTest, EachScenarioSetThereIsSeenHere)
{
    Run("unplug");
    EXPECT_TRUE(Shows(Show(), "present: no"));
    Run("plug");
    Run("usb-ids 1a2c 3C4B");
    Run("local-name \"TARVO K-480 USB\"");
    Run("identity TARVO TX-K480 2.10");
    Run("hold on");
    Run("restart-time 2500");
    // The sheets fill the feeder; more sheets behind them are documents.
    Run("sheets chart regist-chart/9000");
    Run("feeder 7");
    Run("fault vendor:55 02/04/01 count 3 after 2");
    Run("key-held on");
    const std::string shown = Show();
    for (const char* line :
         {"present: yes", "usb-ids: 1A2C 3C4B", "local-name: TARVO K-480 USB", "identity: TARVO TX-K480 2.10",
          "hold: on", "restart-time: 2500", "feeder: 7", "sheets: chart/14031 regist-chart/9000",
          "fault: vendor:55 02/04/01 count 3 after 2", "key-held: yes"})
        EXPECT_TRUE(Shows(shown, line)) << line << "\n" << shown;
    DWORD sheets = 0;
    BOOL inPath = FALSE;
    emu.GetPaperPath(&sheets, &inPath);
    EXPECT_EQ(7u, sheets);

    // The A/D readings: each read answers the next one.
    Run("ad 0102030405060708090A0B0C0D0E0F10 F0000000000000000000000000000000");
    EXPECT_TRUE(Shows(Show(), "ad-sequence: 2 readings, next 0"));

    // The log: the last entries, one a line.
    CByteArray page;
    scanner->CmdReadServiceData1(page);
    EmuCtlRun log = RunEmuCtl("log 1");
    ASSERT_EQ(0u, log.exitCode);
    EXPECT_NE(std::string::npos, log.out.find(" escape cdb 28 00 8C 00 00 01 ")) << log.out;
    EXPECT_EQ(1, std::count(log.out.begin(), log.out.end(), '\n')) << log.out;

    Run("reset");
    EXPECT_TRUE(Shows(Show(), "feeder: 10"));
    EXPECT_TRUE(Shows(Show(), "usb-ids: 1A2B 3C4D"));
}

TEST_F(EmuCtlTest, EachChangeIsToldInOneLine)
{
    const struct {
        const char* args;
        const char* told;
    } cases[] = {
        {"unplug", "unplugged"},
        {"plug", "plugged in"},
        {"fault read:8C:01 02/04/00", "fault planned: read:8C:01 02/04/00"},
        {"fault vendor:55 2/4/1 count 3 after 2", "fault planned: vendor:55 02/04/01 count 3 after 2"},
        {"model TX-K480", "model TX-K480: USB ids 1A2B 3C4A, listed as \"TARVO TX-K480 USB\""},
        {"feeder 1", "feeder: 1 sheet"},
        {"sheets regist-chart document", "first sheets in the feeder: regist-chart document"},
        {"lock-fails on", "lock-fails on"},
        {"clear-faults", "every planned fault and leaving dropped"},
        {"reset", "reset: a scanner fresh from the factory, plugged in"},
    };
    for (const auto& c : cases) {
        EmuCtlRun run = RunEmuCtl(c.args);
        EXPECT_EQ(0u, run.exitCode) << c.args;
        EXPECT_EQ(std::string(c.told) + "\n", run.out) << c.args;
    }
    // Every other change as well.
    for (const char* args :
         {"clear-log", "usb-ids 1a2c 3c4b", "local-name -", "identity TARVO TX-K480 2.10", "devices none",
          "add-device A B create-fails", "devices scanner", "interface-type-fails off", "aspi-bus 0104 2:5 0 async",
          "silent off", "feed 2 card", "ad 0102030405060708090A0B0C0D0E0F10", "sequence sensorStatus 00200000 00000000",
          "hold off", "restart-time 1500", "key 01", "key-held off"}) {
        EmuCtlRun run = RunEmuCtl(args);
        EXPECT_EQ(0u, run.exitCode) << args << "\n" << run.out;
        EXPECT_EQ(1, std::count(run.out.begin(), run.out.end(), '\n')) << args << "\n" << run.out;
    }
}

TEST_F(EmuCtlTest, AUsageErrorShowsTheCommandsOwnUsageLine)
{
    const char kGeneral[] = "usage: emuctl <command> [arguments] (emuctl help lists every command)";
    const struct {
        const char* args;
        const char* usage;
    } cases[] = {
        {"fault 28 2/4", "usage: emuctl fault <target> <key>/<asc>/<ascq> [count <n>] [after <n>]"},
        {"feeder many", "usage: emuctl feeder <sheets>"},
        {"plug now", "usage: emuctl unplug | plug"},
        {"model TX-K999", "usage: emuctl model <TX-K480II|TX-K480|K-480>"},
        {"add-device A B create-ok", "usage: emuctl add-device <internal-name> <local-name> [create-fails]"},
        {"unknown", kGeneral},
        {"", kGeneral},
    };
    const std::string help = RunEmuCtl("help").out;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EmuCtlRun run = RunEmuCtl(c.args);
        EXPECT_EQ(2u, run.exitCode);
        // What was wrong, then the one usage line.
        const size_t newline = run.out.find('\n');
        ASSERT_NE(std::string::npos, newline) << run.out;
        EXPECT_EQ(0u, run.out.find("emuctl: ")) << run.out;
        EXPECT_EQ(std::string(c.usage) + "\n", run.out.substr(newline + 1));
        // The help lists the same line.
        const std::string synopsis = std::string(c.usage).substr(std::string("usage: emuctl ").size());
        if (std::string(c.usage) != kGeneral) {
            EXPECT_NE(std::string::npos, help.find("\n  " + synopsis)) << help;
        }
    }
}

// A real scanner switched off and on starts the main firmware its flash
// holds, whatever it ran before; unplugged, it does not come back by itself.
TEST_F(EmuCtlTest, UnplugAndPlugIsAPowerCycleIntoTheMainFirmware)
{
    // In the boot program, as after a firmware load without Auto Reset.
    emu.SetRestartTime(0);
    scanner->CmdRestartInBootMode();
    EXPECT_TRUE(Shows(Show(), "identity: TARVO TX-K480II 1.0B"));
    Run("unplug");
    Run("plug");
    EXPECT_TRUE(Shows(Show(), "identity: TARVO TX-K480II 1.00"));

    // Unplugged in the middle of a restart: the restart is over with it.
    emu.HoldAway(TRUE);
    scanner->CmdRestartInBootMode();
    EXPECT_TRUE(Shows(Show(), "restarting: yes"));
    Run("unplug");
    emu.HoldAway(FALSE);
    std::string shown = Show();
    EXPECT_TRUE(Shows(shown, "present: no")) << shown;
    EXPECT_TRUE(Shows(shown, "restarting: no")) << shown;
    Run("plug");
    shown = Show();
    EXPECT_TRUE(Shows(shown, "present: yes")) << shown;
    EXPECT_TRUE(Shows(shown, "identity: TARVO TX-K480II 1.00")) << shown;
    EXPECT_EQ(nullptr, CatchCmdError([&] { scanner->CmdTestUnitReady(); }));
}

TEST_F(EmuCtlTest, ShowNamesTheModel)
{
    EXPECT_TRUE(Shows(Show(), "model: TX-K480II"));
    for (const char* model : {"TX-K480", "K-480", "TX-K480II"}) {
        Run(std::string("model ") + model);
        EXPECT_TRUE(Shows(Show(), std::string("model: ") + model)) << model;
    }
    Run("usb-ids 1A2C 3C4E");
    EXPECT_TRUE(Shows(Show(), "model: K-480II"));
    Run("usb-ids 0001 0002");
    EXPECT_TRUE(Shows(Show(), "model: unknown"));
}

TEST_F(EmuCtlTest, TheDeviceListScriptedThereIsListedHereAndTheOtherWayRound)
{
    Run("devices none");
    EXPECT_TRUE(ListHere().empty());
    EXPECT_TRUE(Shows(Show(), "devices: 0 listed"));

    Run("add-device {6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0001 \"Other Scanner\"");
    Run("add-device {6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0000 \"TARVO TX-K480 USB\" create-fails");
    EXPECT_EQ((std::vector<Listed>{{kOtherName, L"Other Scanner", true}, {kScannerName, L"TARVO TX-K480 USB", false}}),
              ListHere());
    const std::string shown = Show();
    for (const char* line : {"devices: 2 listed", "device: {6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0001 \"Other Scanner\"",
                             "device: {6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0000 \"TARVO TX-K480 USB\" create-fails"})
        EXPECT_TRUE(Shows(shown, line)) << line << "\n" << shown;

    // Back to the one scanner there; scripted here, shown there.
    Run("devices scanner");
    const std::vector<Listed> scanner = ListHere();
    ASSERT_EQ(1u, scanner.size());
    EXPECT_EQ(kScannerName, scanner[0].internalName);
    EXPECT_TRUE(scanner[0].opens);
    EXPECT_TRUE(Shows(Show(), "devices: (the scanner)"));
    emu.ClearDevices();
    ASSERT_TRUE(emu.AddDevice(kOtherName, L"Here", 0));
    EXPECT_TRUE(Shows(Show(), "device: {6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0001 \"Here\""));
    // A reset there brings the scanner back here.
    Run("reset");
    ASSERT_EQ(1u, ListHere().size());
    EXPECT_EQ(kScannerName, ListHere()[0].internalName);
}

TEST_F(EmuCtlTest, DriverFaultsSetThereAreMetHereAndListingsHereAreCountedThere)
{
    struct Case {
        const char* verb;
        BOOL interfaceTypeFails;
        BOOL lockFails;
    };
    const Case cases[] = {{"interface-type-fails", TRUE, FALSE}, {"lock-fails", FALSE, TRUE}};
    ASSERT_TRUE(emu.GetBusFaults);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verb);
        emu.Reset();
        const std::string verb = c.verb;
        EXPECT_EQ("off\n", RunEmuCtl(verb).out);
        Run(verb + " on");
        BOOL interfaceTypeFails = FALSE, lockFails = FALSE;
        emu.GetBusFaults(&interfaceTypeFails, &lockFails);
        EXPECT_EQ(c.interfaceTypeFails, interfaceTypeFails);
        EXPECT_EQ(c.lockFails, lockFails);
        EXPECT_EQ("on\n", RunEmuCtl(verb).out);
        EXPECT_TRUE(Shows(Show(), verb + ": on"));
        Run(verb + " off");
        emu.GetBusFaults(&interfaceTypeFails, &lockFails);
        EXPECT_FALSE(interfaceTypeFails || lockFails);
        // Set here, read there.
        (c.lockFails ? emu.SetLockFails : emu.SetInterfaceTypeFails)(TRUE);
        EXPECT_EQ("on\n", RunEmuCtl(verb).out);
    }

    // Listings of this process, counted in the shared state.
    emu.Reset();
    EXPECT_EQ("0\n", RunEmuCtl("listings").out);
    ListHere();
    ListHere();
    EXPECT_EQ("2\n", RunEmuCtl("listings").out);
    EXPECT_TRUE(Shows(Show(), "listings: 2"));
    Run("reset");
    EXPECT_EQ(0u, emu.GetListingCount());
}

TEST_F(EmuCtlTest, ShowNamesTheProcessThatHoldsTheDriversLock)
{
    // This process's scanner object holds the scanner from its load to its
    // unload, as the tool does.
    const std::string holder = "lock-holder: " + std::to_string((unsigned long)GetCurrentProcessId()) + " emuctl_tests.exe";
    EXPECT_TRUE(Shows(Show(), holder)) << Show();
    Run("reset");
    EXPECT_TRUE(Shows(Show(), holder)) << "a reset of the device leaves the driver's lock";
    scanner->UnloadDevice();
    EXPECT_TRUE(Shows(Show(), "lock-holder: none"));
}

TEST_F(EmuCtlTest, TheAspiBusAndSilenceSetThereAreTheDevicesHere)
{
    Run("aspi-bus 0102 1:3 1 sync");
    Run("silent on");
    const std::string shown = Show();
    EXPECT_TRUE(Shows(shown, "aspi-bus: support 0102 scanner 1:3 missing 00000001 sync")) << shown;
    EXPECT_TRUE(Shows(shown, "silent: yes")) << shown;
    // This process's ASPI library answers by the bus set there.
    typedef DWORD(__cdecl * PFN_Support)(void);
    auto support = reinterpret_cast<PFN_Support>(
        reinterpret_cast<void*>(GetProcAddress(LoadSystemLibrary(L"WNASPI32.dll"), "GetASPI32SupportInfo")));
    ASSERT_TRUE(support);
    EXPECT_EQ(0x0102u, support());

    Run("silent off");
    Run("reset");
    EXPECT_EQ((DWORD)EMU_ASPI_DEFAULT_SUPPORT, support());
    EXPECT_TRUE(Shows(Show(), "silent: no"));
}

TEST_F(EmuCtlTest, UsageErrorsExitWithTwoAndChangeNothing)
{
    const std::string before = Show();
    for (const char* args : {"", "unknown", "fault read:8C 02/04/00", "fault 28 2/4", "fault 128 02/04/00",
                             "fault 28 02/04/00 count 0", "feeder -1", "feeder many", "ad 0102", "hold maybe",
                             "model TX-K999", "usb-ids 12345 1", "sheets paper", "devices maybe",
                             "add-device {6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0001",
                             "add-device A B create-ok", "listings 2", "lock-fails maybe",
                             "interface-type-fails on off", "aspi-bus 0104 2-5 0 async",
                             "aspi-bus 0104 2:5 0 later", "aspi-bus 10000 2:5 0 async", "silent maybe"}) {
        EmuCtlRun run = RunEmuCtl(args);
        EXPECT_EQ(2u, run.exitCode) << "\"" << args << "\"\n" << run.out;
        EXPECT_NE(std::string::npos, run.out.find("usage: emuctl")) << args;
    }
    EXPECT_EQ(before, Show());
}

// The tool reads the counter page and then the settings page with READ(10):
// a fault planned for the settings page fails that read only.
TEST_F(EmuCtlTest, AFaultForOnePageFailsThatPageAndNotTheOneBefore)
{
    struct Case {
        const char* target;
        bool counterFails;
        bool settingsFails;
    };
    const Case cases[] = {
        {"read:8C:01", false, true},
        {"read:8C:00", true, false},
        {"write:8C:01", false, false},
        {"28", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        emu.ClearFaults();
        Run(std::string("fault ") + c.target + " 02/04/00");
        CByteArray page;
        std::unique_ptr<CCmdError> counter = CatchCmdError([&] { scanner->CmdReadServiceData(page); });
        std::unique_ptr<CCmdError> settings = CatchCmdError([&] { scanner->CmdReadServiceData1(page); });
        EXPECT_EQ(c.counterFails, counter != nullptr);
        EXPECT_EQ(c.settingsFails, settings != nullptr);
    }
    emu.ClearFaults();
}

// "leave": the scanner answers the n-th command of the target and is then
// off the bus, as when unplugged there, until it is plugged back; a leaving
// shows until it happens, and usage errors plan nothing.
TEST_F(EmuCtlTest, LeaveTakesTheScannerOffTheBusRightAfterTheNthCommand)
{
    for (const char* args : {"leave 00", "leave 00 after 0", "leave 00 count 1", "leave paper after 1",
                             "leave 00 after 1 2"}) {
        EmuCtlRun run = RunEmuCtl(args);
        EXPECT_EQ(2u, run.exitCode) << "\"" << args << "\"\n" << run.out;
    }
    EXPECT_EQ(std::string::npos, Show().find("leave:"));

    Run("leave 00 after 2");
    EXPECT_TRUE(Shows(Show(), "leave: 00 after 2"));
    std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->CmdTestUnitReady(); });
    EXPECT_EQ(nullptr, e.get());
    EXPECT_TRUE(Shows(Show(), "leave: 00 after 1"));
    // Other commands do not count.
    CByteArray page;
    e = CatchCmdError([&] { scanner->CmdReadServiceData(page); });
    EXPECT_EQ(nullptr, e.get());
    e = CatchCmdError([&] { scanner->CmdTestUnitReady(); });
    EXPECT_EQ(nullptr, e.get()) << "the second one is answered";
    std::string shown = Show();
    EXPECT_TRUE(Shows(shown, "present: no")) << shown;
    EXPECT_EQ(std::string::npos, shown.find("leave:"));
    e = CatchCmdError([&] { scanner->CmdTestUnitReady(); });
    EXPECT_NE(nullptr, e.get());

    Run("plug");
    e = CatchCmdError([&] { scanner->CmdTestUnitReady(); });
    EXPECT_EQ(nullptr, e.get()) << "back for good";
    Run("leave vendor:48 after 3");
    Run("clear-faults");
    EXPECT_EQ(std::string::npos, Show().find("leave:"));
}
