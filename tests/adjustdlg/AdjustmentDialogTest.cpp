// The adjustment runner: callback and sequence mode through the real window
// on the emulated scanner, the progress drain and the run-number prefix.
#include "AdjustmentDlg.h"
#include "SenseCodes.h"
#include "AdjustmentProgress.h"
#include "AfxException.h"
#include "CmdError.h"
#include "DeviceDialogFixture.h"
#include "DeviceLockHold.h"
#include "HandleOwner.h"
#include "Message.h"
#include "TestHook.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The harness finds the dialog by this caption, both in Run's window search and when it waits for
// the window to close.
const char kCaption[] = "Adjustment";

// A test operation: posts the records of each phase ("#" a non-string
// one) and waits until the script lets it go on; then returns or throws.
struct Gate {
    // The event is auto-reset, so each SetEvent lets exactly one waiting phase go on. A script
    // therefore sets it once per phase.
    CHandle release{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    // The list starts with one empty phase, so a default Gate posts nothing but still waits once
    // for release before it returns.
    std::vector<std::vector<std::string>> phases{{}};
    const char* throwText = nullptr;
    int result = 0;
};

// The tests set this as the dialog's m_pfnOperation, with a Gate as m_pOperationParam. Each phase
// posts its records and then blocks until the script sets release. After the last phase it throws
// or returns result.
int GatedOperation(void* p)
{
    Gate& g = *static_cast<Gate*>(p);
    for (const auto& phase : g.phases) {
        for (const std::string& t : phase) {
            // A CMessageLong is posted instead of a string record, so the dialog's progress drain
            // sees a record that carries no text.
            if (t == "#")
                AfxGetScanner()->m_ProgressQueue.Post(new CMessageLong(1, 2));
            else
                AfxGetScanner()->PostProgress(t.c_str());
        }
        // The wait is capped at 30 seconds, so a script that never sets the event only slows the
        // test and does not hang it.
        WaitForSingleObject(g.release, 30000);
    }
    // The error is thrown as a heap pointer, the form the dialog turns into one message box with
    // this text and a cancelled run.
    if (g.throwText)
        throw new CCmdError(g.throwText);
    return g.result;
}

class AdjustmentDialogTest : public DeviceDialogTest {
protected:
    // The worker's first command waits until the script has found the
    // window: a run that ends by itself (no step fails, or none is flagged)
    // closes the dialog on its next timer, before a slow script looks.
    INT_PTR Run(CAdjustmentDlg& dlg, const std::function<void(UiDriver&, HWND)>& script)
    {
        // The scanner lock is held while the dialog starts, so the worker's first device command
        // blocks until the script has found the window.
        DeviceLockHold hold(*scanner);
        EXPECT_TRUE(hold.Holds());
        return RunTranslatedDialog(
            dlg, CAdjustmentDlg::IDD,
            [&](UiDriver& ui) {
                // The guard's destructor releases the lock on any way out of the lambda, so a
                // failed window search does not leave the worker blocked.
                struct LetGo {
                    DeviceLockHold& hold;
                    ~LetGo() { hold.Release(); }
                } letGo{hold};
                // A worker's box may already have disabled it.
                HWND h = ui.WaitForWindow([&](HWND w) { return ui.Caption(w) == kCaption; }, kCaption);
                // From here the worker may run and the dialog may close by itself.
                hold.Release();
                script(ui, h);
                // Waiting for the close keeps the script inside the 60-second limit that
                // RunTranslatedDialog is given.
                ui.WaitUntilClosed(h);
            },
            60000);
    }
    // The text control is polled for up to 20 seconds until it equals text exactly. On a timeout
    // the failure shows what the control held.
    static void WaitForText(UiDriver& ui, HWND h, const std::string& text)
    {
        EXPECT_TRUE(ui.WaitFor([&] { return ui.Text(h, IDC_ADJUSTMENT_TEXT) == text; }, 20000))
            << "shown: " << ui.Text(h, IDC_ADJUSTMENT_TEXT);
    }
};

} // namespace

