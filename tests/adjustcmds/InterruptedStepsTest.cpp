// Steps cut short from outside, as a person meets them in the main dialog:
// the scanner unplugged right after the registration adjustment sent its
// temporary values, and an administrator's firmware update whose automatic
// reset does not bring the new firmware up. What the user is told, what the
// scanner holds afterwards, and how the next step finds the scanner.
#include "AdjustCommandFixture.h"
#include "SRecordLines.h"

#include <fstream>
#include <functional>

namespace {

const char kTemporaryValuesKept[] =
    "The scanner still holds the temporary values of the Regist Adjustment.\nRun the Regist Adjustment again.";
const std::vector<BYTE> kOldPair = {0, 20, 0xFF, 0xF6};      // (20, -10), as LoadRegistChart stores it
const std::vector<BYTE> kTemporary = {0, 100, 0xFF, 0x9C};   // (100, -100)
const std::vector<BYTE> kCorrections = {0, 8, 0, 0};         // what the good unit measures

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

class InterruptedStepsTest : public AdjustCommandTest {
protected:
    // Good FF 00 48 blocks (registration pairs the scanner took), in order.
    std::vector<std::vector<BYTE>> TakenPairs() const
    {
        std::vector<std::vector<BYTE>> out;
        for (const ScannerCommand& c : Commands())
            if (c.Opcode() == 0xFF && c.entry.cdb[2] == 0x48 && c.entry.good)
                out.push_back(DataOut(c));
        return out;
    }
};

// The scanner leaves right after it took the temporary values. The runner
// shows the device's own error with what it means; the scanner keeps the
// temporary values whether it comes back while the box is up or later (no
// window's thread writes to it on its arrival), and the next registration
// adjustment gives the old pair back before it measures.
TEST_F(InterruptedStepsTest, AScannerUnpluggedAfterTheTemporaryValuesGetsTheOldPairBackAtTheNextAdjustment)
{
    for (const bool backDuringTheBox : {true, false}) {
        SCOPED_TRACE(backDuringTheBox ? "back while the box is up" : "back after the command");
        LoadRegistChart();
        std::vector<std::string> boxes, again;
        std::vector<BYTE> heldWhileAway, heldAfterBox;
        std::vector<std::vector<BYTE>> failedRunPairs, againPairs;
        RunWithRole(RoleService, [&](UiDriver& ui, HWND h) {
            emu.ClearLog();
            emu.LeaveAfter(EMU_VENDOR_COMMAND(0x48), 1);
            boxes = RunCommand(ui, h, IDC_MAIN_REGIST_ADJUSTMENT, [&](const std::string& text) {
                if (!EndsWith(text, kTemporaryValuesKept))
                    return;
                heldWhileAway = emu.VendorItem("resist");
                if (backDuringTheBox)
                    emu.SetPresent(TRUE);
            });
            heldAfterBox = emu.VendorItem("resist");
            failedRunPairs = TakenPairs();
            emu.SetPresent(TRUE);
            LoadRegistChart();
            ASSERT_TRUE(emu.SetVendorItem("resist", kTemporary.data(), (DWORD)kTemporary.size()));
            emu.ClearLog();
            again = RunCommand(ui, h, IDC_MAIN_REGIST_ADJUSTMENT);
            againPairs = TakenPairs();
        });
        ASSERT_EQ(2u, boxes.size());
        EXPECT_TRUE(EndsWith(boxes[0], std::string(" - ") + kTemporaryValuesKept)) << boxes[0];
        EXPECT_GT(boxes[0].size(), sizeof kTemporaryValuesKept + 3) << "the device's error comes first";
        EXPECT_EQ("Regist Adjustment : Error", boxes[1]);
        EXPECT_EQ(kTemporary, heldWhileAway);
        EXPECT_EQ(kTemporary, heldAfterBox);
        EXPECT_EQ(std::vector<std::vector<BYTE>>{kTemporary}, failedRunPairs);
        EXPECT_TRUE(again.empty()) << again.front();
        ASSERT_EQ(3u, againPairs.size());
        EXPECT_EQ(kOldPair, againPairs[0]) << "the owed pair first";
        EXPECT_EQ(kTemporary, againPairs[1]);
        EXPECT_EQ(kCorrections, againPairs[2]);
        EXPECT_EQ(kCorrections, emu.VendorItem("resist"));
        EXPECT_FALSE(scanner->OwesResistData());
    }
}

// After the failed restore the scanner came back and its pair changed: set
// by hand through Manual Registration Adjustment (even to the very values
// the run had sent) or Regist Data, or found set elsewhere. The next
// adjustment step leaves that pair alone and shows nothing about it.
TEST_F(InterruptedStepsTest, APairSetAfterTheFailedRestoreIsKept)
{
    const struct {
        const char* name;
        std::function<void(UiDriver&, HWND)> setPair;
        std::vector<BYTE> expected;
        bool byTheTool;  // a good write of the tool's own settles the debt at once
    } cases[] = {
        {"Manual Registration Adjustment, Set as shown",
         [&](UiDriver& ui, HWND h) {
             ui.Click(h, IDC_MAIN_MANUAL_REGIST);
             HWND hManual = ui.WaitForDialog("Manual Registration Adjustment");
             EXPECT_EQ("4.2", ui.Text(hManual, IDC_MREG_BOTTOM));
             ui.Click(hManual, IDC_MREG_SET);
             ui.Click(hManual, IDOK);
             ui.WaitUntilClosed(hManual);
         },
         kTemporary, true},
        {"Regist Data",
         [&](UiDriver& ui, HWND h) {
             ui.Click(h, IDC_MAIN_TEST);
             HWND hTest = ui.WaitForDialog("Test");
             ui.Click(hTest, IDC_TEST_REGIST_DATA);
             HWND hData = ui.WaitForDialog("K480IITool");
             ui.SetText(hData, IDC_RDATA_BOTTOM, "8");
             ui.SetText(hData, IDC_RDATA_TOP, "0");
             ui.Click(hData, IDC_RDATA_SET);
             ui.Click(hData, IDCANCEL);
             ui.WaitUntilClosed(hData);
             ui.Click(hTest, IDC_TEST_CLOSE);
             ui.WaitUntilClosed(hTest);
         },
         kCorrections, true},
        {"set elsewhere while the scanner was away",
         [&](UiDriver&, HWND) {
             const std::vector<BYTE> other = {0, 33, 0xFF, 0xD4};  // (33, -44)
             ASSERT_TRUE(emu.SetVendorItem("resist", other.data(), (DWORD)other.size()));
         },
         {0, 33, 0xFF, 0xD4}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadRegistChart();
        std::vector<std::string> failed, next;
        std::vector<std::vector<BYTE>> nextPairs;
        bool owedBefore = false, owedAfterSet = false;
        RunWithRole(RoleAdmin, [&](UiDriver& ui, HWND h) {
            emu.LeaveAfter(EMU_VENDOR_COMMAND(0x48), 1);
            failed = RunCommand(ui, h, IDC_MAIN_REGIST_ADJUSTMENT);
            emu.SetPresent(TRUE);
            owedBefore = scanner->OwesResistData();
            c.setPair(ui, h);
            owedAfterSet = scanner->OwesResistData();
            emu.ClearLog();
            next = RunCommand(ui, h, IDC_MAIN_REGIST_SENSOR);
            nextPairs = TakenPairs();
        });
        ASSERT_EQ(2u, failed.size());
        EXPECT_TRUE(EndsWith(failed[0], kTemporaryValuesKept)) << failed[0];
        EXPECT_TRUE(owedBefore);
        EXPECT_EQ(!c.byTheTool, owedAfterSet);
        EXPECT_TRUE(next.empty()) << next.front();
        EXPECT_TRUE(nextPairs.empty());
        EXPECT_GE(LastIndexOf(0xFF, 0xAF), 0) << "the step ran";
        EXPECT_EQ(c.expected, emu.VendorItem("resist"));
        EXPECT_FALSE(scanner->OwesResistData());
    }
}

// An administrator's update with Auto Reset whose restart into the new
// firmware is refused: the box of All Adjustment, a status line without the
// old firmware's version, and the next adjustment brings the scanner back
// before it sends anything the boot program would refuse.
TEST_F(InterruptedStepsTest, AFailedAutoResetIsToldAndTheNextAdjustmentBringsTheScannerBack)
{
    char temp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, temp);
    const std::string file = std::string(temp) + "autoreset_" + std::to_string(GetCurrentProcessId()) + ".mot";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        std::vector<std::string> lines;
        for (DWORD at = 0; at < 0x400; at += 32)
            lines.push_back(RecordLine('3', 4, 0x10000000 + at, std::vector<BYTE>(32, (BYTE)(at / 32))));
        lines.push_back(RecordLine('7', 4, 0x10000000));
        out << JoinLines(lines);
    }
    ASSERT_TRUE(m_app->WriteProfileString("Firm Load", "LastFile", file.c_str()));
    ASSERT_TRUE(m_app->WriteProfileInt("Firm Load", "AutoReset", 1));
    const std::string revision = std::string((const char*)scanner->m_strFirmwareRevision);
    ASSERT_FALSE(revision.empty());

