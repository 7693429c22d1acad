// The counter dialog on the emulated scanner: the counts it shows, what each
// Set button writes, the roller and pad resets, a device that does not
// answer, and the page read back by the property page's channel in another
// process.
#include "ChildProcess.h"
#include "CountersDlg.h"
#include "SenseCodes.h"
#include "DevicePages.h"
#include "DeviceDialogFixture.h"
#include "RunOwnTest.h"

#include <commctrl.h>
#include <string>

namespace {

// The order of the fields is the order of the brace lists the tests pass to SetCounts.
struct Counts {
    DWORD total, jam1, jam2, jam3, rollerBase, padBase, lastResetBase, card;
};

class CountersDialogTest : public DeviceDialogTest {
protected:

    void SetCounts(const Counts& c)
    {
        // 0x8C, subpage 0, is the counter page the command-log check below looks for; it is 128
        // bytes.
        std::vector<BYTE> p = Page(0x8C, 0);
        ASSERT_EQ(128u, p.size());
        BYTE* d = p.data();
        DevicePage::SetDword(d, CounterPage::TotalCount, c.total);
        // The total is written in both of its fields, as the dialog's Set writes them.
        DevicePage::SetDword(d, CounterPage::TotalCount2, c.total);
        DevicePage::SetDword(d, CounterPage::Jam1Count, c.jam1);
        DevicePage::SetDword(d, CounterPage::Jam2Count, c.jam2);
        DevicePage::SetDword(d, CounterPage::Jam3Count, c.jam3);
        DevicePage::SetDword(d, CounterPage::RollerBase, c.rollerBase);
        DevicePage::SetDword(d, CounterPage::PadBase, c.padBase);
        DevicePage::SetDword(d, CounterPage::LastResetBase, c.lastResetBase);
        DevicePage::SetDword(d, CounterPage::CardCount, c.card);
        SetPage(0x8C, 0, p);
        // Clears the log so that CountOpcode counts only the commands the dialog issues.
        emu.ClearLog();
    }
    // Reads the page anew at each call, so it sees every write made since.
    DWORD Field(size_t offset) const { return DevicePage::GetDword(Page(0x8C, 0).data(), offset); }

