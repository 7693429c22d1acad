// The administrator's "CM&OS Monitor..." opens the sensor monitor over the
// main dialog with the translated font; closing it sends nothing.
#include "MainDialogFixture.h"
#include "TulmoToolIIResource.h"

TEST_F(MainDialogTest, CmosMonitorOpensTheSensorMonitor)
{
    RunMainDialog(RoleAdmin, [&](UiDriver& ui) {
        HWND h = WaitForMainDialog(ui);
        ASSERT_TRUE(ui.IsEnabled(ui.Control(h, IDC_MAIN_CMOS_MONITOR)));
        emu.ClearLog();
        ui.Click(h, IDC_MAIN_CMOS_MONITOR);
        HWND hMonitor = ui.WaitForWindow(
            [&](HWND w) { return w != h && GetDlgItem(w, IDC_MONI_FRONT_STATS) && IsWindowEnabled(w); },
            "sensor monitor");
        EXPECT_FALSE(IsWindowEnabled(h));
        EXPECT_EQ("K480IITool", ui.Caption(hMonitor));
        ui.Click(hMonitor, IDCANCEL);
        ASSERT_TRUE(ui.WaitFor([&] { return IsWindowEnabled(h) != FALSE; }, ui.Timeout()));
        ui.Sync();
        EXPECT_TRUE(Commands().empty());
        ui.Click(h, IDC_MAIN_CLOSE);
    });
}