    std::vector<std::string> boxes, next;
    std::string statusBefore, statusAfter;
    int bootAfterLoad = -1;
    RunWithRole(RoleAdmin, [&](UiDriver& ui, HWND h) {
        statusBefore = ui.Text(h, IDC_MAIN_STATUS);
        emu.ClearLog();
        emu.InjectSense(EMU_VENDOR_COMMAND(0xC7), 5, 0x20, 0, 1);
        boxes = RunStarted(ui, h, [&] {
            ui.Click(h, IDC_MAIN_FIRM_LOAD);
            ui.Click(ui.WaitForDialog("Open"), IDOK);
        });
        statusAfter = ui.Text(h, IDC_MAIN_STATUS);
        bootAfterLoad = scanner->m_bBootMode;
        emu.ClearLog();
        recorder->Clear();
        next = RunCommand(ui, h, IDC_MAIN_REGIST_SENSOR);
    });
    DeleteFileA(file.c_str());
    EXPECT_EQ(std::vector<std::string>{"Scanner Reconnect : Error"}, boxes);
    EXPECT_NE(std::string::npos, statusBefore.find(revision));
    EXPECT_EQ(std::string::npos, statusAfter.find(revision)) << statusAfter;
    EXPECT_NE(std::string::npos, statusAfter.find("TX-K480II")) << statusAfter;
    EXPECT_EQ(1, bootAfterLoad);
    EXPECT_TRUE(next.empty()) << next.front();
    EXPECT_TRUE(recorder->Showed("Wait!\nA little more."));
    const int reselect = LastIndexOf(0xFF, 0xC7);
    EXPECT_GE(reselect, 0);
    EXPECT_LT(reselect, LastIndexOf(0xFF, 0xAF));
    EXPECT_EQ(0, scanner->m_bBootMode);
}
