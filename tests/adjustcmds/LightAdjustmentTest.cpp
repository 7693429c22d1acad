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

TEST_F(AdjustCommandTest, ThePlateMethodTwiceThenTheSheetMethodAllSucceedWithTheScannerBack)
{
    const EmuSheet sheet{EMU_SHEET_DOCUMENT, 0};
    std::vector<std::string> first, second, light;
    std::string statusBefore, statusAfterPlate, statusAfterLight;
    size_t secondFlash = 0;
    int bootAfterPlate = -1;
    // Each command in a run of the tool of its own (a whole light-guide run
    // takes minutes on a loaded machine); the scanner object stays.
    RunWithRole(RoleAdmin, [&](UiDriver& ui, HWND h) {
        statusBefore = ui.Text(h, IDC_MAIN_STATUS);
        emu.ClearLog();
        first = RunCommand(ui, h, IDC_MAIN_LIGHT_BY_PLATE);
        statusAfterPlate = ui.Text(h, IDC_MAIN_STATUS);
    });
    RunWithRole(RoleAdmin, [&](UiDriver& ui, HWND h) {
        emu.ClearLog();
        second = RunCommand(ui, h, IDC_MAIN_LIGHT_BY_PLATE);
        secondFlash = FlashCommands();
        bootAfterPlate = scanner->m_bBootMode;
    });
    ASSERT_TRUE(emu.SetSheets(&sheet, 1));
    RunWithRole(RoleAdmin, [&](UiDriver& ui, HWND h) {
        emu.ClearLog();
        light = RunCommand(ui, h, IDC_MAIN_LIGHT_ADJUSTMENT);
        statusAfterLight = ui.Text(h, IDC_MAIN_STATUS);
    });
    // The operator's two prompts each time, and no error.
    EXPECT_EQ(2u, first.size());
    EXPECT_EQ(first, second);
    EXPECT_GT(secondFlash, 0u) << "the second plate run wrote the flash";
    EXPECT_EQ(0, bootAfterPlate) << "the scanner came back from its boot program";
    EXPECT_TRUE(light.empty()) << light.front();
    EXPECT_GT(FlashCommands(), 0u);
    EXPECT_TRUE(recorder->Showed("Wait!\nA little more."));
    EXPECT_FALSE(statusBefore.empty());
    EXPECT_EQ(statusBefore, statusAfterPlate);
    EXPECT_EQ(statusBefore, statusAfterLight);
    EXPECT_EQ(0, scanner->m_bBootMode);
}
