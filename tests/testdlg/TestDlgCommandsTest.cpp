// The engineering test dialog's raw commands on the emulated scanner: what
// its opening shows, TEST UNIT READY and INQUIRY, the read-buffer timing,
// the power LED, OBJECT POSITION, the serial number, the delay record, the
// checksums, the restarts and the reconnect test.
#include "TestDlgFixture.h"
#include "SenseCodes.h"

#include "DevicePages.h"
#include "FlashChecksum.h"
#include "TulmoToolIIResource.h"
#include "WaitDeviceArrival.h"

#include <commctrl.h>

// Each wait the dialog asks for is appended here by the fixture's RecordWait instead of being
// slept. SetUp clears it, so every test starts with an empty list.
std::vector<DWORD> TestDlgTest::s_waits;
// When set, this is called with the number of waits recorded so far. The reconnect test uses it to
// bring the device back at a chosen wait.
std::function<void(size_t)> TestDlgTest::s_onWait;

namespace {

// This is byte 2 of the FF-opcode vendor command that reads the six-byte delay record.
const BYTE kReadDelay = 0xB0;
// This is byte 2 of the vendor command that writes the delay record, with the data length in CDB
// byte 8.
const BYTE kWriteDelay = 0xB1;

std::string Text(UiDriver& ui, HWND h, int id)
{
    return ui.Text(h, id);
}

} // namespace

TEST_F(TestDlgTest, OpeningShowsSerialDelaysModesAndTheSubDialogButtons)
{
    // The serial number is put into counter page 0x8C before the dialog opens, because the dialog
    // reads it while opening, and RunBench clears the log of that read.
    std::vector<BYTE> counters = Page(0x8C, 0);
    CounterPage::SetSerialNumber(counters.data(), "K48-0042", 8);
    SetPage(0x8C, 0, counters);
    // The six record bytes are given distinct values 1 to 6, so each edit control shows which byte
    // it was filled from.
    ASSERT_TRUE(emu.SetVendorItem("delay", Bytes({1, 2, 3, 4, 5, 6}).data(), 6));
    RunBench([&](UiDriver& ui, HWND h) {
        EXPECT_EQ("K48-0042", Text(ui, h, IDC_TEST_SERIAL));
        // Bytes 0-3 colour 150 to 600 dpi, 4 and 5 gray 300 and 600 dpi.
        const std::pair<int, const char*> delays[] = {
            {IDC_TEST_DELAY_COLOR_150, "1"}, {IDC_TEST_DELAY_COLOR_200, "2"}, {IDC_TEST_DELAY_COLOR_300, "3"},
            {IDC_TEST_DELAY_COLOR_600, "4"}, {IDC_TEST_DELAY_GRAY_300, "5"},  {IDC_TEST_DELAY_GRAY_600, "6"}};
        for (const auto& d : delays)
            EXPECT_EQ(d.second, Text(ui, h, d.first)) << d.first;
        // The speed-mode combo holds the six feed-speed mode texts, with the first selected.
        HWND hModes = ui.Control(h, IDC_TEST_SPEED_MODE);
        ASSERT_EQ(6, (int)SendMessageA(hModes, CB_GETCOUNT, 0, 0));
        EXPECT_EQ(0, ui.ComboSelection(h, IDC_TEST_SPEED_MODE));
        EXPECT_EQ("300 dpi, color", ui.ComboSelectionText(h, IDC_TEST_SPEED_MODE));
        for (int id : {IDC_TEST_DUMMY_SCAN, IDC_TEST_SCANNER_CFG, IDC_TEST_SLEEP}) {
            EXPECT_TRUE(ui.IsVisible(ui.Control(h, id))) << id;
            EXPECT_TRUE(ui.IsEnabled(ui.Control(h, id))) << id;
        }
        // The spin ranges must match the clamps ReadBufferFieldValue applies: 0x200000 bytes and
        // 10000 reads.
        int lo = -1, hi = -1;
        SendMessageA(ui.Control(h, IDC_TEST_BYTES_SPIN), UDM_GETRANGE32, (WPARAM)&lo, (LPARAM)&hi);
        EXPECT_EQ(0, lo);
        EXPECT_EQ(0x200000, hi);
        SendMessageA(ui.Control(h, IDC_TEST_COUNT_SPIN), UDM_GETRANGE32, (WPARAM)&lo, (LPARAM)&hi);
        EXPECT_EQ(0, lo);
        EXPECT_EQ(10000, hi);
        // The ready field stays empty until TEST UNIT READY is pressed.
        EXPECT_EQ("", Text(ui, h, IDC_TEST_UNIT_READY_TEXT));
    });
}

