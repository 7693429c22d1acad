// The A/D converter monitor: readings from the emulated scanner's planned
// sequence shown as they come (count 1) or averaged, the count edit's
// checks, the profile, and the double-feed detection mode.
#include "ADConDlg.h"
#include "DeviceDialogFixture.h"

#include <commctrl.h>
#include <string>

namespace {

// Tests the A/D converter monitor dialog against the emulated scanner. A planned sequence of
// 16-byte readings is loaded into the emulator. Each test opens the dialog through Run, drives its
// controls with a UiDriver script and closes it, then checks the texts shown, the count kept in
// the profile under kCaption and kEntry, and the commands the emulator logged. The first test
// calls the averaging, parsing and formatting helpers directly.
const char kCaption[] = "AD Converter Moniter";
const char kEntry[] = "Chata Count";

typedef std::vector<BYTE> Reading;

// A reading whose first channels are given, the rest 0x33.
Reading MakeReading(std::initializer_list<int> first)
{
    // Sixteen channels per reading; the 0x33 filler shows as "33h" and "051" in the dialog.
    Reading r(16, 0x33);
    size_t i = 0;
    for (int v : first)
        r[i++] = (BYTE)v;
    return r;
}

int DecId(int channel)
{
    // Channels 0 to 11 map to ids 1106 to 1117 and channels 12 to 15 map to 1119 to 1122, so 1118
    // is skipped: channel 11 gives 1117, channel 12 gives 1119.
    return channel < 12 ? 1106 + channel : 1107 + channel;
}

class ADConDialogTest : public DeviceDialogTest {
protected:
    void TearDown() override
    {
        // Clears the planned sequence so the next test starts without one.
        emu.SetAdSequence(nullptr, 0);
        DeviceDialogTest::TearDown();
    }
    void PlanReadings(const std::vector<Reading>& readings)
    {
        // The readings go in back to back, 16 bytes each, with the number of readings as the
        // count.
        std::vector<BYTE> all;
        for (const Reading& r : readings)
            all.insert(all.end(), r.begin(), r.end());
        ASSERT_TRUE(emu.SetAdSequence(all.data(), (DWORD)readings.size()));
    }
    // The stored count, or -1 when none is stored.
    int StoredCount() { return (int)m_app->GetProfileInt(kCaption, kEntry, -1); }

    INT_PTR Run(const std::function<void(UiDriver&, HWND)>& script)
    {
        CADConDlg dlg;
        // Every script ends with a click on Close, so whatever the dialog does on closing runs
        // after the script's own checks.
        return RunTranslatedDialog(dlg, CADConDlg::IDD, [&](UiDriver& ui) {
            HWND h = ui.WaitForDialog(kCaption);
            script(ui, h);
            ui.Click(h, IDC_ADCON_CLOSE);
        });
    }
    // Until the channel shows these texts (several ticks at most).
    static bool WaitForChannel(UiDriver& ui, HWND h, int channel, const std::string& hex, const std::string& dec)
    {
        return ui.WaitFor(
            [&] { return ui.Text(h, IDC_ADCON_HEX_FIRST + channel) == hex && ui.Text(h, DecId(channel)) == dec; },
            10000);
    }
    struct Shown {
        int channel;
        const char* hex;
        const char* dec;
    };
    // Until the channels show these texts together: every text is read again
    // in each try, so a tick between two reads never pairs one reading's
    // channel with another's.
    static bool WaitForChannels(UiDriver& ui, HWND h, std::initializer_list<Shown> shown)
    {
        return ui.WaitFor(
            [&] {
                for (const Shown& s : shown)
                    if (ui.Text(h, IDC_ADCON_HEX_FIRST + s.channel) != s.hex || ui.Text(h, DecId(s.channel)) != s.dec)
                        return false;
                return true;
            },
            10000);
    }
};

size_t CountReads(const std::vector<ScannerCommand>& commands)
{
    size_t n = 0;
    for (const ScannerCommand& c : commands)
        n += c.Opcode() == 0xFF && c.entry.cdb[2] == 0x55;
    return n;
}

size_t FailedReads(const std::vector<ScannerCommand>& commands)
{
    size_t n = 0;
    for (const ScannerCommand& c : commands)
        n += c.Opcode() == 0xFF && c.entry.cdb[2] == 0x55 && !c.entry.good;
    return n;
}

} // namespace

