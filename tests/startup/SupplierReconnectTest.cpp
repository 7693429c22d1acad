// The supplier's reconnection steered from outside, as at a bench: while
// the running tool waits in "Factory Mode", a second process (emuctl.exe)
// unplugs the scanner and plugs it back as the older model. The tool learns
// of it only through its own RegisterDeviceNotification: the wait closes
// and the picture shows the scanner again.
#include "EmuCtlProcess.h"
#include "ToolProcess.h"
#include "UserRole.h"

namespace {

const int kPicture = 1379;
const int kDisconnect = 1165;

HBITMAP Shown(HWND hDlg)
{
    return (HBITMAP)SendDlgItemMessageA(hDlg, kPicture, STM_GETIMAGE, IMAGE_BITMAP, 0);
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(50)) {
        if (condition())
            return true;
    }
    return condition();
}

class SupplierReconnectTest : public ToolProcessTest {
protected:
    size_t SensorReads() const
    {
        size_t n = 0;
        for (const EmuLogEntry& e : Escapes())
            n += e.cdb[0] == 0xFF && e.cdb[2] == 0x52;
        return n;
    }
    void Emuctl(const char* args)
    {
        EmuCtlRun run = RunEmuCtl(args);
        ASSERT_EQ(0u, run.exitCode) << args << "\n" << run.out;
    }
};

}  // namespace

TEST_F(SupplierReconnectTest, UnpluggedAndPluggedBackAsTheOlderModelFromOutsideEndsTheWait)
{
    const BYTE usb3[] = {0x00, 0x20, 0x00, 0x00};
    ASSERT_TRUE(emu.SetVendorItem("sensorStatus", usb3, sizeof usb3));
    WriteKeyFile(CodeOf(RoleSupplier));
    Start();
    HWND hDlg = WaitForDialog("Supplier");
    ASSERT_NE(nullptr, hDlg);
    // The worker reads the next word only after a tick has shown the last:
    // two reads, and the picture shows USB 3.0.
    ASSERT_TRUE(WaitUntil([&] { return SensorReads() >= 2; }, 20000));
    const HBITMAP hUsb3 = Shown(hDlg);
    ASSERT_NE(nullptr, hUsb3);

    ClickButton(hDlg, kDisconnect);
    HWND hWait = WaitForDialog("Factory Mode");
    ASSERT_NE(nullptr, hWait);
    EXPECT_NE(hUsb3, Shown(hDlg));

    Emuctl("unplug");
    Emuctl("model TX-K480");
    Emuctl("plug");
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(hWait); }, 20000)) << "the wait did not see the arrival";
    EXPECT_TRUE(WaitUntil([&] { return Shown(hDlg) == hUsb3; }, 20000)) << "the picture does not show the scanner";

    CancelDialog(hDlg);
    EXPECT_EQ(0u, WaitForExit());
}