TEST_F(TestDlgTest, TestUnitReadyShowsOKOrLeavesTheFieldEmptyWithTheError)
{
    RunBench([&](UiDriver& ui, HWND h) {
        ui.Click(h, IDC_TEST_UNIT_READY);
        EXPECT_EQ("OK", Text(ui, h, IDC_TEST_UNIT_READY_TEXT));
        // Opcode 0x00 is TEST UNIT READY, and exactly one is sent for each press.
        EXPECT_EQ(1u, CountOpcode(0x00));

        // After a failure the field is cleared, not left at the earlier "OK", and the error
        // appears in a message box.
        emu.InjectSense(0x00, SENSE_NOT_READY, 1);
        ui.Click(h, IDC_TEST_UNIT_READY);
        const std::string error = ui.AnswerNextMessageBox(IDOK);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ("", Text(ui, h, IDC_TEST_UNIT_READY_TEXT));
    });
}

TEST_F(TestDlgTest, InquiryShowsVendorProductAndRevision)
{
    // INQUIRY pads the vendor to 8 characters and the product to 16, so the field shows all 28
    // bytes with their padding spaces.
    ASSERT_TRUE(emu.SetIdentity("TARVO", "TX-K480II", "1.07"));
    RunBench([&](UiDriver& ui, HWND h) {
        ui.Click(h, IDC_TEST_INQUIRY);
        EXPECT_EQ("TARVO   TX-K480II       1.07", Text(ui, h, IDC_TEST_INQUIRY_TEXT));
        ASSERT_EQ(1u, CountOpcode(0x12));
        // The CDB asks for 36 bytes, the length InquiryProductText needs to reach byte 35.
        EXPECT_EQ(Bytes({0x12, 0, 0, 0, 36, 0}), Commands()[0].Cdb());

        emu.InjectSense(0x12, SENSE_INTERNAL_FAILURE, 1);
        ui.Click(h, IDC_TEST_INQUIRY);
        EXPECT_FALSE(ui.AnswerNextMessageBox(IDOK).empty());
        EXPECT_EQ("", Text(ui, h, IDC_TEST_INQUIRY_TEXT));
    });
}

TEST_F(TestDlgTest, ReadBufferTimesTheReadsAndNamesSizeAndCount)
{
    RunBench([&](UiDriver& ui, HWND h) {
        // A count of 0 sends no READ BUFFER at all, but the box still appears with 0 ms and a
        // caption naming the size and count.
        ui.SetText(h, IDC_TEST_BYTES, "512");
        ui.SetText(h, IDC_TEST_COUNT, "0");
        ui.Click(h, IDC_TEST_READ_BUFFER);
        HWND hBox = ui.WaitForMessageBox();
        EXPECT_EQ("ReadBuffer 512[Bytes] x 0", ui.Caption(hBox));
        EXPECT_EQ("0 [msec]", ui.MessageBoxText(hBox));
        ui.AnswerMessageBox(hBox, IDOK);
        EXPECT_TRUE(Commands().empty());

        ui.SetText(h, IDC_TEST_BYTES, "256");
        ui.SetText(h, IDC_TEST_COUNT, "3");
        ui.Click(h, IDC_TEST_READ_BUFFER);
        hBox = ui.WaitForMessageBox();
        EXPECT_EQ("ReadBuffer 256[Bytes] x 3", ui.Caption(hBox));
        const std::string time = ui.MessageBoxText(hBox);
        EXPECT_NE(std::string::npos, time.find(" [msec]")) << time;
        ui.AnswerMessageBox(hBox, IDOK);
        const std::vector<ScannerCommand> cmds = Commands();
        // There is one READ BUFFER (0x3B) per counted read. Byte 2 is 0x10, and bytes 6 to 8 carry
        // the size: 00 01 00 is 256.
        ASSERT_EQ(3u, cmds.size());
        for (const ScannerCommand& c : cmds)
            EXPECT_EQ(Bytes({0x3B, 0, 0x10, 0, 0, 0, 0, 0x01, 0x00, 0}), c.Cdb());

        // A failed read ends the test with the device's message, no timing.
        emu.InjectSense(0x3B, SENSE_ADDRESS_OUT_OF_RANGE, 1);
        ui.Click(h, IDC_TEST_READ_BUFFER);
        hBox = ui.WaitForMessageBox();
        // A failed read shows the device's error instead, so the caption is no longer the timing
        // caption.
        EXPECT_NE("ReadBuffer 256[Bytes] x 3", ui.Caption(hBox));
        ui.AnswerMessageBox(hBox, IDOK);
    });
}