TEST(ADConValues, HistoryKeepsTheLastCountReadingsAndFormats)
{
    CMsgBuffer history;
    CByteArray reading;
    reading.SetSize(16);
    // Five readings with every byte equal to i are appended with count 3, so only readings 3, 4
    // and 5 stay: 3 × 16 = 48 bytes, starting with 3 and ending with 5.
    for (int i = 1; i <= 5; ++i) {
        for (int c = 0; c < 16; ++c)
            reading[c] = (BYTE)i;
        AppendAdReading(history, reading, 3);
    }
    ASSERT_EQ(48, history.GetSize());
    EXPECT_EQ(3, history[0]);
    EXPECT_EQ(5, history[47]);
    // A count of 1 cuts the history down to the newest reading alone.
    AppendAdReading(history, reading, 1);
    EXPECT_EQ(16, history.GetSize());
    AppendAdReading(history, reading, 0);  // out of range: one reading
    EXPECT_EQ(16, history.GetSize());

    // Counts outside 1 to 30 fall back to 1.
    EXPECT_EQ(1, UsableAdCount(0));
    EXPECT_EQ(1, UsableAdCount(31));
    EXPECT_EQ(30, UsableAdCount(30));
    int n = 0;
    for (const char* bad : {"", "0", "31", "-1", "2x", "abc"})
        EXPECT_FALSE(ParseAdCount(bad, &n)) << bad;
    EXPECT_TRUE(ParseAdCount("30", &n));
    EXPECT_EQ(30, n);
    EXPECT_EQ("0Bh", std::string((const char*)FormatAdHex(11)));
    EXPECT_EQ("FFh", std::string((const char*)FormatAdHex(255)));
    EXPECT_EQ("011", std::string((const char*)FormatAdDec(11)));
    EXPECT_EQ("255", std::string((const char*)FormatAdDec(255)));
}

TEST_F(ADConDialogTest, CountOneShowsEachReadingUnaveraged)
{
    // The two readings alternate. Channel 0 goes 10h, 20h, 10h, and so on.
    PlanReadings({MakeReading({0x10, 0xF0}), MakeReading({0x20, 0x00})});
    Run([&](UiDriver& ui, HWND h) {
        EXPECT_EQ("1", ui.Text(h, IDC_ADCON_AVERAGE));
        // Averaged over two, channel 0 would stay at 18h and never show
        // either reading; channel 15 reads 33h in both.
        for (int round = 0; round < 2; ++round) {
            EXPECT_TRUE(WaitForChannels(ui, h, {{0, "10h", "016"}, {1, "F0h", "240"}, {15, "33h", "051"}}));
            EXPECT_TRUE(WaitForChannels(ui, h, {{0, "20h", "032"}, {1, "00h", "000"}, {15, "33h", "051"}}));
        }
    });
}

TEST_F(ADConDialogTest, AveragesOverTheStoredCountRoundHalvesUp)
{
    m_app->WriteProfileInt(kCaption, kEntry, 4);
    // Any four readings in a row hold each of these once.
    PlanReadings({MakeReading({10, 1, 0, 0}), MakeReading({11, 2, 0, 0}), MakeReading({11, 2, 1, 0}),
                  MakeReading({12, 2, 1, 1})});
    Run([&](UiDriver& ui, HWND h) {
        EXPECT_EQ("4", ui.Text(h, IDC_ADCON_AVERAGE));
        // Five reads make sure the history holds four readings before the average is checked.
        // Channel 0 sums 10 + 11 + 11 + 12 = 44.
        ASSERT_TRUE(ui.WaitFor([&] { return CountReads(Commands()) >= 5; }, 10000));
        EXPECT_TRUE(WaitForChannel(ui, h, 0, "0Bh", "011"));  // (44 + 2) / 4
        EXPECT_TRUE(WaitForChannel(ui, h, 1, "02h", "002"));  // (7 + 2) / 4
        EXPECT_TRUE(WaitForChannel(ui, h, 2, "01h", "001"));  // (2 + 2) / 4
        EXPECT_TRUE(WaitForChannel(ui, h, 3, "00h", "000"));  // (1 + 2) / 4
    });
    // Unchanged: written back as it was (not rewritten).
    EXPECT_EQ(4, StoredCount());
}

TEST_F(ADConDialogTest, ZeroOrThirtyOneTypedRestoresThePreviousCount)
{
    m_app->WriteProfileInt(kCaption, kEntry, 4);
    Run([&](UiDriver& ui, HWND h) {
        // EM_REPLACESEL puts the whole text in at once, so the check sees an entire out-of-range
        // value rather than single keystrokes.
        for (const char* typed : {"0", "31"}) {
            SCOPED_TRACE(typed);
            HWND hEdit = ui.Control(h, IDC_ADCON_AVERAGE);
            SendMessageA(hEdit, EM_SETSEL, 0, -1);
            SendMessageA(hEdit, EM_REPLACESEL, TRUE, (LPARAM)typed);
            ui.Sync();
            EXPECT_EQ("4", ui.Text(h, IDC_ADCON_AVERAGE));
        }
        // Typing "0" through the driver must restore 4 in the same way.
        ui.Type(h, IDC_ADCON_AVERAGE, "0");
        EXPECT_EQ("4", ui.Text(h, IDC_ADCON_AVERAGE));
    });
    EXPECT_EQ(4, StoredCount());
}

