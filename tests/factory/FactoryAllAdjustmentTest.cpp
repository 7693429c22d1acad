// All Adjustment in the factory tool on the emulated scanner: the numbered
// steps in order, the registration adjustment on a good unit, the wait for
// the reselected scanner, the counter clearing and the marks; a failing
// step; and the serial sequence around it when the written serial number
// does not read back.
#include "FactoryDialogFixture.h"
#include "OwnedMessageBox.h"
#include "SenseCodes.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex g_textsLock;
std::vector<std::string> g_texts;  // the wait box's text as each worker saw it
std::atomic<int> g_lightArgument{-1};
std::atomic<DWORD> g_uiThread{0};

// The text of the wait box of the user-interface thread, once it shows.
std::string WaitBoxText()
{
    for (int i = 0; i < 200; ++i) {
        std::string text;
        EnumThreadWindows(
            g_uiThread,
            [](HWND h, LPARAM p) {
                HWND hText = GetDlgItem(h, IDC_WAIT_TEXT);
                if (!hText || !IsWindowVisible(h))
                    return TRUE;
                char buffer[256] = "";
                GetWindowTextA(hText, buffer, sizeof buffer);
                *reinterpret_cast<std::string*>(p) = buffer;
                return FALSE;
            },
            (LPARAM)&text);
        if (!text.empty())
            return text;
        Sleep(25);
    }
    return "";
}

int RegistSensorWorker(void*)
{
    std::lock_guard<std::mutex> hold(g_textsLock);
    g_texts.push_back(WaitBoxText());
    return 0;
}

int LightWorker(void* pArg)
{
    g_lightArgument = pArg ? *static_cast<int*>(pArg) : -2;
    std::lock_guard<std::mutex> hold(g_textsLock);
    g_texts.push_back(WaitBoxText());
    return 0;
}

} // namespace

class FactoryAllAdjustmentTest : public FactoryDialogTest {
protected:
    void SetUp() override
    {
        FactoryDialogTest::SetUp();
        if (HasFatalFailure())
            return;
        g_texts.clear();
        g_lightArgument = -1;
        g_uiThread = ::GetCurrentThreadId();
        CFactoryVSToolDlg::SetAdjustmentWorkers(RegistSensorWorker, LightWorker);
        LoadGoodRegistUnit();
        emu.SetRestartTime(100);
        UseEmulatedArrivals();
        emu.ClearLog();
    }
    void TearDown() override
    {
        SetEmuCounterWriteDropped(FALSE);
        FactoryDialogTest::TearDown();
    }
};

TEST_F(FactoryAllAdjustmentTest, TheStepsRunNumberedAndTheMarkShowsWhenAllSucceeded)
{
    emu.FeedDocuments(6, FALSE);
    Run(
        [&](UiDriver& ui) {
            HWND h = PassFirstShow(ui);
            ui.Click(h, IDC_FACTORY_ALL_ADJUST);
            ASSERT_TRUE(ui.WaitFor([&] { return Shown(h, IDC_FACTORY_OK_ADJUST); }, 90000));
            // The mark shows while the step ends; the step then lets go.
            EXPECT_TRUE(ui.WaitFor([&] { return dlg.m_nBusy == 0; }, 10000));
            EXPECT_EQ(3, dlg.m_nStep);
            // Polling again: the indicators follow the word.
            SetWord(0x80000000u);
            EXPECT_TRUE(ui.WaitFor(
                [&] { return dlg.GetShownIndicatorBitmap(IDC_FACTORY_BIT31) == IDB_FACTORY_BIT31_ON; }, 5000));
            ui.SetCheck(h, IDC_FACTORY_COUNTER_CLEAR, false);
            ui.Click(h, IDCANCEL);
        },
        120000);
    ASSERT_EQ(2u, g_texts.size());
    EXPECT_EQ("No.1\n\nRegistSensorAdjustment", g_texts[0]);
    EXPECT_EQ("No.3\n\nWait!\nA minute to complete for Light Adjustment.", g_texts[1]);
    EXPECT_EQ(0, g_lightArgument.load());
    EXPECT_TRUE(CountersAreZero()) << "the last step clears the counters";
    // RESERVE UNIT follows the reselect that the arrival wait sends.
    bool reselected = false, reservedAfter = false;
    for (const ScannerCommand& c : Commands()) {
        if (c.Opcode() == 0xFF && c.entry.cdb[2] == 0xC7)
            reselected = true;
        else if (reselected && c.Opcode() == 0x16)
            reservedAfter = true;
    }
    EXPECT_TRUE(reselected);
    EXPECT_TRUE(reservedAfter);
}

TEST_F(FactoryAllAdjustmentTest, AFailedRegistrationStopsTheRunWithoutTheMarkAndPollingResumes)
{
    Run(
        [&](UiDriver& ui) {
            HWND h = PassFirstShow(ui);
            // The registration runner's first block fails.
            emu.InjectSense(0x31, SENSE_INTERNAL_FAILURE, 1);
            ui.PressKey(h, VK_NUMPAD2);
            ui.AnswerMessageBox(ui.WaitForMessageBox(), IDOK);  // the runner's device error
            EXPECT_EQ("Regist Adjustment : Error", ui.AnswerNextMessageBox(IDOK));
            ui.WaitForDialog("K480IITool");
            EXPECT_FALSE(Shown(h, IDC_FACTORY_OK_ADJUST));
            EXPECT_TRUE(ui.WaitFor([&] { return dlg.m_nBusy == 0; }, 10000));
            SetWord(0x40000000u);
            EXPECT_TRUE(ui.WaitFor(
                [&] { return dlg.GetShownIndicatorBitmap(IDC_FACTORY_BIT30) == IDB_FACTORY_BIT30_ON; }, 5000));
            ui.SetCheck(h, IDC_FACTORY_COUNTER_CLEAR, false);
            ui.Click(h, IDCANCEL);
        },
        60000);
    EXPECT_EQ(1u, g_texts.size());
    EXPECT_EQ(-1, g_lightArgument.load()) << "the light step never ran";
}