TEST_F(TestDlgTest, BlinkPowerLEDTogglesEvenAfterAFailure)
{
    // This collects the control-flag byte of each WRITE BUFFER (0x2A) aimed at the key buffer,
    // using -1 when the data is too short to hold it.
    auto sentBlink = [&]() {
        std::vector<int> out;
        for (const ScannerCommand& c : Commands())
            if (c.Opcode() == 0x2A && c.entry.cdb[2] == KeyBuffer::DataType) {
                const std::vector<BYTE> d = DataOut(c);
                out.push_back(d.size() > KeyBuffer::ControlFlags ? d[KeyBuffer::ControlFlags] : -1);
            }
        return out;
    };
    RunBench([&](UiDriver& ui, HWND h) {
        // The blink state is static, so it survives between dialogs. The first press sends the
        // opposite of the current state, and two presses restore it.
        const BOOL before = CTestDlg::IsPowerLEDBlinking();
        const int first = before ? 0 : KeyBuffer::ControlBlink;
        const int second = before ? KeyBuffer::ControlBlink : 0;
        ui.Click(h, IDC_TEST_BLINK);
        ui.Click(h, IDC_TEST_BLINK);
        EXPECT_EQ((std::vector<int>{first, second}), sentBlink());
        EXPECT_EQ(before, CTestDlg::IsPowerLEDBlinking());

        // A failing press shows nothing and still turns the flag.
        emu.ClearLog();
        // The failing write shows no box, but the flag still flips. The next press therefore sends
        // the second value and brings the state back to where it started.
        emu.InjectSense(0x2A, SENSE_INVALID_FIELD_IN_CDB, 1);
        ui.Click(h, IDC_TEST_BLINK);
        EXPECT_NE(before, CTestDlg::IsPowerLEDBlinking());
        ui.Click(h, IDC_TEST_BLINK);
        EXPECT_EQ((std::vector<int>{first, second}), sentBlink());
        EXPECT_EQ(before, CTestDlg::IsPowerLEDBlinking());
    });
}

TEST_F(TestDlgTest, ObjectPositionSendsTypeTwoAndShowsItsError)
{
    RunBench([&](UiDriver& ui, HWND h) {
        ui.Click(h, IDC_TEST_OBJECT_POSITION);
        ASSERT_EQ(1u, CountOpcode(0x31));
        // OBJECT POSITION (0x31) goes out with type 2 in byte 1 and all other bytes zero.
        EXPECT_EQ(Bytes({0x31, 2, 0, 0, 0, 0, 0, 0, 0, 0}), Commands()[0].Cdb());
        emu.InjectSense(0x31, SENSE_NO_PAGE_IN_FEEDER, 1);
        ui.Click(h, IDC_TEST_OBJECT_POSITION);
        // The injected sense comes back as its readable text in the message box.
        EXPECT_EQ("No page was found in the feeder.", ui.AnswerNextMessageBox(IDOK));
    });
}

