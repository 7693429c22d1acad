// "&Light Adjustment..." and "&Light Adjustment by Plate...": the
// connection check, the light-guide routine in a wait box, the wait for the
// restarted scanner, and what each shows when a step fails.
#include "AdjustCommandFixture.h"
#include "SenseCodes.h"

TEST_F(AdjustCommandTest, AFailedConnectionCheckShowsItsTextAndNothingFollows)
{
    std::vector<std::string> boxes;
    size_t afterError = 1;
    RunWithRole(RoleService, [&](UiDriver& ui, HWND h) {
        emu.InjectSense(0x1B, SENSE_INTERNAL_FAILURE, 1);
        boxes = RunCommand(ui, h, IDC_MAIN_LIGHT_ADJUSTMENT, [&](const std::string& text) {
            if (text == "CIS Sensor Connected : Error")
                emu.ClearLog();
        });
        afterError = Cdbs().size();
    });
    ASSERT_EQ(2u, boxes.size());
    EXPECT_FALSE(boxes[0].empty());
    EXPECT_EQ("CIS Sensor Connected : Error", boxes[1]);
    EXPECT_EQ(0u, afterError);
    EXPECT_FALSE(recorder->Showed("Wait!\nA minute to complete for Light Adjustment."));
}

TEST_F(AdjustCommandTest, AFailedLightGuideShowsItsTextAndDoesNotWaitForTheScanner)
{
    std::vector<std::string> boxes;
    RunWithRole(RoleService, [&](UiDriver& ui, HWND h) {
        emu.SetFeederSheets(0);
        emu.ClearLog();
        boxes = RunCommand(ui, h, IDC_MAIN_LIGHT_ADJUSTMENT);
    });
    EXPECT_EQ((std::vector<std::string>{"No paper", "Light Adjustment : Error"}), boxes);
    EXPECT_TRUE(recorder->ShowedInOrder({"Check Sensor Connected...", "Wait!\nA minute to complete for Light Adjustment."}));
    EXPECT_FALSE(recorder->Showed("Wait!\nA little more."));
    EXPECT_EQ(0u, FlashCommands());
    EXPECT_EQ(0u, CountOpcode(0x16));
}

TEST_F(AdjustCommandTest, TheLightGuideByPlateAsksForThePlateAndWritesTheFlash)
{
    std::vector<std::string> boxes;
    RunWithRole(RoleAdmin, [&](UiDriver& ui, HWND h) {
        emu.ClearLog();
        boxes = RunCommand(ui, h, IDC_MAIN_LIGHT_BY_PLATE);
    });
    // The operator's two prompts, nothing after them.
    EXPECT_EQ(2u, boxes.size());
    EXPECT_GT(FlashCommands(), 0u);
    EXPECT_EQ(0u, CountOpcode(0x31)) << "the plate method feeds nothing";
    EXPECT_FALSE(recorder->Showed("Check Sensor Connected..."));
}

TEST_F(AdjustCommandTest, AFailedLightGuideByPlateShowsOnlyTheDevicesText)
{
    std::vector<std::string> boxes;
    RunWithRole(RoleAdmin, [&](UiDriver& ui, HWND h) {
        emu.InjectSense(0x1B, SENSE_INTERNAL_FAILURE, 1);
        emu.ClearLog();
        boxes = RunCommand(ui, h, IDC_MAIN_LIGHT_BY_PLATE);
    });
    // The plate prompt, then the device error; no text of the command.
    ASSERT_EQ(2u, boxes.size());
    EXPECT_FALSE(boxes[1].empty());
    EXPECT_EQ(0u, FlashCommands());
}
