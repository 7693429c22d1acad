#pragma once
// The engineering test dialog on the emulated scanner: run from its template
// with the translated font, as the main dialog opens it, with the waits of
// its restart buttons recorded instead of slept.
#include "DeviceDialogFixture.h"
#include "TestDlg.h"

#include <functional>
#include <string>
#include <vector>

class TestDlgTest : public DeviceDialogTest {
protected:
    void SetUp() override
    {
        DeviceDialogTest::SetUp();
        if (HasFatalFailure())
            return;
        s_waits.clear();
        s_onWait = nullptr;
        CTestDlg::SetSleepFunction(RecordWait);
    }
    void TearDown() override
    {
        CTestDlg::SetSleepFunction(nullptr);
        s_onWait = nullptr;
        DeviceDialogTest::TearDown();
    }

    // Opens the dialog, clears the log of what its opening sent, runs the
    // script and closes the dialog with "Close".
    void RunBench(const std::function<void(UiDriver&, HWND)>& script, DWORD timeoutMs = 30000)
    {
        CTestDlg dlg;
        const INT_PTR r = RunTranslatedDialog(
            dlg, CTestDlg::IDD,
            [&](UiDriver& ui) {
                HWND h = ui.WaitForDialog("Test");
                ui.Sync();
                emu.ClearLog();
                script(ui, h);
                ui.Click(h, IDC_TEST_CLOSE);
            },
            timeoutMs);
        EXPECT_EQ(IDOK, r);
    }

    // Vendor blocks FF 00 <code>.
    size_t CountVendor(BYTE code) const
    {
        size_t n = 0;
        for (const ScannerCommand& c : Commands())
            n += c.Opcode() == 0xFF && c.entry.cdb[2] == code;
        return n;
    }

    static void RecordWait(DWORD ms)
    {
        s_waits.push_back(ms);
        if (s_onWait)
            s_onWait(s_waits.size());
    }
    static std::vector<DWORD> s_waits;
    // Called with the number of waits so far, at each wait.
    static std::function<void(size_t)> s_onWait;
};