TEST_F(TestDlgTest, SerialNumberSetWritesFifteenCharactersAndGetReadsThem)
{
    RunBench([&](UiDriver& ui, HWND h) {
        // Nineteen characters are typed. Set does not reread, so the edit still shows all of them.
        ui.SetText(h, IDC_TEST_SERIAL, "ABCDEFGHIJKLMNOPQRS");
        ui.Click(h, IDC_TEST_SERIAL_SET);
        EXPECT_EQ("ABCDEFGHIJKLMNOPQRS", Text(ui, h, IDC_TEST_SERIAL)) << "not refreshed";
        const std::vector<BYTE> page = Page(0x8C, 0);
        const std::string field(page.begin() + CounterPage::SerialNumber,
                                page.begin() + CounterPage::SerialNumber + CounterPage::SerialNumberLength);
        // The 16-byte serial field holds the first 15 characters followed by a terminating NUL.
        EXPECT_EQ(std::string("ABCDEFGHIJKLMNO") + '\0', field);
        ui.SetText(h, IDC_TEST_SERIAL, "");
        ui.Click(h, IDC_TEST_SERIAL_GET);
        // Get reads the page again, so the cleared edit shows only the 15 stored characters.
        EXPECT_EQ("ABCDEFGHIJKLMNO", Text(ui, h, IDC_TEST_SERIAL));
    });
}

TEST_F(TestDlgTest, DelaySetWritesAtoisLowBytesByTheTableAndReadsBack)
{
    RunBench([&](UiDriver& ui, HWND h) {
        const std::pair<int, const char*> typed[] = {
            {IDC_TEST_DELAY_COLOR_150, "10"}, {IDC_TEST_DELAY_COLOR_200, "300"}, {IDC_TEST_DELAY_COLOR_300, "abc"},
            {IDC_TEST_DELAY_COLOR_600, "-1"}, {IDC_TEST_DELAY_GRAY_300, "7"},    {IDC_TEST_DELAY_GRAY_600, "255"}};
        for (const auto& t : typed)
            ui.SetText(h, t.first, t.second);
        ui.Click(h, IDC_TEST_DELAY_SET);
        const std::vector<ScannerCommand> cmds = Commands();
        // Set writes the record and then reads it back, so exactly two vendor commands are sent.
        ASSERT_EQ(2u, cmds.size());
        EXPECT_EQ(Bytes({0xFF, 0, kWriteDelay, 0, 0, 0, 0, 0, 6, 0}), cmds[0].Cdb());
        // Each byte is DelayByteFromText's result: "300" becomes 44, "abc" becomes 0 and "-1"
        // becomes 255.
        EXPECT_EQ(Bytes({10, 44, 0, 255, 7, 255}), DataOut(cmds[0]));
        EXPECT_EQ(Bytes({0xFF, 0, kReadDelay, 0, 0, 0, 0, 0, 6, 0}), cmds[1].Cdb());
        EXPECT_EQ(Bytes({10, 44, 0, 255, 7, 255}), emu.VendorItem("delay"));
        // The edits are refilled from the read-back values, not left with the typed text.
        EXPECT_EQ("44", Text(ui, h, IDC_TEST_DELAY_COLOR_200));
        EXPECT_EQ("0", Text(ui, h, IDC_TEST_DELAY_COLOR_300));
        EXPECT_EQ("255", Text(ui, h, IDC_TEST_DELAY_COLOR_600));

        // The device keeps what it holds after a refused write; Get shows it.
        emu.ClearLog();
        // A refused write makes the handler stop at the error without reading back. The device
        // keeps 7 for gray 300, and Get shows that value rather than the typed 99.
        emu.InjectSense(EMU_VENDOR_COMMAND(kWriteDelay), 0x05, 0x26, 0x00, 1);
        ui.SetText(h, IDC_TEST_DELAY_GRAY_300, "99");
        ui.Click(h, IDC_TEST_DELAY_SET);
        EXPECT_FALSE(ui.AnswerNextMessageBox(IDOK).empty());
        EXPECT_EQ(0u, CountVendor(kReadDelay)) << "the handler ends at the error";
        ui.Click(h, IDC_TEST_DELAY_GET);
        EXPECT_EQ("7", Text(ui, h, IDC_TEST_DELAY_GRAY_300));
    });
}

