// The "Mecha" dialog through its real window: the toggle buttons and what
// they send, the jog motor's restart at the end of a scroll, and the parts
// switched off when the dialog goes.
#include "MotorDlg.h"
#include "DeviceDialogFixture.h"

namespace {

class MotorDialogTest : public DeviceDialogTest {
protected:
    static void Scroll(UiDriver& ui, HWND hDlg, UINT code, int pos = 0)
    {
        SendMessageA(hDlg, WM_HSCROLL, MAKEWPARAM(code, pos), (LPARAM)GetDlgItem(hDlg, IDC_MOTOR_JOG_BAR));
        ui.Sync();
    }
};

} // namespace

TEST_F(MotorDialogTest, FlapperTwiceSendsOnThenOffAndTheButtonNamesTheNextAction)
{
    {
        CMotorDlg dlg;
        INT_PTR r = RunTranslatedDialog(dlg, CMotorDlg::IDD, [&](UiDriver& ui) {
            HWND h = ui.WaitForDialog("Mecha");
            EXPECT_EQ("&Flapper On", ui.Text(h, IDC_MOTOR_FLAPPER));
            ui.Click(h, IDC_MOTOR_FLAPPER);
            EXPECT_EQ("&Flapper Off", ui.Text(h, IDC_MOTOR_FLAPPER));
            ui.Click(h, IDC_MOTOR_FLAPPER);
            EXPECT_EQ("&Flapper On", ui.Text(h, IDC_MOTOR_FLAPPER));
            ui.Click(h, IDC_MOTOR_SHUTTER);
            EXPECT_EQ("Shu&tter Off", ui.Text(h, IDC_MOTOR_SHUTTER));
            ui.Click(h, IDC_MOTOR_CLUTCH);
            EXPECT_EQ("Cl&utch Off", ui.Text(h, IDC_MOTOR_CLUTCH));
            ui.Click(h, IDCANCEL);
        });
        EXPECT_EQ(IDCANCEL, r);
        // The dialog's window is gone, its parts still run.
        EXPECT_EQ(Bytes({0x03}), emu.VendorItem("switches"));
    }
    // Flapper on, off; shutter, clutch; the dialog object's end switches
    // the shutter, then the clutch off.
    EXPECT_EQ((std::vector<std::vector<BYTE>>{{0x04}, {0x00}, {0x02}, {0x03}, {0x01}, {0x00}}),
              VendorDataOut(0x5F, 1));
}

TEST_F(MotorDialogTest, DestroyingTheDialogWithTheMainMotorRunningStopsIt)
{
    {
        CMotorDlg dlg;
        RunTranslatedDialog(dlg, CMotorDlg::IDD, [&](UiDriver& ui) {
            HWND h = ui.WaitForDialog("Mecha");
            EXPECT_EQ("&Start", ui.Text(h, IDC_MOTOR_MAIN_START));
            ui.Click(h, IDC_MOTOR_MAIN_START);
            EXPECT_EQ("&Stop", ui.Text(h, IDC_MOTOR_MAIN_START));
            ui.Click(h, IDCANCEL);
        });
    }
    EXPECT_EQ((std::vector<std::vector<BYTE>>{{0x00, 0xC8, 0x01}, {0x00, 0x00, 0x00}}), VendorDataOut(0x50, 3));
    EXPECT_EQ(Bytes({0, 0, 0}), emu.VendorItem("mainMotor"));
}

