// The motor and sensor panel on the emulated scanner.
#include "DCONCheckDlg.h"
#include "DeviceDialogFixture.h"

#include <string>

namespace {

const char kCaption[] = "Dcon Check";

// Ties one status bit to its indicator control and to the bitmaps shown when that bit is set or
// clear. WaitForIndicators checks every row against one status word.
struct IndicatorRow {
    DWORD bit;
    int control;
    int setBitmap;
    int clearBitmap;
};
const IndicatorRow kRows[] = {
    {0x80000000u, IDC_DCON_START_SWITCH, IDB_DCON_START_ON, IDB_DCON_START_OFF},
    {0x08000000u, IDC_DCON_COVER, IDB_DCON_COVER_ON, IDB_DCON_COVER_OFF},
    {0x04000000u, IDC_DCON_DOOR, IDB_DCON_DOOR_ON, IDB_DCON_DOOR_OFF},
    {0x02000000u, IDC_DCON_REGIST, IDB_DCON_REGIST_ON, IDB_DCON_REGIST_OFF},
    {0x01000000u, IDC_DCON_FEED, IDB_DCON_FEED_ON, IDB_DCON_FEED_OFF},
    {0x00800000u, IDC_DCON_POWER, IDB_DCON_POWER_ON, IDB_DCON_POWER_OFF},
    {0x00200000u, IDC_DCON_CARD_REGI, IDB_DCON_CARD_REGI_ON, IDB_DCON_CARD_REGI_OFF},
    {0x00000080u, IDC_DCON_CARD, IDB_DCON_CARD_ON, IDB_DCON_CARD_OFF},
};

// Describes one adjustable value: its edit, spin, label and Set controls, the code byte that leads
// the 64-byte 0xAF write of its Set button, and the text the edit shows on open.
struct GroupRow {
    int edit, spin, label, set;
    BYTE code;
    const char* shown;  // the emulated unit's value
};
const GroupRow kGroups[] = {
    {IDC_DCON_CAV_EDIT, IDC_DCON_CAV_SPIN, IDC_DCON_CAV_LABEL, IDC_DCON_CAV_SET, 0x23, "160"},
    {IDC_DCON_RSSL_EDIT, IDC_DCON_RSSL_SPIN, IDC_DCON_RSSL_LABEL, IDC_DCON_RSSL_SET, 0x21, "128"},
    {IDC_DCON_RST_EDIT, IDC_DCON_RST_SPIN, IDC_DCON_RST_LABEL, IDC_DCON_RST_SET, 0x41, "192"},
    {IDC_DCON_CAT_EDIT, IDC_DCON_CAT_SPIN, IDC_DCON_CAT_LABEL, IDC_DCON_CAT_SET, 0x43, "192"},
};

class DconCheckDialogTest : public DeviceDialogTest {
protected:
    void TearDown() override
    {
        // Tests take the device away or hold its key. Restoring both lets the next test start on a
        // present unit with no key held.
        emu.SetPresent(TRUE);
        emu.SetKeyHeld(FALSE);
        DeviceDialogTest::TearDown();
    }

    // Stores the word high byte first, the order SensorStatusWord reads it back in: 0x04000000
    // becomes {0x04, 0, 0, 0}.
    void SetStatus(DWORD status)
    {
        const BYTE v[4] = {(BYTE)(status >> 24), (BYTE)(status >> 16), (BYTE)(status >> 8), (BYTE)status};
        ASSERT_TRUE(emu.SetVendorItem("sensorStatus", v, 4));
    }

    // The role is set before the dialog is created, because the role test expects its controls to
    // differ from the moment it opens. The script is always followed by a click on Close.
    INT_PTR Run(int role, CDCONCheckDlg& dlg, const std::function<void(UiDriver&, HWND)>& script)
    {
        AfxSetUserRole(role);
        return RunTranslatedDialog(dlg, CDCONCheckDlg::IDD, [&](UiDriver& ui) {
            HWND h = ui.WaitForDialog(kCaption);
            script(ui, h);
            ui.Click(h, IDC_DCON_CLOSE);
        });
    }