TEST_F(TestDlgTest, CheckSumShowsEachAreaInEightLowerCaseDigits)
{
    // Something of our own at the start of each area.
    const DWORD starts[] = {0x10000000, 0x10010000, 0x10100000, 0x10800000};
    const DWORD lengths[] = {0x10000, 0x70000, 0x700000, 0x700000};
    const int edits[] = {IDC_TEST_SUM_BOOT, IDC_TEST_SUM_MAIN, IDC_TEST_SUM_FIRST, IDC_TEST_SUM_SECOND};
    for (int i = 0; i < 4; ++i) {
        // Each area gets different leading bytes (0x12 + i), so the four sums differ and no edit
        // can pass while showing another area's sum.
        const std::vector<BYTE> bytes = Bytes({0x12 + i, 0x00, 0xAB, 0x3C, 0x00, 0x00, 0x7F});
        ASSERT_TRUE(emu.SetFlash(starts[i], bytes.data(), (DWORD)bytes.size()));
    }
    RunBench([&](UiDriver& ui, HWND h) {
        ui.Click(h, IDC_TEST_CHECKSUM);
        for (int i = 0; i < 4; ++i) {
            std::vector<BYTE> flash(lengths[i]);
            ASSERT_TRUE(emu.GetFlash(starts[i], flash.data(), lengths[i]));
            char expected[16];
            // The expected sum is computed over each area's full length from the same flash
            // contents, in lowercase "%08x".
            wsprintfA(expected, "%08x", (unsigned)TxFlash::ChecksumAdd(0, flash.data(), flash.size()));
            EXPECT_EQ(expected, Text(ui, h, edits[i])) << i;
            const std::string shown = Text(ui, h, edits[i]);
            EXPECT_EQ(8u, shown.size());
            EXPECT_EQ(std::string::npos, shown.find_first_of("ABCDEF")) << shown;
        }
        // In the order boot, main, first, second.
        std::vector<DWORD> ranges;
        // Each checksum request is vendor code 0xB2, with the area's start as the first DWORD of
        // its data. Their order must be boot, main, first, second.
        for (const ScannerCommand& c : Commands())
            if (c.Opcode() == 0xFF && c.entry.cdb[2] == 0xB2)
                ranges.push_back(DevicePage::GetDword(DataOut(c).data(), 0));
        EXPECT_EQ((std::vector<DWORD>{starts[0], starts[1], starts[2], starts[3]}), ranges);
    });
}

