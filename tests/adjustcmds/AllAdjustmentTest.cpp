// "&All Adjustment" on a good unit and with a failing registration step,
// and the single steps it numbers while it runs.
#include "AdjustCommandFixture.h"

namespace {

const char kStep1[] = "No.1\n\nRegistSensorAdjustment";
const char kStep2[] = "No.2\n\nCheck Sensor Connected...";
const char kStep3[] = "No.3\n\nWait!\nA minute to complete for Light Adjustment.";
const char kBack[] = "Wait!\nA little more.";

bool AnyNumbered(const std::vector<std::string>& texts)
{
    for (const std::string& t : texts)
        if (t.compare(0, 3, "No.") == 0)
            return true;
    return false;
}

} // namespace

class AllAdjustmentTest : public AdjustCommandTest {
protected:
    // The registration chart, then a sheet for the light guide.
    void LoadSheets(int charts)
    {
        std::vector<EmuSheet> sheets((size_t)charts, EmuSheet{EMU_SHEET_REGIST_CHART, 0});
        sheets.push_back(EmuSheet{EMU_SHEET_DOCUMENT, 0});
        ASSERT_TRUE(emu.SetSheets(sheets.data(), (DWORD)sheets.size()));
        const BYTE resist[4] = {0, 20, 0xFF, 0xF6};
        ASSERT_TRUE(emu.SetVendorItem("resist", resist, sizeof resist));
        ASSERT_TRUE(emu.SetRegistErrors(0, 0));
    }
};

TEST_F(AllAdjustmentTest, AGoodUnitRunsTheThreeNumberedStepsAndTellsOnlyTheServiceRole)
{
    for (int role : {(int)RoleService, (int)RoleAdmin}) {
        SCOPED_TRACE(role);
        LoadSheets(1);
        recorder->Clear();
        std::vector<std::string> boxes;
        RunWithRole(role, [&](UiDriver& ui, HWND h) {
            emu.ClearLog();
            boxes = RunCommand(ui, h, IDC_MAIN_ALL_ADJUSTMENT);
            // The status was read again after the run: the fed sheets count.
            const DWORD total = scanner->GetTotalCount();
            EXPECT_GT(total, 12345u);
            EXPECT_EQ(std::to_string(total), ui.Text(h, IDC_MAIN_TOTAL_COUNT));
        });
        EXPECT_EQ(role == RoleService ? std::vector<std::string>{"Completed"} : std::vector<std::string>{}, boxes);
        // The light step's own connection check is not numbered.
        EXPECT_TRUE(recorder->ShowedInOrder({kStep1, kStep2, "Check Sensor Connected...", kStep3, kBack}));
        EXPECT_EQ(std::vector<std::vector<BYTE>>{{0}}, VendorDataOut(0xAF, 1));
        // RESERVE UNIT once the light-guide data are in the flash and the
        // scanner is back.
        EXPECT_GT(FlashCommands(), 0u);
        const int reserve = LastIndexOf(0x16);
        EXPECT_GT(reserve, LastIndexOf(0x2C));
        EXPECT_GT(reserve, LastIndexOf(0x2D));
        EXPECT_GT(reserve, LastIndexOf(0xFF, 0xC7)) << "before the reselect";
    }
}

TEST_F(AllAdjustmentTest, AFailedRegistrationEndsTheRunAndALaterSingleStepIsNotNumbered)
{
    LoadSheets(2);
    std::vector<std::string> boxes, singleBoxes;
    size_t afterError = 1;
    RunWithRole(RoleService, [&](UiDriver& ui, HWND h) {
        emu.ClearLog();
        // The stored registration pair cannot be read.
        emu.InjectSense(EMU_VENDOR_COMMAND(0x47), 4, 0x44, 0, 1);
        boxes = RunCommand(ui, h, IDC_MAIN_ALL_ADJUSTMENT, [&](const std::string& text) {
            if (text == "Regist Adjustment : Error")
                emu.ClearLog();
        });
        afterError = Cdbs().size();
        recorder->Clear();
        singleBoxes = RunCommand(ui, h, IDC_MAIN_REGIST_ADJUSTMENT);
    });
    ASSERT_EQ(2u, boxes.size());
    EXPECT_FALSE(boxes[0].empty()) << "the runner shows the device's text";
    EXPECT_EQ("Regist Adjustment : Error", boxes[1]);
    EXPECT_EQ(0u, afterError) << "the light step or RESERVE UNIT followed";
    EXPECT_TRUE(singleBoxes.empty()) << singleBoxes.front();
    EXPECT_TRUE(recorder->ShowedInOrder({"Check Sensor Connected..."}));
    EXPECT_FALSE(AnyNumbered(recorder->Texts()));
}

TEST_F(AllAdjustmentTest, AScannerThatDoesNotComeBackEndsTheRunAndTheNextStepBringsItBack)
{
    LoadSheets(1);
    std::vector<std::string> boxes, singleBoxes;
    int bootAfterRun = -1;
    RunWithRole(RoleService, [&](UiDriver& ui, HWND h) {
        emu.ClearLog();
        // The reselect that brings the scanner back from its boot program
        // is refused once.
        emu.InjectSense(EMU_VENDOR_COMMAND(0xC7), 5, 0x20, 0, 1);
        boxes = RunCommand(ui, h, IDC_MAIN_ALL_ADJUSTMENT);
        bootAfterRun = scanner->m_bBootMode;
        emu.ClearLog();
        singleBoxes = RunCommand(ui, h, IDC_MAIN_REGIST_SENSOR);
    });
    EXPECT_EQ(std::vector<std::string>{"Scanner Reconnect : Error"}, boxes);
    EXPECT_EQ(1, bootAfterRun) << "the tool knows where the scanner is";
    EXPECT_TRUE(singleBoxes.empty()) << singleBoxes.front();
    // The scanner was brought back first, then took the adjustment.
    EXPECT_EQ(std::vector<std::vector<BYTE>>{{0}}, VendorDataOut(0xAF, 1));
    const int reselect = LastIndexOf(0xFF, 0xC7);
    EXPECT_GE(reselect, 0);
    EXPECT_LT(reselect, LastIndexOf(0xFF, 0xAF));
    EXPECT_EQ(0, scanner->m_bBootMode);
}
