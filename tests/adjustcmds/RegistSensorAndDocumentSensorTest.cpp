// "R&egist sensor adjustment..." and "Docu&ment Sensor Adjustment" through
// the main dialog on the emulated scanner.
#include "AdjustCommandFixture.h"
#include "SenseCodes.h"
#include "DocumentSensorAdjustment.h"
#include "MainAdjustCommands.h"

namespace {

// The last command of a regist sensor run that is not opcode 0x03 must equal this block, and its
// data out must be one zero byte.
const std::vector<BYTE> kLevellingBlock = {0xFF, 0x00, 0xAF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00};

} // namespace

TEST_F(AdjustCommandTest, RegistSensorSendsTheStoredValuesOnlyWhenAskedAndNotToTheBootProgram)
{
    const struct {
        int initialValue;
        bool boot;
        bool targets;
    } rows[] = {
        {1, false, true},
        {7, false, true},
        {0, false, false},
        {1, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.initialValue) + (row.boot ? " boot" : " main"));
        // The boot row comes last, so every earlier row runs on the main firmware.
        if (row.boot) {
            scanner->UnloadDevice();
            ASSERT_TRUE(emu.SetIdentity("TARVO", "TX-K480II", "100B"));
            ASSERT_TRUE(Probe());
            ASSERT_TRUE(scanner->m_bBootMode);
        }
        scanner->m_Settings.m_SensorAdjustInitialValue = row.initialValue;
        scanner->m_Settings.m_RegistSrTarget = 150;
        scanner->m_Settings.m_CardApproachSrTarget = 145;
        scanner->m_Settings.m_CardApproachSrSlice = 200;
        recorder->Clear();
        std::vector<std::string> boxes;
        RunWithRole(RoleService, [&](UiDriver& ui, HWND h) {
            emu.ClearLog();
            boxes = RunCommand(ui, h, IDC_MAIN_REGIST_SENSOR);
        });
        // Only the first two bytes of each 0x40 page are compared. For example, the first page
        // must start with 0x41 and then 150, the RegistSrTarget set above.
        const std::vector<std::vector<BYTE>> expectedTargets = {{0x41, 150}, {0x43, 145}, {0x23, 200}};
        std::vector<std::vector<BYTE>> targets;
        for (const std::vector<BYTE>& page : VendorDataOut(0xAF, 0x40))
            targets.push_back(std::vector<BYTE>(page.begin(), page.begin() + 2));
        EXPECT_EQ(row.targets ? expectedTargets : std::vector<std::vector<BYTE>>{}, targets);
        // The levelling block goes out last, whatever came before it.
        std::vector<ScannerCommand> cmds = Commands();
        // Trailing 0x03 commands are dropped so that the levelling block can be checked as the
        // last real command.
        while (!cmds.empty() && cmds.back().Opcode() == 0x03)
            cmds.pop_back();
        ASSERT_FALSE(cmds.empty());
        EXPECT_EQ(kLevellingBlock, cmds.back().Cdb());
        EXPECT_EQ(std::vector<BYTE>{0}, DataOut(cmds.back()));
        // Never numbered outside All Adjustment.
        EXPECT_TRUE(recorder->ShowedInOrder({"RegistSensorAdjustment"}));
        if (row.boot) {
            // The boot program refuses the block: the device's text, then ours.
            ASSERT_EQ(2u, boxes.size());
            EXPECT_EQ("Regist Sensor Adjustment : Error", boxes[1]);
            EXPECT_NE(boxes[0], boxes[1]);
        } else {
            EXPECT_TRUE(boxes.empty()) << boxes.front();
        }
    }
}

TEST_F(AdjustCommandTest, RegistSensorWorkerAlone)
{
    scanner->m_Settings.m_SensorAdjustInitialValue = 1;
    emu.ClearLog();
    // Called directly with nullptr rather than through the dialog. On success it returns 0 after
    // three target pages and one levelling page holding 0.
    EXPECT_EQ(0, RunRegistSensorAdjustment(nullptr));
    EXPECT_EQ(3u, VendorDataOut(0xAF, 0x40).size());
    EXPECT_EQ(std::vector<std::vector<BYTE>>{{0}}, VendorDataOut(0xAF, 1));
    // The targets drop their own errors; the levelling's error is thrown.
    emu.ClearLog();
    emu.InjectSense(EMU_VENDOR_COMMAND(0xAF), 5, 0x24, 0, 4);
    std::unique_ptr<CCmdError> e = CatchCmdError([] { RunRegistSensorAdjustment(nullptr); });
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->IsSense(SENSE_INVALID_FIELD_IN_CDB));
    // Four vendor blocks in all, as many as the three targets and the levelling block of a good
    // run.
    EXPECT_EQ(4u, CountOpcode(0xFF));
}