    INT_PTR Run(const std::function<void(UiDriver&, HWND)>& script)
    {
        // A new dialog each run, so each opening reads the page from the device.
        CCountersDlg dlg;
        return RunTranslatedDialog(dlg, CCountersDlg::IDD, [&](UiDriver& ui) {
            HWND h = ui.WaitForDialog("Counter");
            script(ui, h);
            // Every run ends with Cancel, yet the tests find the written fields afterwards: the
            // writes come from the buttons themselves.
            ui.Click(h, IDCANCEL);
        });
    }
};

// Every Set button, Set All included, for the test of a failed opening read.
const int kSetButtons[] = {IDC_COUNTERS_SET_TOTAL,       IDC_COUNTERS_SET_JAM1,     IDC_COUNTERS_SET_JAM2,
                           IDC_COUNTERS_SET_JAM3,        IDC_COUNTERS_SET_ROLLER_BASE, IDC_COUNTERS_SET_PAD_BASE,
                           IDC_COUNTERS_SET_LAST_RESET,  IDC_COUNTERS_SET_CARD,     IDC_COUNTERS_SET_ALL};

void Command(UiDriver& ui, HWND h, int id)
{
    // Sends the command straight to the dialog, since ui.Click refuses a disabled button; Sync
    // then lets the dialog handle it.
    SendMessageA(h, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(h, id));
    ui.Sync();
}

// Runs a program of the build (a path relative to this program's folder)
// with the arguments; it inherits the emulated device. Its exit code, and
// its output in out.
DWORD RunBuiltProgram(const std::string& relative, const std::string& args, std::string& out)
{
    char exe[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string dir(exe);
    // Keeps the trailing separator; with none found npos + 1 wraps to 0 and the directory is
    // empty.
    dir = dir.substr(0, dir.find_last_of("\\/") + 1);
    std::string cmd = "\"" + dir + relative + "\"" + (args.empty() ? "" : " " + args);
    CapturedRun run = RunCaptured(std::string(), cmd, 60000);
    // When the program did not start, out names the command line instead.
    out = run.started ? run.out : "not started: " + cmd;
    return run.exitCode;
}

// The property page's channel reading the page from this program's reader.
std::string RunPageReader()
{
    std::string out;
    const DWORD code = RunBuiltProgram("counters_page_reader.exe", "", out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    // A nonzero exit code replaces the output with "exit N", so a comparison with the expected
    // values fails showing the code.
    return code == 0 ? out : "exit " + std::to_string(code);
}

// One disabled test of another test program of the build, run on this
// program's device: passed when that test alone ran and passed.
::testing::AssertionResult RunOtherTest(const std::string& program, const std::string& test)
{
    std::string out;
    // Both flags together run just the named disabled test.
    const DWORD code =
        RunBuiltProgram(program, "--gtest_also_run_disabled_tests --gtest_filter=" + test, out);
    return RanAndPassedOnly(test, code, out) << "(" << program << ")";
}

// A thread of the tool's own that keeps feeding a sheet and sending it out
// again, as the sensor monitor's Feed and Paper Out do while its reader
// runs: every feed moves the device's counts on.
class SheetFeeder {
public:
    explicit SheetFeeder(CScanner& scanner)
        : m_scanner(scanner), m_hStop(CreateEventA(nullptr, TRUE, FALSE, nullptr))
    {
        // If CreateThread fails the handle stays invalid and Started reports false.
        m_hThread.Reset(CreateThread(nullptr, 0, Run, this, 0, nullptr));
    }
    ~SheetFeeder() { Stop(); }
    SheetFeeder(const SheetFeeder&) = delete;
    SheetFeeder& operator=(const SheetFeeder&) = delete;

    bool Started() const { return m_hThread.IsValid(); }
    // Called by the test and again by the destructor; the wait happens only while the thread
    // handle is valid, and the handle is closed after the first wait.
    void Stop()
    {
        SetEvent(m_hStop);
        if (m_hThread.IsValid()) {
            WaitForSingleObject(m_hThread, INFINITE);
            m_hThread.Close();
        }
        m_hStop.Close();
    }
    // Sheets fed; read once stopped.
    DWORD Feeds() const { return m_feeds; }

private:
    static DWORD WINAPI Run(void* p)
    {
        SheetFeeder& self = *static_cast<SheetFeeder*>(p);
        // Bounded, so that the device's log keeps every command of the run.
        for (int i = 0; i < MaxFeeds && WaitForSingleObject(self.m_hStop, 0) == WAIT_TIMEOUT; ++i) {
            // Only successful feeds are counted.
            if (self.m_scanner.FeedSheet())
                ++self.m_feeds;
            try {
                // A failed Paper Out is dropped and feeding goes on; CCmdErrorPtr deletes the
                // error thrown as a pointer.
                self.m_scanner.CmdPaperOut();
            } catch (CCmdError* e) {
                CCmdErrorPtr dropped(e);
            }
        }
        return 0;
    }

    static const int MaxFeeds = 2000;
    CScanner& m_scanner;
    CHandle m_hStop;
    CHandle m_hThread;
    DWORD m_feeds = 0;
};

} // namespace

// Accepted: decimal digits only, leading zeros allowed, at most 0xFFFFFFFF. On failure the output
// keeps its old value, 77 here.
TEST(CounterValues, ParseTakesUnsignedDecimalsOf32BitsOnly)
{
    const struct {
        const char* text;
        BOOL ok;
        DWORD value;
    } cases[] = {
        {"0", TRUE, 0},          {"1234", TRUE, 1234},   {"4294967295", TRUE, 0xFFFFFFFF},
        {"004", TRUE, 4},        {"4294967296", FALSE, 0}, {"", FALSE, 0},
        {"-5", FALSE, 0},        {"+5", FALSE, 0},       {"12a", FALSE, 0},
        {" 12", FALSE, 0},       {"99999999999999999999", FALSE, 0},
    };
    for (const auto& c : cases) {
        DWORD v = 77;
        EXPECT_EQ(c.ok, ParseCounterValue(c.text, &v)) << c.text;
        if (c.ok)
            EXPECT_EQ(c.value, v) << c.text;
        else
            EXPECT_EQ(77u, v) << c.text;
    }
    // The base is total minus count modulo 2^32: 1000 - 10 = 990, and 10 - 11 wraps to 0xFFFFFFFF.
    EXPECT_EQ(990u, CounterResetBase(1000, 10));
    EXPECT_EQ(0xFFFFFFFFu, CounterResetBase(10, 11));
}

TEST_F(CountersDialogTest, ShowsUnsignedFieldsAndDerivedCounts)
{
    SetCounts({3000000000u, 5, 6, 7, 100, 3000000001u, 200, 10});
    Run([&](UiDriver& ui, HWND h) {
        EXPECT_EQ("3000000000", ui.Text(h, IDC_COUNTERS_TOTAL));
        EXPECT_EQ("5", ui.Text(h, IDC_COUNTERS_JAM1));
        EXPECT_EQ("6", ui.Text(h, IDC_COUNTERS_JAM2));
        EXPECT_EQ("7", ui.Text(h, IDC_COUNTERS_JAM3));
        EXPECT_EQ("100", ui.Text(h, IDC_COUNTERS_ROLLER_BASE));
        EXPECT_EQ("3000000001", ui.Text(h, IDC_COUNTERS_PAD_BASE));
        EXPECT_EQ("200", ui.Text(h, IDC_COUNTERS_LAST_RESET));
        EXPECT_EQ("10", ui.Text(h, IDC_COUNTERS_CARD));
        // Derived here as total minus base minus the card count, modulo 2^32: 3000000000 - 100 -
        // 10 = 2999999890; for the pad, 3000000000 - 3000000001 - 10 wraps to 4294967285.
        EXPECT_EQ("2999999890", ui.Text(h, IDC_COUNTERS_ROLLER_COUNT));
        // A base above the total: the difference modulo 2^32.
        EXPECT_EQ("4294967285", ui.Text(h, IDC_COUNTERS_PAD_COUNT));
        // The card row is shown; the jam-3 row and the bases stay hidden.
        for (int id : {IDC_COUNTERS_CARD, IDC_COUNTERS_SET_CARD, IDC_COUNTERS_CARD_LABEL, IDC_COUNTERS_SPIN_CARD})
            EXPECT_TRUE(ui.IsVisible(ui.Control(h, id)) && ui.IsEnabled(ui.Control(h, id))) << id;
        for (int id : {IDC_COUNTERS_JAM3, IDC_COUNTERS_SET_JAM3, IDC_COUNTERS_ROLLER_BASE, IDC_COUNTERS_SET_PAD_BASE})
            EXPECT_FALSE(ui.IsVisible(ui.Control(h, id))) << id;
        // Filling the edits at opening does not mark them modified.
        EXPECT_FALSE(SendDlgItemMessageA(h, IDC_COUNTERS_TOTAL, EM_GETMODIFY, 0, 0));
        int lo = -1, hi = -1;
        // UDM_GETRANGE32 writes both limits through the two int pointers.
        SendDlgItemMessageA(h, IDC_COUNTERS_SPIN_CARD, UDM_GETRANGE32, (WPARAM)&lo, (LPARAM)&hi);
        EXPECT_EQ(0, lo);
        EXPECT_EQ(0x7FFFFFFF, hi);
    });
    // Opening only reads: no 0x2A write was logged.
    EXPECT_EQ(0u, CountOpcode(0x2A));
}

TEST_F(CountersDialogTest, SetRWritesTheTotalTwiceAndNothingElse)
{
    SetCounts({1000, 5, 6, 7, 100, 200, 0, 10});
    const std::vector<BYTE> before = Page(0x8C, 0);
    Run([&](UiDriver& ui, HWND h) {
        ui.SetText(h, IDC_COUNTERS_TOTAL, "1234");
        ui.SetText(h, IDC_COUNTERS_JAM1, "99");
        // Set on the total writes only the two total fields, though the jam-1 edit was changed
        // too.
        ui.Click(h, IDC_COUNTERS_SET_TOTAL);
    });
    std::vector<BYTE> expected = before;
    DevicePage::SetDword(expected.data(), CounterPage::TotalCount, 1234);
    DevicePage::SetDword(expected.data(), CounterPage::TotalCount2, 1234);
    EXPECT_EQ(expected, Page(0x8C, 0));
    EXPECT_EQ(1u, CountOpcode(0x2A));
}

TEST_F(CountersDialogTest, EachSetButtonWritesItsOwnField)
{
    const struct {
        int button, edit;
        size_t offset;
    } rows[] = {
        {IDC_COUNTERS_SET_JAM1, IDC_COUNTERS_JAM1, CounterPage::Jam1Count},
        {IDC_COUNTERS_SET_JAM2, IDC_COUNTERS_JAM2, CounterPage::Jam2Count},
        {IDC_COUNTERS_SET_CARD, IDC_COUNTERS_CARD, CounterPage::CardCount},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.button);
        // The page and the log are reset for each row, so each row starts from the same page.
        SetCounts({1000, 5, 6, 7, 100, 200, 0, 10});
        std::vector<BYTE> expected = Page(0x8C, 0);
        DevicePage::SetDword(expected.data(), r.offset, 4321);
        Run([&](UiDriver& ui, HWND h) {
            ui.SetText(h, r.edit, "4321");
            ui.Click(h, r.button);
        });
        EXPECT_EQ(expected, Page(0x8C, 0));
    }
}

TEST_F(CountersDialogTest, SetAllSkipsEditsWithoutACountAndWritesTheRest)
{
    SetCounts({1000, 5, 6, 7, 100, 200, 0, 10});
    Run([&](UiDriver& ui, HWND h) {
        ui.SetText(h, IDC_COUNTERS_TOTAL, "abc");
        ui.SetText(h, IDC_COUNTERS_JAM1, "-5");
        ui.SetText(h, IDC_COUNTERS_JAM2, "");
        ui.SetText(h, IDC_COUNTERS_JAM3, "17");
        ui.SetText(h, IDC_COUNTERS_ROLLER_BASE, "4294967296");
        ui.SetText(h, IDC_COUNTERS_PAD_BASE, "300");
        ui.SetText(h, IDC_COUNTERS_LAST_RESET, "40");
        ui.SetText(h, IDC_COUNTERS_CARD, "4294967295");
        // "abc", "-5", "" and 4294967296 fail to parse and leave their fields; the other edits are
        // written, hidden ones included.
        ui.Click(h, IDC_COUNTERS_SET_ALL);
    });
    EXPECT_EQ(1000u, Field(CounterPage::TotalCount));
    EXPECT_EQ(1000u, Field(CounterPage::TotalCount2));
    EXPECT_EQ(5u, Field(CounterPage::Jam1Count));
    EXPECT_EQ(6u, Field(CounterPage::Jam2Count));
    EXPECT_EQ(17u, Field(CounterPage::Jam3Count));
    EXPECT_EQ(100u, Field(CounterPage::RollerBase));
    EXPECT_EQ(300u, Field(CounterPage::PadBase));
    EXPECT_EQ(40u, Field(CounterPage::LastResetBase));
    EXPECT_EQ(0xFFFFFFFFu, Field(CounterPage::CardCount));
}

TEST_F(CountersDialogTest, RollerResetStoresTheBaseAndTheNextOpeningShowsZero)
{
    // The property page's last reset base does not enter the tool's reset.
    const struct {
        DWORD lastResetBase, storedBase;
        const char* nextCount;
    } cases[] = {{0, 990, "0"}, {200, 990, "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastResetBase);
        SetCounts({1000, 0, 0, 0, 300, 400, c.lastResetBase, 10});
        Run([&](UiDriver& ui, HWND h) {
            EXPECT_EQ("690", ui.Text(h, IDC_COUNTERS_ROLLER_COUNT));
            ui.Click(h, IDC_COUNTERS_RESET_ROLLER);
            EXPECT_EQ("0", ui.Text(h, IDC_COUNTERS_ROLLER_COUNT));
            EXPECT_EQ(std::to_string(c.storedBase), ui.Text(h, IDC_COUNTERS_ROLLER_BASE));
            // The pad count, 1000 - 400 - 10, is unchanged by the roller reset.
            EXPECT_EQ("590", ui.Text(h, IDC_COUNTERS_PAD_COUNT));
        });
        EXPECT_EQ(c.storedBase, Field(CounterPage::RollerBase));
        EXPECT_EQ(400u, Field(CounterPage::PadBase));
        EXPECT_EQ(c.lastResetBase, Field(CounterPage::LastResetBase));
        // The next opening reads the stored base back, so the count starts at zero.
        Run([&](UiDriver& ui, HWND h) { EXPECT_EQ(c.nextCount, ui.Text(h, IDC_COUNTERS_ROLLER_COUNT)); });
    }
}

TEST_F(CountersDialogTest, PadResetAndSetAfterItKeepTheNewBase)
{
    SetCounts({1000, 0, 0, 0, 300, 400, 200, 10});
    Run([&](UiDriver& ui, HWND h) {
        ui.Click(h, IDC_COUNTERS_RESET_PAD);
        EXPECT_EQ("0", ui.Text(h, IDC_COUNTERS_PAD_COUNT));
        // Set All after the reset writes the new pad base 990 from the hidden edit, not the old
        // 400.
        ui.Click(h, IDC_COUNTERS_SET_ALL);
    });
    EXPECT_EQ(990u, Field(CounterPage::PadBase));
    EXPECT_EQ(300u, Field(CounterPage::RollerBase));
}

TEST_F(CountersDialogTest, AFailedResetWriteLeavesTheShownCount)
{
    SetCounts({1000, 0, 0, 0, 300, 400, 200, 10});
    Run([&](UiDriver& ui, HWND h) {
        // Makes the reset's write fail, so the dialog must keep the count and base it showed.
        emu.InjectSense(0x2A, SENSE_INTERNAL_FAILURE, 1);
        ui.Click(h, IDC_COUNTERS_RESET_ROLLER);
        EXPECT_EQ("690", ui.Text(h, IDC_COUNTERS_ROLLER_COUNT));
        EXPECT_EQ("300", ui.Text(h, IDC_COUNTERS_ROLLER_BASE));
    });
    EXPECT_EQ(300u, Field(CounterPage::RollerBase));
}

TEST_F(CountersDialogTest, ResetsWhileAnotherThreadFeedsSheetsKeepEveryCountItMade)
{
    SetCounts({1000, 0, 0, 0, 300, 400, 0, 10});
    emu.SetFeederSheets(100000);
    DWORD feeds = 0;
    Run([&](UiDriver& ui, HWND h) {
        // Cleared after the opening read, so the log holds just the resets and the feeds.
        emu.ClearLog();  // from here on, the resets and the feeds
        SheetFeeder feeder(*scanner);
        ASSERT_TRUE(feeder.Started());
        for (int i = 0; i < 40; ++i)
            ui.Click(h, (i % 2) ? IDC_COUNTERS_RESET_PAD : IDC_COUNTERS_RESET_ROLLER);
        feeder.Stop();
        feeds = feeder.Feeds();
    });
    EXPECT_GT(feeds, 0u);
    // Each reset reads, changes and writes the page; a write of a page read before a feed would
    // have lowered the total.
    EXPECT_EQ(1000u + feeds, Field(CounterPage::TotalCount)) << "no feed undone by a reset";
    EXPECT_EQ(1000u + feeds, Field(CounterPage::TotalCount2));
    // Every counter-page write follows its read with no command of the
    // feeding thread between them, and carries the total of every sheet fed
    // before it. The feeding thread's commands did fall between the resets,
    // so a write of a stale page would have shown.
    size_t writes = 0, others = 0, othersBeforeLastWrite = 0;
    DWORD fed = 0;
    bool inPath = false, open = false;
    for (const ScannerCommand& c : Commands()) {
        const BYTE* cdb = c.entry.cdb;
        // A counter-page command is a 10-byte CDB naming page 0x8C and subpage 0 in bytes 2 and 5.
        const bool counterPage = c.entry.cdbLength == 10 && cdb[2] == 0x8C && cdb[5] == 0;
        if (cdb[0] == 0x28 && counterPage) {
            open = true;
        } else if (cdb[0] == 0x2A && counterPage) {
            EXPECT_TRUE(open) << "a counter-page write without its read just before it, block " << c.index;
            open = false;
            // After the first write, this keeps the number of other commands seen since it, so
            // after the loop it is the count between the first and last writes.
            if (writes++ > 0)
                othersBeforeLastWrite = others;
            const std::vector<BYTE> page = DataOut(c);
            ASSERT_EQ(128u, page.size());
            // Each written page carries 1000 plus the sheets fed up to that point in the log.
            EXPECT_EQ(1000u + fed, DevicePage::GetDword(page.data(), CounterPage::TotalCount)) << c.index;
        } else if (cdb[0] != 0x03) {
            EXPECT_FALSE(open) << "block " << c.index << " (" << (int)cdb[0]
                               << ") between a counter-page read and its write";
            if (writes > 0)
                ++others;
            // A sheet is counted once per successful 0x31 command whose low three bits of byte 1
            // are 5, and not again until a successful 0xE9 clears inPath.
            if (cdb[0] == 0x31 && (cdb[1] & 7) == 5 && c.entry.good && !inPath) {
                ++fed;
                inPath = true;
            } else if (cdb[0] == 0xE9 && c.entry.good) {
                inPath = false;
            }
        }
    }
    EXPECT_EQ(feeds, fed);
    // One write per click.
    EXPECT_EQ(40u, writes);
    EXPECT_GE(othersBeforeLastWrite, 20u) << "the feeding thread's commands fell between the resets";
}

TEST_F(CountersDialogTest, AFailedOpeningReadShowsZerosAndNoSetButtonWrites)
{
    SetCounts({1000, 5, 6, 7, 100, 200, 0, 10});
    const std::vector<BYTE> before = Page(0x8C, 0);
    emu.InjectSense(0x28, SENSE_INTERNAL_FAILURE, 1);
    Run([&](UiDriver& ui, HWND h) {
        for (int id : {IDC_COUNTERS_TOTAL, IDC_COUNTERS_JAM1, IDC_COUNTERS_CARD, IDC_COUNTERS_ROLLER_COUNT,
                       IDC_COUNTERS_PAD_COUNT})
            EXPECT_EQ("0", ui.Text(h, id)) << id;
        for (int id : kSetButtons) {
            EXPECT_FALSE(ui.IsEnabled(ui.Control(h, id))) << id;
            // The command is sent even though the button is disabled, to show the handler writes
            // nothing either.
            Command(ui, h, id);
        }
    });
    EXPECT_EQ(0u, CountOpcode(0x2A));
    EXPECT_EQ(before, Page(0x8C, 0));
}

TEST_F(CountersDialogTest, AScannerThatDoesNotAnswerOpensWithZerosAndNoMessage)
{
    emu.SetPresent(FALSE);
    INT_PTR r = Run([&](UiDriver& ui, HWND h) {
        EXPECT_EQ("0", ui.Text(h, IDC_COUNTERS_TOTAL));
        EXPECT_EQ("0", ui.Text(h, IDC_COUNTERS_ROLLER_COUNT));
        EXPECT_EQ("0", ui.Text(h, IDC_COUNTERS_PAD_COUNT));
    });
    // IDCANCEL shows the Cancel click closed the dialog, which an open message box owning it would
    // have blocked.
    EXPECT_EQ(IDCANCEL, r);
    emu.SetPresent(TRUE);
}

TEST_F(CountersDialogTest, ThePropertyPagesChannelInAnotherProcessReadsThePage)
{
    SetCounts({1000, 0, 0, 0, 300, 400, 200, 10});
    Run([&](UiDriver& ui, HWND h) {
        ui.SetText(h, IDC_COUNTERS_TOTAL, "5000");
        ui.Click(h, IDC_COUNTERS_SET_TOTAL);
        ui.Click(h, IDC_COUNTERS_RESET_ROLLER);
    });
    // total, roller base (5000 - 10), pad base, last reset base, card
    WhileUnloaded([&] { EXPECT_EQ("5000 4990 400 200 10", RunPageReader()); });
}

TEST_F(CountersDialogTest, ARollerResetAfterThePropertyPagesOneReadsZeroEverywhere)
{
    SetCounts({150000, 0, 0, 0, 0, 0, 0, 0});
    // ZdkCPL resets the roller at 150000 pages: it keeps 150000 as the last
    // reset base.
    WhileUnloaded([&] {
        EXPECT_TRUE(RunOtherTest("..\\zdkcpl\\zdkcpl_tests.exe", "CrossProcess.DISABLED_ResetsTheRollerAsFound"));
    });
    ASSERT_EQ(150000u, Field(CounterPage::LastResetBase));
    // The tool resets it again 700 pages later.
    std::vector<BYTE> p = Page(0x8C, 0);
    DevicePage::SetDword(p.data(), CounterPage::TotalCount, 150700);
    SetPage(0x8C, 0, p);
    Run([&](UiDriver& ui, HWND h) {
        EXPECT_EQ("700", ui.Text(h, IDC_COUNTERS_ROLLER_COUNT));
        ui.Click(h, IDC_COUNTERS_RESET_ROLLER);
        EXPECT_EQ("0", ui.Text(h, IDC_COUNTERS_ROLLER_COUNT));
        // The new base is the total, as the card count here is zero.
        EXPECT_EQ("150700", ui.Text(h, IDC_COUNTERS_ROLLER_BASE));
    });
    EXPECT_EQ(150000u, Field(CounterPage::LastResetBase)) << "the property page's record stays";
    // The next opening reads the stored base back and shows zero again.
    Run([&](UiDriver& ui, HWND h) { EXPECT_EQ("0", ui.Text(h, IDC_COUNTERS_ROLLER_COUNT)); });
    WhileUnloaded([&] {
        EXPECT_TRUE(RunOtherTest("..\\zdkcpl\\zdkcpl_tests.exe", "CrossProcess.DISABLED_ShowsARollerCountOfZero"));
        EXPECT_TRUE(RunOtherTest("..\\plugin\\plugin_tx_tests.exe",
                                 "PluginCommandsOnTheDeviceAsFound.DISABLED_PublishesARollerCountOfZero"));
    });
}