TEST_F(ADConDialogTest, TheCountIsStoredOnlyWhenChanged)
{
    // A dialog closed without a change leaves the profile without an entry.
    Run([&](UiDriver&, HWND) {});
    EXPECT_EQ(-1, StoredCount());
    Run([&](UiDriver& ui, HWND h) {
        ui.Type(h, IDC_ADCON_AVERAGE, "7");
        EXPECT_EQ("7", ui.Text(h, IDC_ADCON_AVERAGE));
    });
    EXPECT_EQ(7, StoredCount());
    // The spin's arrow key steps the count too.
    Run([&](UiDriver& ui, HWND h) {
        EXPECT_EQ("7", ui.Text(h, IDC_ADCON_AVERAGE));
        // Typing the stored 7 again changes nothing by itself; only the arrow key's step to 8 is
        // stored.
        ui.Type(h, IDC_ADCON_AVERAGE, "7");
        ui.PressKey(VK_UP);
        EXPECT_EQ("8", ui.Text(h, IDC_ADCON_AVERAGE));
    });
    EXPECT_EQ(8, StoredCount());
}

TEST_F(ADConDialogTest, AStoredCountOutOfRangeIsUsedAsOne)
{
    m_app->WriteProfileInt(kCaption, kEntry, 99);
    PlanReadings({MakeReading({0x10}), MakeReading({0x20})});
    Run([&](UiDriver& ui, HWND h) {
        // 99 is shown and used as 1, but it stays in the profile because the count was never
        // changed.
        EXPECT_EQ("1", ui.Text(h, IDC_ADCON_AVERAGE));
        EXPECT_TRUE(WaitForChannel(ui, h, 0, "10h", "016"));
        EXPECT_TRUE(WaitForChannel(ui, h, 0, "20h", "032"));
    });
    EXPECT_EQ(99, StoredCount());
}

TEST_F(ADConDialogTest, FailedReadingsKeepTheDisplay)
{
    PlanReadings({MakeReading({0x10})});
    Run([&](UiDriver& ui, HWND h) {
        EXPECT_TRUE(WaitForChannel(ui, h, 0, "10h", "016"));
        // Reads fail before the new value is there: the timer goes on reading.
        emu.InjectSense(EMU_VENDOR_COMMAND(0x55), 4, 0x44, 0, 100000);
        PlanReadings({MakeReading({0x20})});
        // Three failed reads show that the timer keeps polling while the old display stays.
        ASSERT_TRUE(ui.WaitFor([&] { return FailedReads(Commands()) >= 3; }, 10000));
        ui.Sync();
        EXPECT_EQ("10h", ui.Text(h, IDC_ADCON_HEX_FIRST));
        EXPECT_EQ("016", ui.Text(h, DecId(0)));
        emu.ClearFaults();
        // No message box stands in the way: the next reading shows.
        EXPECT_TRUE(WaitForChannel(ui, h, 0, "20h", "032"));
    });
}

TEST_F(ADConDialogTest, DfdAdjustTogglesTheModeAndClosingSwitchesItOffOnce)
{
    Run([&](UiDriver& ui, HWND h) {
        ui.Click(h, IDC_ADCON_DFD);
        EXPECT_TRUE(ui.IsChecked(h, IDC_ADCON_DFD));
        EXPECT_EQ(Bytes({1}), emu.VendorItem("dfdMode"));
        ui.Click(h, IDC_ADCON_DFD);
        EXPECT_FALSE(ui.IsChecked(h, IDC_ADCON_DFD));
        // A failed command leaves the mode and the button.
        emu.InjectSense(EMU_VENDOR_COMMAND(0xC9), 4, 0x44, 0, 1);
        ui.Click(h, IDC_ADCON_DFD);
        EXPECT_FALSE(ui.IsChecked(h, IDC_ADCON_DFD));
        ui.Click(h, IDC_ADCON_DFD);
        EXPECT_TRUE(ui.IsChecked(h, IDC_ADCON_DFD));
    });
    // The five sends are: on, off, the failed on, on again, and the single off sent on closing.
    EXPECT_EQ((std::vector<std::vector<BYTE>>{{1}, {0}, {1}, {1}, {0}}), VendorDataOut(0xC9, 1));
    EXPECT_EQ(Bytes({0}), emu.VendorItem("dfdMode"));
}

TEST_F(ADConDialogTest, ClosingWithTheModeOffSendsNothing)
{
    Run([&](UiDriver& ui, HWND h) {
        ui.Click(h, IDC_ADCON_DFD);
        ui.Click(h, IDC_ADCON_DFD);
    });
    // Both sends come from the clicks; closing with the mode off adds none.
    EXPECT_EQ(2u, VendorDataOut(0xC9, 1).size());
}

TEST_F(ADConDialogTest, TheSequenceRepeatsAndBecomesTheItem)
{
    PlanReadings({MakeReading({1}), MakeReading({2})});
    CByteArray r;
    const int expected[] = {1, 2, 1};
    // The sequence wraps around (1, 2, 1), and each reading also becomes the emulator's
    // adConverter item.
    for (int e : expected) {
        scanner->CmdReadADConverter(r);
        EXPECT_EQ(e, r[0]);
        EXPECT_EQ(e, emu.VendorItem("adConverter")[0]);
    }
    emu.SetAdSequence(nullptr, 0);
    // With the sequence cleared, the read returns the item left by the last reading, which is 1.
    scanner->CmdReadADConverter(r);
    EXPECT_EQ(1, r[0]);
}