TEST_F(AdjustCommandTest, ALevellingErrorIsShownThenTheCommandsText)
{
    scanner->m_Settings.m_SensorAdjustInitialValue = 1;
    emu.InjectSense(EMU_VENDOR_COMMAND(0xAF), 5, 0x24, 0, 4);
    std::vector<std::string> boxes;
    RunWithRole(RoleAdmin, [&](UiDriver& ui, HWND h) { boxes = RunCommand(ui, h, IDC_MAIN_REGIST_SENSOR); });
    ASSERT_EQ(2u, boxes.size());
    EXPECT_FALSE(boxes[0].empty());
    EXPECT_EQ("Regist Sensor Adjustment : Error", boxes[1]);
}

TEST_F(AdjustCommandTest, DocumentSensorRunsInTheRunnerAndStoresTheLevel)
{
    std::vector<BYTE> readings;
    // Each 16-byte reading has 100 + i in byte 2, so the sum is a run of consecutive values; with
    // 3 readings it would be 100 + 101 + 102 = 303.
    for (int i = 0; i < DocumentSensorReadings; ++i) {
        BYTE r[16] = {0x11, 0x22, (BYTE)(100 + i), 0x33};
        readings.insert(readings.end(), r, r + 16);
    }
    int sum = 0;
    for (int i = 0; i < DocumentSensorReadings; ++i)
        sum += 100 + i;
    // The count passed is the number of readings, not the number of bytes.
    ASSERT_TRUE(emu.SetAdSequence(readings.data(), (DWORD)DocumentSensorReadings));
    std::vector<std::string> boxes;
    RunWithRole(RoleAdmin, [&](UiDriver& ui, HWND h) { boxes = RunCommand(ui, h, IDC_MAIN_DOCUMENT_SENSOR); });
    // Clearing the sequence gives later tests the default readings again.
    emu.SetAdSequence(nullptr, 0);
    EXPECT_TRUE(boxes.empty());
    const std::vector<BYTE> level = emu.VendorItem("feedSensorLevel");
    ASSERT_EQ(2u, level.size());
    // The stored level is two bytes, high byte first, and must equal DocumentSensorLevel of the
    // summed byte-2 values.
    EXPECT_EQ(DocumentSensorLevel(sum), level[0] << 8 | level[1]);
}

TEST_F(AdjustCommandTest, ADocumentSensorErrorShowsOnlyTheRunnersBox)
{
    std::vector<std::string> boxes;
    RunWithRole(RoleAdmin, [&](UiDriver& ui, HWND h) {
        emu.InjectSense(EMU_ANY_OPCODE, SENSE_INTERNAL_FAILURE, 1);
        boxes = RunCommand(ui, h, IDC_MAIN_DOCUMENT_SENSOR);
        // The main dialog goes on working.
        EXPECT_TRUE(ui.IsEnabled(ui.Control(h, IDC_MAIN_DOCUMENT_SENSOR)));
    });
    // A failure on any opcode yields only the runner's single box, with no text of the command
    // after it.
    ASSERT_EQ(1u, boxes.size());
    EXPECT_FALSE(boxes[0].empty());
}

TEST_F(AdjustCommandTest, TheAdministratorsCommandsAreNotTheServiceRoles)
{
    // These three commands are allowed only to the administrator; the next three go to both the
    // service role and the administrator, never to the firmware loader.
    for (int id : {IDC_MAIN_DOCUMENT_SENSOR, IDC_MAIN_BOARD_CHECK, IDC_MAIN_LIGHT_BY_PLATE}) {
        EXPECT_FALSE(IsMainCommandAllowed(id, RoleService)) << id;
        EXPECT_FALSE(IsMainCommandAllowed(id, RoleFirmLoader)) << id;
    }
    for (int id : {IDC_MAIN_ALL_ADJUSTMENT, IDC_MAIN_REGIST_ADJUSTMENT, IDC_MAIN_REGIST_SENSOR}) {
        EXPECT_TRUE(IsMainCommandAllowed(id, RoleService)) << id;
        EXPECT_TRUE(IsMainCommandAllowed(id, RoleAdmin)) << id;
        EXPECT_FALSE(IsMainCommandAllowed(id, RoleFirmLoader)) << id;
    }
    EXPECT_TRUE(IsMainCommandAllowed(IDC_MAIN_DOCUMENT_SENSOR, RoleAdmin));
    EXPECT_TRUE(IsMainCommandAllowed(IDC_MAIN_BOARD_CHECK, RoleAdmin));
}

TEST(BoardCheckProducts, OnlyA7720HasTheUltrasonicPage)
{
    // The product is matched by the substring "7720", so both the full padded string and the bare
    // "7720" count, while "772", the empty string and null do not.
    EXPECT_TRUE(HasUltrasonicSensor("TARVO   TX-7720C        1.00"));
    EXPECT_TRUE(HasUltrasonicSensor("7720"));
    EXPECT_FALSE(HasUltrasonicSensor("TARVO   TX-K480II       1.00"));
    EXPECT_FALSE(HasUltrasonicSensor("772"));
    EXPECT_FALSE(HasUltrasonicSensor(""));
    EXPECT_FALSE(HasUltrasonicSensor(nullptr));
}