TEST_F(MotorDialogTest, ScrollEndHaltsPausesAndRunsAtTheNewPosition)
{
    CMotorDlg dlg;
    DWORD elapsed = 0;
    RunTranslatedDialog(dlg, CMotorDlg::IDD, [&](UiDriver& ui) {
        HWND h = ui.WaitForDialog("Mecha");
        EXPECT_EQ("400", ui.Text(h, IDC_MOTOR_JOG_SPEED));
        // A first end of scroll starts the jog motor without a halt, after
        // the pause.
        Scroll(ui, h, SB_ENDSCROLL);
        ASSERT_TRUE(ui.WaitFor([&] { return VendorDataOut(0x5E, 8).size() == 1u; }, 20000));
        Scroll(ui, h, SB_THUMBPOSITION, 1500);
        const DWORD start = GetTickCount();
        Scroll(ui, h, SB_ENDSCROLL);
        // Halted at once; the window answers while the motor rests.
        EXPECT_EQ(2u, VendorDataOut(0x5E, 8).size());
        EXPECT_EQ(1, dlg.m_bJogRestartPending);
        ASSERT_TRUE(ui.WaitFor([&] { return VendorDataOut(0x5E, 8).size() == 3u; }, 20000));
        elapsed = GetTickCount() - start;
        // The text shows where the bar stood before the event.
        EXPECT_EQ("1500", ui.Text(h, IDC_MOTOR_JOG_SPEED));
        ui.Click(h, IDC_MOTOR_JOG_STOP);
        ui.Click(h, IDCANCEL);
    });
    const std::vector<std::vector<BYTE>> jog = VendorDataOut(0x5E, 8);
    ASSERT_EQ(4u, jog.size());
    EXPECT_EQ(Bytes({0x11, 0, 0x01, 0x90, 0, 0, 0, 1}), jog[0]);
    EXPECT_EQ(Bytes({0x12, 0, 0, 0, 0, 0, 0, 1}), jog[1]);
    EXPECT_EQ(Bytes({0x11, 0, 0x05, 0xDC, 0, 0, 0, 1}), jog[2]);
    EXPECT_EQ(Bytes({0x12, 0, 0, 0, 0, 0, 0, 1}), jog[3]);
    EXPECT_GE(elapsed, CMotorDlg::JogRestartPauseMs - 20);
}

TEST_F(MotorDialogTest, JogStopDuringThePauseKeepsTheMotorHalted)
{
    CMotorDlg dlg;
    RunTranslatedDialog(dlg, CMotorDlg::IDD, [&](UiDriver& ui) {
        HWND h = ui.WaitForDialog("Mecha");
        Scroll(ui, h, SB_ENDSCROLL);
        ui.Click(h, IDC_MOTOR_JOG_STOP);
        EXPECT_EQ(0, dlg.m_bJogRestartPending);
        // A tick already queued restarts nothing.
        PostMessageA(h, WM_TIMER, CMotorDlg::TimerJogRestart, 0);
        ui.Sync();
        EXPECT_TRUE(VendorDataOut(0x5E, 8).empty());
        ui.Click(h, IDCANCEL);
    });
    EXPECT_TRUE(VendorDataOut(0x5E, 8).empty());
}

TEST_F(MotorDialogTest, ScrollPositionsStepAndClamp)
{
    const struct {
        UINT code;
        int thumb, pos, expected;
    } cases[] = {
        {SB_LINELEFT, 0, 400, 400},   {SB_LINELEFT, 0, 401, 400},     {SB_LINERIGHT, 0, 1999, 2000},
        {SB_LINERIGHT, 0, 2000, 2000}, {SB_PAGELEFT, 0, 1000, 840},   {SB_PAGERIGHT, 0, 1900, 2000},
        {SB_LEFT, 0, 1000, 400},       {SB_RIGHT, 0, 1000, 2000},     {SB_THUMBTRACK, 700, 1000, 700},
        {SB_THUMBPOSITION, 3000, 1000, 2000}, {SB_ENDSCROLL, 700, 1000, 1000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, NextScrollPosition(c.code, c.thumb, c.pos, 400, 2000)) << c.code << " " << c.pos;
    EXPECT_EQ(6, NextScrollPosition(SB_PAGERIGHT, 0, 5, 0, 5 + 4));  // page at least 1
}

TEST_F(MotorDialogTest, WindowDestructionStopsARunningJogMotor)
{
    CMotorDlg dlg;
    RunTranslatedDialog(dlg, CMotorDlg::IDD, [&](UiDriver& ui) {
        HWND h = ui.WaitForDialog("Mecha");
        Scroll(ui, h, SB_ENDSCROLL);
        ASSERT_TRUE(ui.WaitFor([&] { return VendorDataOut(0x5E, 8).size() == 1u; }, 20000));
        ui.Click(h, IDCANCEL);
    });
    const std::vector<std::vector<BYTE>> jog = VendorDataOut(0x5E, 8);
    ASSERT_EQ(2u, jog.size());
    EXPECT_EQ(0x12, jog[1][0]);
}