    static HBITMAP Picture(HWND h, int id)
    {
        // Returns the static's current bitmap handle. Tests compare handles with GetPanelBitmap,
        // so a match means the dialog showed that very loaded bitmap.
        return (HBITMAP)SendDlgItemMessageA(h, id, STM_GETIMAGE, IMAGE_BITMAP, 0);
    }
    // Until every indicator shows the picture of its bit in status.
    static bool WaitForIndicators(UiDriver& ui, HWND h, CDCONCheckDlg& dlg, DWORD status)
    {
        // Polls because the indicators change on the dialog's own status reads, not on any call
        // the test makes. It returns false if they do not all match within 10000.
        return ui.WaitFor(
            [&] {
                for (const IndicatorRow& r : kRows)
                    if (Picture(h, r.control) != dlg.GetPanelBitmap((status & r.bit) ? r.setBitmap : r.clearBitmap))
                        return false;
                return true;
            },
            10000);
    }
    static void Choose(UiDriver& ui, HWND h, int id, int index)
    {
        ui.SelectComboItem(h, id, index);
        // The selection notification is sent by hand, so the dialog's handler runs before the test
        // reads the log.
        SendMessageA(h, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), (LPARAM)GetDlgItem(h, id));
        ui.Sync();
    }

    // Returns every 3-byte data-out write of vendor command 0x50, in order.
    std::vector<std::vector<BYTE>> FeedMotor() const { return VendorDataOut(0x50, 3); }
    std::vector<BYTE> LastLed() const
    {
        auto led = VendorDataOut(0x53, 5);
        // Returns empty when no 0x53 write has been logged since the last ClearLog.
        return led.empty() ? std::vector<BYTE>() : led.back();
    }
};

} // namespace

TEST(DconValues, StatusWordAndSpeeds)
{
    const BYTE full[] = {0x80, 0x20, 0x00, 0x80, 0x55};
    // Bytes are read high first and only the first four count, so the fifth byte 0x55 is ignored.
    EXPECT_EQ(0x80200080u, SensorStatusWord(full, 5));
    // Two bytes fill the top of the word and the rest stays zero. A zero count or a null buffer
    // gives 0.
    EXPECT_EQ(0x80200000u, SensorStatusWord(full, 2));
    EXPECT_EQ(0u, SensorStatusWord(full, 0));
    EXPECT_EQ(0u, SensorStatusWord(nullptr, 4));
    const int speeds[] = {100, 200, 300, 400, 600};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(speeds[i], FeedMotorSpeedForIndex(i));
    // Indices outside 0..4 give -1.
    EXPECT_EQ(-1, FeedMotorSpeedForIndex(5));
    EXPECT_EQ(-1, FeedMotorSpeedForIndex(-1));
}

TEST_F(DconCheckDialogTest, OnlyTheAdministratorSeesTheValueGroupsAndTheDialogButtons)
{
    for (int role : {(int)RoleService, (int)RoleAdmin}) {
        SCOPED_TRACE(role);
        const bool admin = role == RoleAdmin;
        CDCONCheckDlg dlg;
        Run(role, dlg, [&](UiDriver& ui, HWND h) {
            std::vector<int> adminOnly = {IDC_DCON_ADCON, IDC_DCON_FEED_SENSOR};
            for (const GroupRow& g : kGroups)
                adminOnly.insert(adminOnly.end(), {g.edit, g.spin, g.label, g.set});
            for (int id : adminOnly) {
                EXPECT_EQ(admin, ui.IsVisible(ui.Control(h, id))) << id;
                EXPECT_EQ(admin, ui.IsEnabled(ui.Control(h, id))) << id;
            }
            // These are hidden for both roles.
            for (int id : {IDC_DCON_HIDDEN1_EDIT, IDC_DCON_HIDDEN1_SET, IDC_DCON_HIDDEN2_SET, IDC_DCON_PICK_SPEED,
                           IDC_DCON_SEPARATION_GROUP, IDC_DCON_SEPARATION_1, IDC_DCON_SEPARATION_EDIT})
                EXPECT_FALSE(ui.IsVisible(ui.Control(h, id))) << id;
            for (int id : {IDC_DCON_CARD, IDC_DCON_CARD_REGI, IDC_DCON_CONNECTION})
                EXPECT_TRUE(ui.IsVisible(ui.Control(h, id))) << id;
            // A Set sent by a user without the button writes nothing.
            emu.ClearLog();
            // The command is sent straight to the dialog because the Set button is hidden from the
            // service role. Only the administrator's command produces the single 0xAF write.
            SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_DCON_CAV_SET, BN_CLICKED),
                         (LPARAM)GetDlgItem(h, IDC_DCON_CAV_SET));
            ui.Sync();
            EXPECT_EQ(admin ? 1u : 0u, VendorDataOut(0xAF, 64).size());
        });
    }
}