TEST(AdjustmentTexts, NumberPrefix)
{
    // A nonzero number adds "No.N" and a blank line. Number 0 gives the text unchanged, and a null
    // text with 12 gives "No.12\n\n".
    EXPECT_STREQ("No.3\n\nLED", NumberedText(3, "LED"));
    EXPECT_STREQ("LED", NumberedText(0, "LED"));
    EXPECT_STREQ("No.12\n\n", NumberedText(12, nullptr));
}

TEST_F(AdjustmentDialogTest, OnlyTheNewestStringRecordCountsAndAllAreTaken)
{
    CScannerParvane& s = *scanner;
    CString text = "old";
    // An empty queue returns false and leaves the caller's text as it was.
    EXPECT_FALSE(TakeNewestProgress(s, text));
    EXPECT_STREQ("old", text);
    s.PostProgress("one");
    s.PostProgress("two");
    s.PostProgress("three");
    // Three string records are all taken and only the newest, "three", is kept. The queue ends
    // empty.
    EXPECT_TRUE(TakeNewestProgress(s, text));
    EXPECT_STREQ("three", text);
    EXPECT_EQ(0, s.m_ProgressQueue.GetCount());
    s.PostProgress("four");
    s.m_ProgressQueue.Post(new CMessageLong(1, 2));
    // When the newest record is not a string, the result is false and the text stays "three". The
    // earlier "four" is dropped all the same, and the queue is still drained.
    EXPECT_FALSE(TakeNewestProgress(s, text));
    EXPECT_STREQ("three", text);
    EXPECT_EQ(0, s.m_ProgressQueue.GetCount());
}

TEST_F(AdjustmentDialogTest, AReturningCallbackGivesOkWhateverItReturns)
{
    // Each return value, including 0 and negative ones, must end with IDOK and m_bFailed 0.
    for (int result : {0, 1, -1, 42}) {
        SCOPED_TRACE(result);
        Gate gate;
        gate.result = result;
        CAdjustmentDlg dlg;
        dlg.m_pfnOperation = GatedOperation;
        dlg.m_pOperationParam = &gate;
        bool pictureHidden = false;
        INT_PTR r = Run(dlg, [&](UiDriver& ui, HWND h) {
            // The picture control is checked while the operation still waits in its single phase.
            pictureHidden = !ui.IsVisible(ui.Control(h, IDC_ADJUSTMENT_PICTURE));
            SetEvent(gate.release);
        });
        EXPECT_EQ(IDOK, r);
        EXPECT_EQ(0, dlg.m_bFailed);
        EXPECT_TRUE(pictureHidden);
    }
}

TEST_F(AdjustmentDialogTest, ADeviceErrorShowsOneBoxAndGivesCancel)
{
    Gate gate;
    gate.throwText = "Regist Adjustment : Error";
    CAdjustmentDlg dlg;
    dlg.m_pfnOperation = GatedOperation;
    dlg.m_pOperationParam = &gate;
    int boxes = 0;
    INT_PTR r = Run(dlg, [&](UiDriver& ui, HWND h) {
        SetEvent(gate.release);
        HWND box = ui.WaitForMessageBox();
        ++boxes;
        EXPECT_EQ("Regist Adjustment : Error", ui.MessageBoxText(box));
        EXPECT_EQ("K480IITool", ui.Caption(box));
        // The box must be owned by the dialog window.
        EXPECT_EQ(h, GetWindow(box, GW_OWNER));
        ui.AnswerMessageBox(box, IDOK);
        ui.WaitUntilClosed(h);
        // After the dialog has closed, no worker thread may still hold a message box.
        EXPECT_TRUE(CTestHook::GetWorkerBoxThreads().empty());
    });
    EXPECT_EQ(IDCANCEL, r);
    EXPECT_EQ(1, boxes);
    EXPECT_EQ(1, dlg.m_bFailed);
}

TEST_F(AdjustmentDialogTest, TheNewestProgressTextShowsWithTheRunNumber)
{
    Gate gate;
    // All three strings are posted in one phase. With m_nNumber 3, only the last one shows, behind
    // "No.3\n\n", and by then the queue is empty.
    gate.phases = {{"first", "second", "Wait!\nA minute to complete for Light Adjustment."}};
    CAdjustmentDlg dlg;
    dlg.m_pfnOperation = GatedOperation;
    dlg.m_pOperationParam = &gate;
    dlg.m_nNumber = 3;
    INT_PTR r = Run(dlg, [&](UiDriver& ui, HWND h) {
        WaitForText(ui, h, "No.3\n\nWait!\nA minute to complete for Light Adjustment.");
        EXPECT_EQ(0, scanner->m_ProgressQueue.GetCount());
        SetEvent(gate.release);
    });
    EXPECT_EQ(IDOK, r);
}

