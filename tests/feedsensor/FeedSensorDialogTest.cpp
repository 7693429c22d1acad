// The feed-sensor adjustment dialog: the value read at opening and after
// every write, the limit of 255, negative and non-numeric entries, Esc
// writing and staying open, and device errors.
#include "FeedSensorAdjustmentDlg.h"
#include "DeviceDialogFixture.h"

namespace {

const char kCaption[] = "Feed Sensor Adjustment";

class FeedSensorDialogTest : public DeviceDialogTest {
protected:
    void SetUp() override
    {
        DeviceDialogTest::SetUp();
        if (!HasFatalFailure())
            SetLevel(0x0180);
    }
    void SetLevel(WORD w)
    {
        // The level is stored high byte first, so 0x0180 is the 384 the dialog shows.
        const BYTE v[2] = {(BYTE)(w >> 8), (BYTE)w};
        ASSERT_TRUE(emu.SetVendorItem("feedSensorLevel", v, 2));
    }
    // Each write is logged as vendor data out with code 0x4E and two bytes.
    std::vector<std::vector<BYTE>> Writes() const { return VendorDataOut(0x4E, 2); }
    INT_PTR Run(const std::function<void(UiDriver&, HWND)>& script)
    {
        CFeedSensorAdjustmentDlg dlg;
        // After the script runs, OK closes the dialog, so every run ends with IDOK.
        return RunTranslatedDialog(dlg, CFeedSensorAdjustmentDlg::IDD, [&](UiDriver& ui) {
            HWND h = ui.WaitForDialog(kCaption);
            script(ui, h);
            ui.Click(h, IDOK);
        });
    }
};

} // namespace

TEST(FeedSensorValue, AboveTheLimitIsCutAndTheRestPasses)
{
    // Only values above 255 are cut to 255; zero and negative values pass unchanged.
    const int cases[][2] = {{300, 255}, {256, 255}, {255, 255}, {0, 0}, {-2, -2}, {-40000, -40000}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], FeedSensorValueToWrite(c[0])) << c[0];
}

TEST_F(FeedSensorDialogTest, ShowsTheValueAndCloseEndsWithOk)
{
    INT_PTR r = Run([&](UiDriver& ui, HWND h) { EXPECT_EQ("384", ui.Text(h, IDC_FEED_SENSOR_VALUE)); });
    EXPECT_EQ(IDOK, r);
    EXPECT_TRUE(Writes().empty());
}

TEST_F(FeedSensorDialogTest, AFailedReadShowsZero)
{
    // The read (code 0x4D) fails with this sense, so the field shows 0.
    emu.InjectSense(EMU_VENDOR_COMMAND(0x4D), 4, 0x44, 0, 1);
    Run([&](UiDriver& ui, HWND h) { EXPECT_EQ("0", ui.Text(h, IDC_FEED_SENSOR_VALUE)); });
}

TEST_F(FeedSensorDialogTest, SetWritesTheEnteredValueAsSixteenBits)
{
    const struct {
        const char* text;
        std::vector<BYTE> sent;
        const char* shown;
    } cases[] = {
        {"300", {0x00, 0xFF}, "255"},
        {"17", {0x00, 0x11}, "17"},
        {"-2", {0xFF, 0xFE}, "65534"},
        {"abc", {0x00, 0x00}, "0"},
        {"", {0x00, 0x00}, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The level and the log are reset for each case, so Writes() holds only this case's write.
        SetLevel(0x0180);
        emu.ClearLog();
        Run([&](UiDriver& ui, HWND h) {
            ui.SetText(h, IDC_FEED_SENSOR_VALUE, c.text);
            // Cancel writes the entry and then reads the level back into the field. So -2, sent as
            // 0xFFFE, reads back as 65534, and text that is not a number goes out as 0.
            ui.Click(h, IDCANCEL);
            EXPECT_EQ(c.shown, ui.Text(h, IDC_FEED_SENSOR_VALUE));
        });
        EXPECT_EQ(std::vector<std::vector<BYTE>>{c.sent}, Writes());
    }
}

TEST_F(FeedSensorDialogTest, TheValueShownAfterSetIsTheOneReadBack)
{
    Run([&](UiDriver& ui, HWND h) {
        ui.SetText(h, IDC_FEED_SENSOR_VALUE, "300");
        emu.InjectSense(EMU_VENDOR_COMMAND(0x4E), 4, 0x44, 0, 1);
        ui.Click(h, IDCANCEL);
        // The write failed without a message; the scanner still has 384.
        EXPECT_EQ("384", ui.Text(h, IDC_FEED_SENSOR_VALUE));
    });
    // The failed write left the stored level at 0x0180.
    EXPECT_EQ(Bytes({0x01, 0x80}), emu.VendorItem("feedSensorLevel"));
}

TEST_F(FeedSensorDialogTest, EscWritesAndKeepsTheDialogOpen)
{
    Run([&](UiDriver& ui, HWND h) {
        ui.Type(h, IDC_FEED_SENSOR_VALUE, "42");
        ui.PressKey(VK_ESCAPE);
        // Esc writes once and leaves the dialog open. WM_CLOSE below does the same, which makes
        // two writes.
        ASSERT_TRUE(ui.WaitFor([&] { return Writes().size() == 1; }, ui.Timeout()));
        ui.Sync();
        EXPECT_TRUE(IsWindowVisible(h));
        EXPECT_EQ("42", ui.Text(h, IDC_FEED_SENSOR_VALUE));
        SendMessageA(h, WM_CLOSE, 0, 0);
        ui.Sync();
        EXPECT_TRUE(IsWindowVisible(h));
        EXPECT_EQ(2u, Writes().size());
    });
    // 42 is 0x2A, sent high byte first.
    EXPECT_EQ(Bytes({0x00, 0x2A}), emu.VendorItem("feedSensorLevel"));
}