TEST_F(TestDlgTest, RestartButtonsRestartWaitOrTellAndFindTheScannerAgain)
{
    // A restart time of 0 brings the device back at once, so only the dialog's own waits are
    // recorded.
    emu.SetRestartTime(0);
    const struct {
        int button;
        BYTE code;
        const char* message;  // null: waits 4 s instead
        BOOL bootMode;
    } cases[] = {
        {IDC_TEST_RESELECT_WAIT, 0xC7, nullptr, FALSE},
        {IDC_TEST_BOOT_WAIT, 0x65, nullptr, TRUE},
        {IDC_TEST_RESELECT, 0xC7, "reset", FALSE},
        {IDC_TEST_BOOT, 0x65, "boot", TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        emu.Reset();
        emu.SetRestartTime(0);
        s_waits.clear();
        // The boot-mode flag starts at the opposite of the expected value, so the check below
        // proves that the button set it.
        scanner->m_bBootMode = !c.bootMode;
        RunBench([&](UiDriver& ui, HWND h) {
            ui.Click(h, c.button);
            if (c.message) {
                EXPECT_EQ(c.message, ui.AnswerNextMessageBox(IDOK));
            }
            ASSERT_TRUE(ui.WaitFor([&] { return ui.IsEnabled(h); }, ui.Timeout()));
            ui.Sync();
            // The waiting buttons record a single 4000 ms wait and show no box. The telling
            // buttons show a box and record no wait.
            EXPECT_EQ(c.message ? std::vector<DWORD>{} : std::vector<DWORD>{4000}, s_waits);
            const std::vector<ScannerCommand> cmds = Commands();
            ASSERT_FALSE(cmds.empty());
            // The first command sent is the vendor restart, 0xC7 for reselect or 0x65 for boot.
            // Later commands come from finding the scanner again.
            EXPECT_EQ(Bytes({0xFF, 0, c.code, 0, 0, 0, 0, 0, 0, 0}), cmds[0].Cdb());
            EXPECT_GT(cmds.size(), 1u) << "the scanner was found again";
            EXPECT_EQ(c.bootMode, scanner->m_bBootMode);
            // After a restart the scanner is selected again through the STI interface.
            EXPECT_EQ(CScanner::UseSti, scanner->m_nUseIF);
        });
    }
}

TEST_F(TestDlgTest, UnloadTellsAndFindsTheScannerAgain)
{
    RunBench([&](UiDriver& ui, HWND h) {
        ui.Click(h, IDC_TEST_UNLOAD);
        EXPECT_EQ("Unloaded", ui.AnswerNextMessageBox(IDOK));
        ASSERT_TRUE(ui.WaitFor([&] { return ui.IsEnabled(h); }, ui.Timeout()));
        ui.Sync();
        // The new probe sends at least one INQUIRY, and the next TEST UNIT READY works on the
        // found device.
        EXPECT_GE(CountOpcode(0x12), 1u) << "INQUIRY of the new probe";
        ui.Click(h, IDC_TEST_UNIT_READY);
        EXPECT_EQ("OK", Text(ui, h, IDC_TEST_UNIT_READY_TEXT));
    });
}

TEST_F(TestDlgTest, ReconnectTestCountsDownInTheTriesField)
{
    const struct {
        // The device is held away and released at the wait with this number. The fake sleep calls
        // s_onWait after recording each wait.
        size_t releaseAtWait;  // the device comes back at this wait (0: never)
        const char* shown;
        size_t waits;
    } cases[] = {
        {1, "9", 1},   // back during the settling wait: the first try finds it
        {4, "6", 4},   // back during the third retry wait: the fourth try finds it
        {0, "0", 10},  // never: ten tries, nine retry waits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        emu.Reset();
        emu.SetRestartTime(0);
        // The device stays absent until s_onWait releases it, or until the loop's end does.
        emu.HoldAway(TRUE);
        s_waits.clear();
        s_onWait = [&](size_t n) {
            if (n == c.releaseAtWait)
                emu.HoldAway(FALSE);
        };
        RunBench([&](UiDriver& ui, HWND h) {
            ui.Click(h, IDC_TEST_RECONNECT);
            ASSERT_TRUE(ui.WaitFor([&] { return ui.IsEnabled(h); }, ui.Timeout()));
            ui.Sync();
            EXPECT_EQ(c.shown, Text(ui, h, IDC_TEST_TRIES));
            // The first wait is a 6000 ms settling wait and each retry wait is 1000 ms. Released
            // at wait 4, the waits are 6000, 1000, 1000, 1000, the fourth try finds it, and the
            // field shows 10 - 4 = 6.
            std::vector<DWORD> expected(c.waits, 1000);
            expected[0] = 6000;
            EXPECT_EQ(expected, s_waits);
            // Only one reselect (0xC7) is sent however many tries follow.
            EXPECT_EQ(1u, CountVendor(0xC7));
            if (c.releaseAtWait) {
                ui.Click(h, IDC_TEST_UNIT_READY);
                EXPECT_EQ("OK", Text(ui, h, IDC_TEST_UNIT_READY_TEXT));
            }
        });
        // The device is released and the callback removed, so neither carries into the next case
        // or into TearDown.
        emu.HoldAway(FALSE);
        s_onWait = nullptr;
    }
}

TEST_F(TestDlgTest, ReconnectTestShowsAFailedReselect)
{
    // A failed reselect ends the test before any wait, and the tries field stays empty.
    emu.InjectSense(EMU_VENDOR_COMMAND(0xC7), 0x05, 0x20, 0x00, 1);
    RunBench([&](UiDriver& ui, HWND h) {
        ui.Click(h, IDC_TEST_RECONNECT);
        // The worker's box belongs to the wait box, which it disables.
        HWND hWait = ui.WaitForWindow(
            [](HWND w) { return !UiDriver::IsMessageBox(w) && ::GetDlgItem(w, IDC_WAIT_TEXT); }, "the wait box");
        HWND hBox = nullptr;
        // The error box is owned by the wait box, not by the dialog, so it is looked up from the
        // wait box.
        ASSERT_TRUE(ui.WaitFor([&] { return (hBox = FindOwnedMessageBox(hWait)) != nullptr; }, ui.Timeout()));
        EXPECT_FALSE(ui.MessageBoxText(hBox).empty());
        ui.AnswerMessageBox(hBox, IDOK);
        ASSERT_TRUE(ui.WaitFor([&] { return ui.IsEnabled(h); }, ui.Timeout()));
        EXPECT_TRUE(s_waits.empty());
        EXPECT_EQ("", Text(ui, h, IDC_TEST_TRIES));
    });
}

TEST_F(TestDlgTest, SubDialogButtonsOpenTheirDialogs)
{
    const struct {
        int button;
        const char* caption;
        int close;
    } cases[] = {
        {IDC_TEST_TEMP_DESCRIPTOR, "Temp Descriptor ID", IDCANCEL},
        {IDC_TEST_REGIST_DATA, "K480IITool", IDCANCEL},
        {IDC_TEST_SCANNER_CFG, "Scanner Configration", IDC_CFG_CLOSE},
        {IDC_TEST_SLEEP, "Dialog", IDCANCEL},
        {IDC_TEST_DUMMY_SCAN, "Dialog", IDOK},
    };
    // Each sub-dialog is modal: the test dialog stays disabled until the dialog's own close button
    // is pressed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        RunBench([&](UiDriver& ui, HWND h) {
            ui.Click(h, c.button);
            HWND hSub = ui.WaitForDialog(c.caption);
            EXPECT_NE(h, hSub);
            EXPECT_FALSE(IsWindowEnabled(h));
            if (c.button == IDC_TEST_DUMMY_SCAN) {
                EXPECT_NE(nullptr, GetDlgItem(hSub, IDC_DUMMY_SCAN_MODE));
            }
            if (c.button == IDC_TEST_SLEEP) {
                EXPECT_NE(nullptr, GetDlgItem(hSub, IDC_SLEEP_TIME_EDIT));
            }
            ui.Click(hSub, c.close);
            ASSERT_TRUE(ui.WaitFor([&] { return IsWindowEnabled(h) != FALSE; }, ui.Timeout()));
        });
    }
}