TEST_F(AdjustmentDialogTest, ANonStringRecordLeavesTheText)
{
    Gate gate;
    // The first phase posts "kept" and waits. The second phase posts a non-string record and waits
    // again, so the script must release twice.
    gate.phases = {{"kept"}, {"#"}};
    CAdjustmentDlg dlg;
    dlg.m_pfnOperation = GatedOperation;
    dlg.m_pOperationParam = &gate;
    INT_PTR r = Run(dlg, [&](UiDriver& ui, HWND h) {
        WaitForText(ui, h, "kept");
        SetEvent(gate.release);
        // The script waits until the non-string record has been drained and lets the dialog catch
        // up. Only then is the text checked, so it proves the record left the text alone.
        EXPECT_TRUE(ui.WaitFor([&] { return scanner->m_ProgressQueue.GetCount() == 0; }, 20000));
        ui.Sync();
        EXPECT_EQ("kept", ui.Text(h, IDC_ADJUSTMENT_TEXT));
        SetEvent(gate.release);
    });
    EXPECT_EQ(IDOK, r);
}

TEST_F(AdjustmentDialogTest, EnterEscAndTheCloseBoxDoNothing)
{
    Gate gate;
    CAdjustmentDlg dlg;
    dlg.m_pfnOperation = GatedOperation;
    dlg.m_pOperationParam = &gate;
    INT_PTR r = Run(dlg, [&](UiDriver& ui, HWND h) {
        // Enter, Esc, WM_CLOSE and SC_CLOSE all arrive while the operation waits. The window must
        // still be shown afterwards, and the run still ends with IDOK.
        ui.PressKey(h, VK_RETURN);
        ui.PressKey(h, VK_ESCAPE);
        PostMessage(h, WM_CLOSE, 0, 0);
        PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
        ui.Sync();
        EXPECT_TRUE(IsWindow(h) && IsWindowVisible(h));
        SetEvent(gate.release);
    });
    EXPECT_EQ(IDOK, r);
}

namespace {

// Sequence steps of the test: each notes its name; "fail" names the one
// that throws a device error.
struct StepLog {
    std::vector<std::string> ran;
    std::string fail;
    // Each step pairs a dialog flag member with an optional text and a run function. Only the
    // connection check gets checkText.
    std::vector<CAdjustmentDlg::SequenceStep> Steps(const char* checkText)
    {
        // Each step records its name, then throws a CCmdError with the text "<name> failed" when
        // its name equals fail. An empty fail matches no step.
        auto step = [this](const char* name) {
            return [this, name](CScannerParvane&) {
                ran.push_back(name);
                if (fail == name)
                    throw new CCmdError((std::string(name) + " failed").c_str());
            };
        };
        return {{&CAdjustmentDlg::m_bCheckSensorConnection, checkText, step("check")},
                {&CAdjustmentDlg::m_bRegistAdjustment, nullptr, step("regist")},
                {&CAdjustmentDlg::m_bClearCounters, nullptr, step("clear")}};
    }
};

} // namespace