TEST_F(DconCheckDialogTest, OpeningSwitchesTheLedsOffAndShowsTheDevicesValues)
{
    CDCONCheckDlg dlg;
    Run(RoleAdmin, dlg, [&](UiDriver& ui, HWND h) {
        // Opening makes exactly one LED write, all zeros.
        EXPECT_EQ((std::vector<std::vector<BYTE>>{{0, 0, 0, 0, 0}}), VendorDataOut(0x53, 5));
        for (const GroupRow& g : kGroups)
            EXPECT_EQ(g.shown, ui.Text(h, g.edit)) << g.edit;
        EXPECT_EQ("100", ui.ComboSelectionText(h, IDC_DCON_SPEED));
        EXPECT_EQ("Gray", ui.ComboSelectionText(h, IDC_DCON_COLOR));
        EXPECT_EQ("Forward", ui.ComboSelectionText(h, IDC_DCON_DIRECTION));
        EXPECT_EQ(0, ui.ComboSelection(h, IDC_DCON_PICK_SPEED));
        for (int id : {IDC_DCON_RED, IDC_DCON_GREEN, IDC_DCON_BLUE, IDC_DCON_FRONT, IDC_DCON_BACK})
            EXPECT_FALSE(ui.IsChecked(h, id)) << id;
        // Reached through the still-image transport.
        EXPECT_EQ(dlg.GetPanelBitmap(IDB_DCON_AUTO_START_OFF), Picture(h, IDC_DCON_CONNECTION));
        // Every picture the tables name is loaded.
        for (const IndicatorRow& r : kRows) {
            EXPECT_NE(nullptr, dlg.GetPanelBitmap(r.setBitmap));
            EXPECT_NE(nullptr, dlg.GetPanelBitmap(r.clearBitmap));
        }
        for (int id : {IDB_DCON_AUTO_START_ON, IDB_DCON_NON_CONNECT})
            EXPECT_NE(nullptr, dlg.GetPanelBitmap(id));
    });
}

TEST_F(DconCheckDialogTest, LedByteFollowsTheColourAndSideButtons)
{
    CDCONCheckDlg dlg;
    Run(RoleService, dlg, [&](UiDriver& ui, HWND h) {
        const struct {
            int button;
            bool checked;
            BYTE byte0;
        } steps[] = {
            {IDC_DCON_FRONT, true, 0x00}, {IDC_DCON_RED, true, 0x40},   {IDC_DCON_BACK, true, 0x44},
            {IDC_DCON_GREEN, true, 0x66}, {IDC_DCON_BLUE, true, 0x77},  {IDC_DCON_FRONT, false, 0x07},
            {IDC_DCON_RED, false, 0x03},  {IDC_DCON_BACK, false, 0x00},
        };
        // The front side is the high nibble and the back side the low one, with red 4, green 2 and
        // blue 1. Front alone gives 0x00, adding red gives 0x40, adding back gives 0x44, and green
        // on both sides gives 0x66.
        for (const auto& s : steps) {
            SCOPED_TRACE(s.button);
            ui.Click(h, s.button);
            EXPECT_EQ(s.checked, ui.IsChecked(h, s.button));
            EXPECT_EQ(Bytes({s.byte0, 0, 0, 0, 0}), LastLed());
        }
    });
    // The LEDs go off when the panel goes.
    EXPECT_EQ(Bytes({0, 0, 0, 0, 0}), LastLed());
}

