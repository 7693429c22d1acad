// Steps cut short from outside, as a person meets them in the main dialog:
// the scanner unplugged right after the registration adjustment sent its
// temporary values, and an administrator's firmware update whose automatic
// reset does not bring the new firmware up. What the user is told, what the
// scanner holds afterwards, and how the next step finds the scanner.
#include "AdjustCommandFixture.h"
#include "SRecordLines.h"

#include <fstream>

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
// says what that means; a scanner plugged back while its box is up gets
// the old pair at once, one plugged back later gets it before the next
// registration adjustment measures.
TEST_F(InterruptedStepsTest, AScannerUnpluggedAfterTheTemporaryValuesGetsTheOldPairBack)
{
    for (const bool backDuringTheBox : {true, false}) {
        SCOPED_TRACE(backDuringTheBox ? "back while the box is up" : "back after the command");
        LoadRegistChart();
        std::vector<std::string> boxes, again;
        std::vector<BYTE> heldWhileAway, heldAfterBox;
        bool restoredInBox = false;
        std::vector<std::vector<BYTE>> againPairs;
        RunWithRole(RoleService, [&](UiDriver& ui, HWND h) {
            emu.ClearLog();
            emu.LeaveAfter(EMU_VENDOR_COMMAND(0x48), 1);
            boxes = RunCommand(ui, h, IDC_MAIN_REGIST_ADJUSTMENT, [&](const std::string& text) {
                if (!EndsWith(text, kTemporaryValuesKept))
                    return;
                heldWhileAway = emu.VendorItem("resist");
                if (backDuringTheBox) {
                    emu.SetPresent(TRUE);
                    restoredInBox = ui.WaitFor([&] { return emu.VendorItem("resist") == kOldPair; }, 30000);
                }
            });
            heldAfterBox = emu.VendorItem("resist");
            if (!backDuringTheBox) {
                emu.SetPresent(TRUE);
                LoadRegistChart();
                ASSERT_TRUE(emu.SetVendorItem("resist", kTemporary.data(), (DWORD)kTemporary.size()));
                emu.ClearLog();
                again = RunCommand(ui, h, IDC_MAIN_REGIST_ADJUSTMENT);
                againPairs = TakenPairs();
            }
        });
        ASSERT_EQ(2u, boxes.size());
        EXPECT_TRUE(EndsWith(boxes[0], kTemporaryValuesKept)) << boxes[0];
        EXPECT_GT(boxes[0].size(), sizeof kTemporaryValuesKept) << "the cause comes first";
        EXPECT_EQ("Regist Adjustment : Error", boxes[1]);
        EXPECT_EQ(kTemporary, heldWhileAway);
        if (backDuringTheBox) {
            EXPECT_TRUE(restoredInBox);
            EXPECT_EQ(kOldPair, heldAfterBox);
            EXPECT_FALSE(scanner->OwesResistData());
        } else {
            EXPECT_EQ(kTemporary, heldAfterBox);
            EXPECT_TRUE(again.empty()) << again.front();
            ASSERT_EQ(3u, againPairs.size());
            EXPECT_EQ(kOldPair, againPairs[0]) << "the owed pair first";
            EXPECT_EQ(kTemporary, againPairs[1]);
            EXPECT_EQ(kCorrections, againPairs[2]);
            EXPECT_EQ(kCorrections, emu.VendorItem("resist"));
            EXPECT_FALSE(scanner->OwesResistData());
        }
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