TEST_F(AdjustmentDialogTest, TheSequenceRunsItsFlaggedStepsInOrderAndStopsAtAnError)
{
    // Each row holds the three flags, the step that fails, the steps expected to run and the
    // expected result. For example, {0,1,1,"clear"} skips check, runs regist, then runs clear,
    // which throws. That gives IDCANCEL and the box text "clear failed".
    const struct {
        int check, regist, clear;
        const char* fail;
        std::vector<std::string> ran;
        INT_PTR result;
    } rows[] = {
        {1, 1, 1, "", {"check", "regist", "clear"}, IDOK},
        {0, 1, 1, "", {"regist", "clear"}, IDOK},
        {1, 0, 1, "", {"check", "clear"}, IDOK},
        {0, 0, 0, "", {}, IDOK},
        {1, 1, 1, "check", {"check"}, IDCANCEL},
        {1, 1, 1, "regist", {"check", "regist"}, IDCANCEL},
        {0, 1, 1, "clear", {"regist", "clear"}, IDCANCEL},
    };
    for (const auto& row : rows) {
        // The trace label is the flags followed by the failing name, for example "111check".
        SCOPED_TRACE(std::to_string(row.check) + std::to_string(row.regist) + std::to_string(row.clear) + row.fail);
        // The log is cleared so that Commands() holds only this run's device commands.
        emu.ClearLog();
        StepLog log;
        log.fail = row.fail;
        CAdjustmentDlg dlg;
        dlg.m_Sequence = log.Steps(nullptr);
        dlg.m_bCheckSensorConnection = row.check;
        dlg.m_bRegistAdjustment = row.regist;
        dlg.m_bClearCounters = row.clear;
        std::string boxText;
        // The script answers a box only when a step fails; otherwise the dialog closes on its own.
        INT_PTR r = Run(dlg, [&](UiDriver& ui, HWND) {
            if (*row.fail) {
                HWND box = ui.WaitForMessageBox();
                boxText = ui.MessageBoxText(box);
                ui.AnswerMessageBox(box, IDOK);
            }
        });
        EXPECT_EQ(row.result, r);
        EXPECT_EQ(row.ran, log.ran);
        EXPECT_EQ(*row.fail ? std::string(row.fail) + " failed" : "", boxText);
        EXPECT_EQ(*row.fail ? 1 : 0, dlg.m_bFailed);
        // OBJECT POSITION 0 comes first, whatever the flags.
        std::vector<ScannerCommand> cmds = Commands();
        // The test steps send no commands, so the object-position command must be the only one.
        // The low three bits of its cdb[1] must be zero.
        ASSERT_EQ(1u, cmds.size());
        EXPECT_EQ(0x31, cmds[0].Opcode());
        EXPECT_EQ(0, cmds[0].entry.cdb[1] & 7);
    }
}

TEST_F(AdjustmentDialogTest, TheConnectionCheckShowsItsNumberedTextFirst)
{
    StepLog log;
    CHandle hRelease(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    CAdjustmentDlg dlg;
    dlg.m_Sequence = log.Steps("Check Sensor Connected...");
    // The first step is replaced by one that blocks on a manual-reset event. This lets the script
    // read the numbered text while the step still runs.
    dlg.m_Sequence[0].run = [&](CScannerParvane&) { WaitForSingleObject(hRelease, 30000); };
    dlg.m_bCheckSensorConnection = 1;
    dlg.m_nNumber = 2;
    INT_PTR r = Run(dlg, [&](UiDriver& ui, HWND h) {
        WaitForText(ui, h, "No.2\n\nCheck Sensor Connected...");
        SetEvent(hRelease);
    });
    EXPECT_EQ(IDOK, r);
}

TEST_F(AdjustmentDialogTest, WithoutFlagsOnlyTheObjectPositionIsSent)
{
    emu.ClearLog();
    CAdjustmentDlg dlg;
    EXPECT_EQ(IDOK, Run(dlg, [](UiDriver&, HWND) {}));
    std::vector<ScannerCommand> cmds = Commands();
    ASSERT_EQ(1u, cmds.size());
    EXPECT_EQ(0x31, cmds[0].Opcode());
    // With no flags and no sequence, all of cdb[1] is zero, not just its low three bits.
    EXPECT_EQ(0, cmds[0].entry.cdb[1]);
}

TEST_F(AdjustmentDialogTest, TheBuiltInCounterClearingWritesTheServicePage)
{
    emu.ClearLog();
    CAdjustmentDlg dlg;
    dlg.m_bClearCounters = 1;
    EXPECT_EQ(IDOK, Run(dlg, [](UiDriver&, HWND) {}));
    std::vector<ScannerCommand> cmds = Commands();
    ASSERT_GT(cmds.size(), 1u);
    EXPECT_EQ(0x31, cmds[0].Opcode());
    emu.ClearLog();
    scanner->ClearCounters();
    std::vector<ScannerCommand> direct = Commands();
    // Every command after the object position must match, opcode for opcode, a direct
    // ClearCounters call on the same scanner.
    ASSERT_EQ(direct.size() + 1, cmds.size());
    for (size_t i = 0; i < direct.size(); ++i)
        EXPECT_EQ(direct[i].Opcode(), cmds[i + 1].Opcode());
}

TEST_F(AdjustmentDialogTest, AFailedObjectPositionSkipsEveryStep)
{
    // The object-position command is made to answer with an internal-failure sense. After that, no
    // sequence step may run, the box must show some text and the result must be IDCANCEL.
    emu.InjectSense(0x31, SENSE_INTERNAL_FAILURE, 1);
    StepLog log;
    CAdjustmentDlg dlg;
    dlg.m_Sequence = log.Steps(nullptr);
    dlg.m_bCheckSensorConnection = dlg.m_bRegistAdjustment = dlg.m_bClearCounters = 1;
    std::string boxText;
    INT_PTR r = Run(dlg, [&](UiDriver& ui, HWND) {
        HWND box = ui.WaitForMessageBox();
        boxText = ui.MessageBoxText(box);
        ui.AnswerMessageBox(box, IDOK);
    });
    EXPECT_EQ(IDCANCEL, r);
    EXPECT_TRUE(log.ran.empty());
    EXPECT_FALSE(boxText.empty());
}

TEST(AdjustmentPicture, TheDialogsBitmapIsInTheResources)
{
    // The bitmap is loaded from the running module. It must be 48×32 at 24 bits per pixel and
    // match CBitmapDraw's default id.
    HBITMAP h = (HBITMAP)LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_ADJUSTMENT), IMAGE_BITMAP, 0, 0,
                                    LR_CREATEDIBSECTION);
    ASSERT_NE(nullptr, h);
    BITMAP bm = {};
    ASSERT_NE(0, GetObjectA(h, sizeof bm, &bm));
    EXPECT_EQ(48, bm.bmWidth);
    EXPECT_EQ(32, bm.bmHeight);
    EXPECT_EQ(24, bm.bmBitsPixel);
    DeleteObject(h);
    EXPECT_EQ((UINT)IDB_ADJUSTMENT, (UINT)CBitmapDraw::DefaultBitmapId);
}