TEST_F(DconCheckDialogTest, MotorChangesWhileRunningRestartAndWhileStoppedSendNothing)
{
    CDCONCheckDlg dlg;
    Run(RoleService, dlg, [&](UiDriver& ui, HWND h) {
        // Stopped: the lists change the motor's values only.
        Choose(ui, h, IDC_DCON_SPEED, 1);
        Choose(ui, h, IDC_DCON_COLOR, 1);
        Choose(ui, h, IDC_DCON_DIRECTION, 1);
        Choose(ui, h, IDC_DCON_DIRECTION, 0);
        // While the motor is stopped, list changes send no 0x50 write.
        EXPECT_TRUE(FeedMotor().empty());
        ui.Click(h, IDC_DCON_START);
        EXPECT_EQ("&Stop", ui.Text(h, IDC_DCON_START));
        // Start writes the speed high byte first, then a mode byte. Speed index 1 is 200, which is
        // 0x00C8, and colour item 1 with direction 0 gives 0x01.
        EXPECT_EQ((std::vector<std::vector<BYTE>>{{0x00, 0xC8, 0x01}}), FeedMotor());

        const struct {
            int list, index;
            std::vector<BYTE> start;
        } changes[] = {
            {IDC_DCON_SPEED, 4, {0x02, 0x58, 0x01}},
            {IDC_DCON_COLOR, 0, {0x02, 0x58, 0x00}},
            {IDC_DCON_DIRECTION, 1, {0x02, 0x58, 0x02}},
            {IDC_DCON_SPEED, 2, {0x01, 0x2C, 0x02}},
        };
        for (const auto& c : changes) {
            SCOPED_TRACE(c.list);
            emu.ClearLog();
            Choose(ui, h, c.list, c.index);
            // A change while running sends a stop triple and then a restart. Speed index 4 is 600,
            // giving 0x02,0x58, and colour 0 with direction 1 gives 0x02.
            EXPECT_EQ((std::vector<std::vector<BYTE>>{{0, 0, 0}, c.start}), FeedMotor());
        }
        emu.ClearLog();
        ui.Click(h, IDC_DCON_START);
        EXPECT_EQ("&Start", ui.Text(h, IDC_DCON_START));
        // Stopping writes only the zero triple, and later list changes stay silent.
        EXPECT_EQ((std::vector<std::vector<BYTE>>{{0, 0, 0}}), FeedMotor());
        emu.ClearLog();
        Choose(ui, h, IDC_DCON_SPEED, 0);
        EXPECT_TRUE(FeedMotor().empty());
    });
}

TEST_F(DconCheckDialogTest, IndicatorsFollowTheStatusBits)
{
    CDCONCheckDlg dlg;
    Run(RoleService, dlg, [&](UiDriver& ui, HWND h) {
        for (const IndicatorRow& r : kRows) {
            SCOPED_TRACE(r.control);
            // 0x00400000 belongs to no row, so each indicator must still follow its own bit only.
            SetStatus(r.bit | 0x00400000u);  // an unshown bit besides
            EXPECT_TRUE(WaitForIndicators(ui, h, dlg, r.bit));
        }
        SetStatus(0);
        EXPECT_TRUE(WaitForIndicators(ui, h, dlg, 0));
    });
}

TEST_F(DconCheckDialogTest, AVanishedDeviceShowsNonConnectAndEveryIndicatorClear)
{
    SetStatus(0xFFFFFFFFu);
    CDCONCheckDlg dlg;
    Run(RoleService, dlg, [&](UiDriver& ui, HWND h) {
        ASSERT_TRUE(WaitForIndicators(ui, h, dlg, 0xFFFFFFFFu));
        EXPECT_EQ(dlg.GetPanelBitmap(IDB_DCON_AUTO_START_OFF), Picture(h, IDC_DCON_CONNECTION));
        // With the device gone, every indicator shows its clear picture and the connection shows
        // NON_CONNECT.
        emu.SetPresent(FALSE);
        EXPECT_TRUE(WaitForIndicators(ui, h, dlg, 0));
        EXPECT_TRUE(ui.WaitFor(
            [&] { return Picture(h, IDC_DCON_CONNECTION) == dlg.GetPanelBitmap(IDB_DCON_NON_CONNECT); }, 10000));
        // Back again: the indicators follow, the connection picture stays.
        emu.SetPresent(TRUE);
        EXPECT_TRUE(WaitForIndicators(ui, h, dlg, 0xFFFFFFFFu));
        // The connection picture keeps NON_CONNECT after the device returns.
        EXPECT_EQ(dlg.GetPanelBitmap(IDB_DCON_NON_CONNECT), Picture(h, IDC_DCON_CONNECTION));
    });
}

