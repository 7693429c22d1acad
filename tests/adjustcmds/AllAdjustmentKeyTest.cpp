// NumPad1 runs "&All Adjustment" while its button can be pressed; a failed
// first step ends the whole run.
#include "AdjustCommandFixture.h"

TEST_F(AdjustCommandTest, NumPad1RunsAllAdjustmentWhichEndsAtAFailedStep)
{
    scanner->m_Settings.m_SensorAdjustInitialValue = 0;
    std::vector<std::string> boxes;
    RunWithRole(RoleAdmin, [&](UiDriver& ui, HWND h) {
        emu.ClearLog();
        emu.InjectSense(EMU_VENDOR_COMMAND(0xAF), 5, 0x24, 0, 1);
        boxes = RunStarted(ui, h, [&] { ui.PressKey(h, VK_NUMPAD1); });
    });
    // Numbered: All Adjustment runs; nothing after the failed first step.
    EXPECT_TRUE(recorder->ShowedInOrder({"No.1\n\nRegistSensorAdjustment"}));
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ("Regist Sensor Adjustment : Error", boxes[1]);
    EXPECT_FALSE(recorder->Showed("No.2\n\nCheck Sensor Connected..."));
    EXPECT_EQ(0u, CountOpcode(0x31)) << "the registration step ran";
    EXPECT_EQ(0u, CountOpcode(0x16)) << "RESERVE UNIT after a failed run";
}

TEST_F(AdjustCommandTest, NumPad1DoesNothingWhileTheButtonCannotBePressed)
{
    for (int role : {(int)RoleFirmLoader, (int)RoleService}) {
        SCOPED_TRACE(role);
        RunWithRole(role, [&](UiDriver& ui, HWND h) {
            HWND hButton = GetDlgItem(h, IDC_MAIN_ALL_ADJUSTMENT);
            // The firmware loader has no such button; the service role's is
            // disabled here as another command would leave it.
            if (role == RoleService)
                EnableWindow(hButton, FALSE);
            EXPECT_FALSE(ui.IsEnabled(hButton));
            emu.ClearLog();
            ui.PressKey(h, VK_NUMPAD1);
            ui.Sync();
            EXPECT_TRUE(IsWindowEnabled(h));
            EXPECT_TRUE(Cdbs().empty()) << "All Adjustment reached the device";
        });
        EXPECT_FALSE(recorder->Showed("No.1\n\nRegistSensorAdjustment"));
    }
}