TEST_F(FactoryAllAdjustmentTest, ASerialNumberThatDoesNotReadBackIsReportedAndItsMarkHidden)
{
    ASSERT_TRUE(SetEmuCounterWriteDropped(TRUE));
    const std::vector<BYTE> before = CounterPageBytes();
    Run(
        [&](UiDriver& ui) {
            HWND hSerial = ui.WaitForDialog("Dialog");
            ui.Type(hSerial, IDC_SERIAL_INPUT_EDIT, "UNIT0042");
            ui.Click(hSerial, IDOK);
            ui.SetTimeout(90000);
            HWND hBox = ui.WaitForMessageBox();
            ui.SetTimeout(20000);
            EXPECT_EQ("Error Write Serial Number.", ui.MessageBoxText(hBox));
            EXPECT_EQ("Error", ui.Caption(hBox));
            ui.AnswerMessageBox(hBox, IDOK);
            HWND h = ui.WaitForDialog("K480IITool");
            EXPECT_FALSE(Shown(h, IDC_FACTORY_OK_SERIAL));
            EXPECT_TRUE(Shown(h, IDC_FACTORY_OK_ADJUST));
            EXPECT_FALSE(Shown(h, IDC_FACTORY_OK_MOTOR)) << "no motor check after the error";
            EXPECT_EQ("UNIT0042", ui.Text(h, IDC_FACTORY_SERIAL_ENTERED));
            ui.SetCheck(h, IDC_FACTORY_COUNTER_CLEAR, false);
            ui.Click(h, IDCANCEL);
        },
        120000);
    // The sheet the registration fed counts; the serial number stays.
    const std::vector<BYTE> after = CounterPageBytes();
    EXPECT_TRUE(std::equal(before.begin() + CounterPage::SerialNumber, before.begin() + CounterPage::SerialNumber + 16,
                           after.begin() + CounterPage::SerialNumber));
}

// A registration adjustment left the scanner owing its stored pair (it was
// unplugged right after the temporary values). The first step of All
// Adjustment, the registration-sensor step, gives the pair back before its
// own levelling, also when that levelling then fails and ends the run.
TEST_F(FactoryAllAdjustmentTest, TheRegistrationSensorStepGivesTheOwedPairBackFirst)
{
    CFactoryVSToolDlg::SetAdjustmentWorkers(nullptr, LightWorker);
    const std::vector<BYTE> oldPair = {0, 20, 0xFF, 0xF6};
    const std::vector<BYTE> temporary = {0, 100, 0xFF, 0x9C};
    emu.LeaveAfter(EMU_VENDOR_COMMAND(0x48), 1);
    std::unique_ptr<CCmdError> error = CatchCmdError([&] { scanner->RegistAdjustment(); });
    ASSERT_NE(nullptr, error.get());
    ASSERT_TRUE(scanner->OwesResistData());
    emu.SetPresent(TRUE);
    ASSERT_EQ(temporary, emu.VendorItem("resist"));
    // The three stored sensor targets (their errors dropped), then the
    // levelling, which fails.
    scanner->m_Settings.m_SensorAdjustInitialValue = 1;
    emu.InjectSense(EMU_VENDOR_COMMAND(0xAF), SENSE_INTERNAL_FAILURE, 4);
    emu.ClearLog();
    Run(
        [&](UiDriver& ui) {
            HWND h = PassFirstShow(ui);
            ui.Click(h, IDC_FACTORY_ALL_ADJUST);
            // The wait box's worker shows the device error from its own
            // thread.
            HWND hBox = nullptr;
            ASSERT_TRUE(ui.WaitFor([&] { return (hBox = FindProcessMessageBox()) != nullptr; }, 60000));
            EXPECT_EQ("Scanner hardware problem.", ui.MessageBoxText(hBox));
            ui.AnswerMessageBox(hBox, IDOK);
            EXPECT_EQ("Regist Sensor Adjustment : Error", ui.AnswerNextMessageBox(IDOK));
            EXPECT_TRUE(ui.WaitFor([&] { return dlg.m_nBusy == 0; }, 10000));
            ui.SetCheck(h, IDC_FACTORY_COUNTER_CLEAR, false);
            ui.Click(h, IDCANCEL);
        },
        120000);
    emu.ClearFaults();
    EXPECT_EQ(oldPair, emu.VendorItem("resist"));
    EXPECT_FALSE(scanner->OwesResistData());
    int pairWrite = -1, levelling = -1;
    size_t scans = 0;
    const std::vector<ScannerCommand> commands = Commands();
    for (size_t i = 0; i < commands.size(); ++i) {
        const ScannerCommand& c = commands[i];
        if (c.Opcode() == 0xFF && c.entry.cdb[2] == 0x48 && pairWrite < 0)
            pairWrite = (int)i;
        if (c.Opcode() == 0xFF && c.entry.cdb[2] == 0xAF && levelling < 0)
            levelling = (int)i;
        scans += c.Opcode() == 0x1B;
    }
    ASSERT_GE(pairWrite, 0);
    EXPECT_EQ(oldPair, DataOut(commands[pairWrite]));
    EXPECT_LT(pairWrite, levelling) << "before the step's own commands";
    EXPECT_EQ(0u, scans) << "no registration adjustment ran";
    EXPECT_EQ(std::vector<std::string>{}, g_texts) << "the light step never ran";
}