TEST_F(DconCheckDialogTest, AFailedPanelCommandIsSwallowedWhileTheMonitorReads)
{
    CDCONCheckDlg dlg;
    Run(RoleService, dlg, [&](UiDriver& ui, HWND h) {
        ASSERT_TRUE(WaitForIndicators(ui, h, dlg, 0));
        // Makes one 0x53 command fail. The dialog is expected to swallow that failure and go on
        // handling buttons and reading status.
        emu.InjectSense(EMU_VENDOR_COMMAND(0x53), 4, 0x44, 0, 1);
        ui.Click(h, IDC_DCON_FRONT);
        ui.Click(h, IDC_DCON_RED);
        EXPECT_TRUE(ui.IsChecked(h, IDC_DCON_FRONT));
        // The first click's write is the failed one, so the device holds the second write, front
        // with red, which is 0x40.
        EXPECT_EQ(Bytes({0x40, 0, 0, 0, 0}), emu.VendorItem("led"));
        // The status reads went on and still reach the screen.
        SetStatus(0x04000000u);
        EXPECT_TRUE(WaitForIndicators(ui, h, dlg, 0x04000000u));
        EXPECT_EQ(dlg.GetPanelBitmap(IDB_DCON_AUTO_START_OFF), Picture(h, IDC_DCON_CONNECTION));
        size_t failed = 0;
        for (const ScannerCommand& c : Commands())
            failed += !c.entry.good;
        // Exactly one logged command failed: the injected one.
        EXPECT_EQ(1u, failed);
    });
}

TEST_F(DconCheckDialogTest, SetWritesTheLowByteOfEachValue)
{
    CDCONCheckDlg dlg;
    Run(RoleAdmin, dlg, [&](UiDriver& ui, HWND h) {
        for (const GroupRow& g : kGroups) {
            SCOPED_TRACE(g.set);
            emu.ClearLog();
            ui.SetText(h, g.edit, "300");
            ui.Click(h, g.set);
            const auto writes = VendorDataOut(0xAF, 64);
            ASSERT_EQ(1u, writes.size());
            std::vector<BYTE> expected(64, 0);
            expected[0] = g.code;
            // Only the low byte goes out. 300 is 0x12C, so byte 1 is 0x2C, and the rest of the
            // 64-byte block stays zero apart from the code.
            expected[1] = 300 & 0xFF;
            EXPECT_EQ(expected, writes[0]);
        }
    });
}

TEST_F(DconCheckDialogTest, BootModeShowsZeroAndSetSendsNothing)
{
    scanner->UnloadDevice();
    // With this identity Probe leaves the scanner in boot mode, as the next assertion checks.
    ASSERT_TRUE(emu.SetIdentity("TARVO", "TX-K480II", "100B"));
    ASSERT_TRUE(Probe());
    ASSERT_TRUE(scanner->m_bBootMode);
    emu.ClearLog();
    CDCONCheckDlg dlg;
    Run(RoleAdmin, dlg, [&](UiDriver& ui, HWND h) {
        for (const GroupRow& g : kGroups) {
            // In boot mode every value shows 0.
            EXPECT_EQ("0", ui.Text(h, g.edit)) << g.edit;
            ui.SetText(h, g.edit, "12");
            ui.Click(h, g.set);
        }
        // In boot mode Set writes neither 0xAF nor 0xAE.
        EXPECT_TRUE(VendorDataOut(0xAF, 64).empty());
        EXPECT_TRUE(VendorDataOut(0xAE, 64).empty());
    });
}