namespace {
// A non-null p throws std::runtime_error and a null p throws through AfxThrowUserException.
// Neither is a CCmdError.
int ThrowsOther(void* p)
{
    // On the device, as an adjustment is: held there until the script has
    // found the dialog.
    CScannerLock lock(*AfxGetScanner());
    if (p)
        throw std::runtime_error("other");
    AfxThrowUserException();
}
} // namespace

TEST_F(AdjustmentDialogTest, AnyOtherExceptionEndsTheRunAsFailedWithoutABox)
{
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        CAdjustmentDlg dlg;
        dlg.m_pfnOperation = ThrowsOther;
        // Kind 0 passes null and gets the user exception. Kind 1 passes the dialog's address as a
        // non-null value and gets runtime_error.
        dlg.m_pOperationParam = kind ? &dlg : nullptr;
        bool boxSeen = false;
        INT_PTR r = Run(dlg, [&](UiDriver& ui, HWND h) {
            // The wait ends when a worker box appears or the dialog hides. boxSeen is true only if
            // a box thread exists at that point.
            boxSeen = ui.WaitFor([&] { return !CTestHook::GetWorkerBoxThreads().empty() || !IsWindowVisible(h); },
                                 20000) &&
                      !CTestHook::GetWorkerBoxThreads().empty();
        });
        EXPECT_EQ(IDCANCEL, r);
        EXPECT_FALSE(boxSeen);
        EXPECT_EQ(1, dlg.m_bFailed);
    }
}

TEST_F(AdjustmentDialogTest, TheBuiltInConnectionCheckRunsOnTheDevice)
{
    emu.ClearLog();
    CAdjustmentDlg dlg;
    dlg.m_bCheckSensorConnection = 1;
    EXPECT_EQ(IDOK, Run(dlg, [](UiDriver&, HWND) {}));
    std::vector<ScannerCommand> cmds = Commands();
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(0x31, cmds[0].Opcode());
    // Every command with opcode 0x1B is counted, wherever it falls after the object position.
    size_t scans = 0;
    for (const ScannerCommand& c : cmds)
        scans += c.Opcode() == 0x1B;
    // A good unit: the sensor-type pass, then back and front.
    EXPECT_EQ(3u, scans);
}