TEST_F(TestDlgTest, ResetAndProbeWaitsForTheScannerAndFindsItAgain)
{
    ASSERT_NE(nullptr, emu.RegisterArrivalWindow) << "the stand-in announces no arrivals";
    // The arrival-box's device notifications go to the emulator's functions, so the emulated
    // device's return is announced to it.
    CWaitDeviceArrival::SetDeviceNotificationFunctions(
        reinterpret_cast<PFN_REGISTERDEVICENOTIFICATIONA>(emu.RegisterArrivalWindow),
        reinterpret_cast<PFN_UNREGISTERDEVICENOTIFICATION>(emu.UnregisterArrivalWindow));
    // The device comes back after 200 ms. The 60 s limit also covers the 4 s probe after the
    // device arrives.
    emu.SetRestartTime(200);
    RunBench(
        [&](UiDriver& ui, HWND h) {
            ui.Click(h, IDC_TEST_RESET_PROBE);
            HWND hWait = ui.WaitForWindow(
                [](HWND w) { return !UiDriver::IsMessageBox(w) && ::GetDlgItem(w, IDC_WAIT_TEXT); },
                "the arrival box");
            // Back after 0.2 s, probed 4 s after its arrival.
            ui.WaitUntilClosed(hWait);
            ASSERT_TRUE(ui.WaitFor([&] { return ui.IsEnabled(h); }, ui.Timeout()));
            ui.Sync();
            EXPECT_EQ(1u, CountVendor(0xC7));
            // Two INQUIRYs are needed: one from the arrival box's probe and one from the new
            // selection.
            EXPECT_GE(CountOpcode(0x12), 2u) << "the box's probe and the new selection";
            ui.Click(h, IDC_TEST_UNIT_READY);
            EXPECT_EQ("OK", Text(ui, h, IDC_TEST_UNIT_READY_TEXT));
        },
        60000);
    // The notification functions are set back to null so later tests get the default ones.
    CWaitDeviceArrival::SetDeviceNotificationFunctions(nullptr, nullptr);
}