TEST_F(DconCheckDialogTest, ClosingDrainsTheKeysStopsTheMotorsSwitchesTheLedsOffAndReturnsPromptly)
{
    // A held key keeps the drain reading until it stops at the 100 reads counted below.
    emu.SetKeyHeld(TRUE);
    DWORD closedAt = 0;
    INT_PTR r;
    {
        CDCONCheckDlg dlg;
        AfxSetUserRole(RoleService);
        r = RunTranslatedDialog(dlg, CDCONCheckDlg::IDD, [&](UiDriver& ui) {
            HWND h = ui.WaitForDialog(kCaption);
            ui.Click(h, IDC_DCON_START);
            ui.Click(h, IDC_DCON_FRONT);
            ui.Click(h, IDC_DCON_GREEN);
            ASSERT_TRUE(ui.WaitFor([&] { return VendorDataOut(0x52, 4).size() >= 2; }, 10000));
            emu.ClearLog();
            closedAt = GetTickCount();
            // The close is posted, not sent, so the script thread does not wait inside the close
            // handler and the time until the dialog returns can be measured from here.
            PostMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_DCON_CLOSE, BN_CLICKED), (LPARAM)GetDlgItem(h, IDC_DCON_CLOSE));
        });
        // The dialog must return within 5000 ticks of the close request even though the key stays
        // held.
        EXPECT_LT(GetTickCount() - closedAt, 5000u);
        // Before the object goes: the drain and the motors are done, the LEDs
        // still lit.
        EXPECT_EQ(Bytes({0x20, 0, 0, 0, 0}), emu.VendorItem("led"));
    }
    // Close ends the dialog with IDCANCEL.
    EXPECT_EQ(IDCANCEL, r);
    const std::vector<ScannerCommand> cmds = Commands();
    size_t keyReads = 0;
    // firstKey starts past the end, so the order check below still holds if no key read is found.
    long lastStatus = -1, firstKey = (long)cmds.size();
    for (size_t i = 0; i < cmds.size(); ++i) {
        const ScannerCommand& c = cmds[i];
        // Key reads are counted as opcode 0x28 with 0x84 in byte 2 of the command block, and
        // status reads as opcode 0xFF with 0x52 there.
        if (c.Opcode() == 0x28 && c.entry.cdb[2] == 0x84) {
            ++keyReads;
            firstKey = std::min(firstKey, (long)i);
        }
        if (c.Opcode() == 0xFF && c.entry.cdb[2] == 0x52)
            lastStatus = (long)i;
    }
    EXPECT_EQ(100u, keyReads);
    // The monitor had ended before the drain began.
    EXPECT_LT(lastStatus, firstKey);
    // Each of the three motor commands gets one stop triple. The single all-zero 0x53 write comes
    // after the scope above, because the LEDs were still lit inside it.
    EXPECT_EQ((std::vector<std::vector<BYTE>>{{0, 0, 0}}), VendorDataOut(0x50, 3));
    EXPECT_EQ((std::vector<std::vector<BYTE>>{{0, 0, 0}}), VendorDataOut(0x5E, 3));
    EXPECT_EQ((std::vector<std::vector<BYTE>>{{0, 0, 0}}), VendorDataOut(0x5F, 3));
    EXPECT_EQ((std::vector<std::vector<BYTE>>{{0, 0, 0, 0, 0}}), VendorDataOut(0x53, 5));
    // Nothing of the panel reads on.
    const size_t after = Commands().size();
    // No further command is logged 400 ms after the panel is gone.
    Sleep(400);
    EXPECT_EQ(after, Commands().size());
}

TEST_F(DconCheckDialogTest, TheAdministratorOpensTheMonitorAndTheFeedSensorDialog)
{
    CDCONCheckDlg dlg;
    Run(RoleAdmin, dlg, [&](UiDriver& ui, HWND h) {
        ui.Click(h, IDC_DCON_ADCON);
        HWND hMonitor = ui.WaitForDialog("AD Converter Moniter");
        ui.Click(hMonitor, IDC_ADCON_CLOSE);
        // The panel is disabled while the child dialog runs. Waiting for it to be enabled again
        // ensures the child has closed before the next click.
        ASSERT_TRUE(ui.WaitFor([&] { return IsWindowEnabled(h) != FALSE; }, ui.Timeout()));
        ui.Click(h, IDC_DCON_FEED_SENSOR);
        HWND hFeed = ui.WaitForDialog("Feed Sensor Adjustment");
        // The feed sensor dialog opens showing the value read from the unit.
        EXPECT_EQ("384", ui.Text(hFeed, IDC_FEED_SENSOR_VALUE));
        ui.Click(hFeed, IDOK);
        ASSERT_TRUE(ui.WaitFor([&] { return IsWindowEnabled(h) != FALSE; }, ui.Timeout()));
    });
}
