// The supplier's top dialog on the emulated scanner: the connection picture
// from the polled status word, the reconnection through the "Factory Mode"
// wait, and the presence check that takes a scanner up again.
#include "ArrivalFixture.h"
#include "DeviceLockHolder.h"
#include "SenseCodes.h"
#include "DCONCheckDlg.h"
#include "SupplierDlg.h"

#include <set>

namespace {

// cdb[2] of the 0xFF commands that read the sensor status, as SensorReaders and CountSensorReads
// match it.
const BYTE kSensorStatusCode = 0x52;
// The INQUIRY opcode; CountBlocks(kInquiry) counts its requests in the log.
const BYTE kInquiry = 0x12;

// Helpers over the emulator emu from ArrivalTest: they set the polled status bytes, read the
// picture control, wait up to 15000 ms for a picture or a state, and count sensor reads and
// opcodes in the command log.
class SupplierDlgTest : public ArrivalTest {
protected:
    // Stores the bytes as the emulator's "sensorStatus" item, which the dialog's next poll reads.
    // ASSERT_TRUE here returns only from this helper; the calling test goes on with the failure
    // recorded.
    void SetStatus(std::initializer_list<int> bytes)
    {
        std::vector<BYTE> v = Bytes(bytes);
        ASSERT_TRUE(emu.SetVendorItem("sensorStatus", v.data(), (DWORD)v.size()));
    }
    // STM_GETIMAGE returns the handle the picture control shows now. Tests compare it with
    // dlg.m_bmpUsb3, m_bmpUsb2 or m_bmpNoUsb.
    static HBITMAP Shown(HWND hDlg)
    {
        return (HBITMAP)SendDlgItemMessageA(hDlg, IDC_SUPPLIER_PICTURE, STM_GETIMAGE, IMAGE_BITMAP, 0);
    }
    bool WaitForPicture(UiDriver& ui, HWND hDlg, HBITMAP hBitmap)
    {
        return ui.WaitFor([&] { return Shown(hDlg) == hBitmap; }, 15000);
    }
    // Reads dlg.m_nConnectionState from the script's thread until it equals nState or 15000 ms
    // pass.
    bool WaitForState(UiDriver& ui, const CSupplierDlg& dlg, int nState)
    {
        return ui.WaitFor([&] { return dlg.m_nConnectionState == nState; }, 15000);
    }
    // Threads that read the sensor status from log entry `from` on.
    std::set<DWORD> SensorReaders(DWORD from) const
    {
        // One id per thread that sent a sensor read from entry from on. A size of 1 means a single
        // thread did all the polling.
        std::set<DWORD> threads;
        for (const ScannerCommand& c : Commands())
            if (c.index >= from && c.Opcode() == 0xFF && c.entry.cdb[2] == kSensorStatusCode)
                threads.insert(c.entry.threadId);
        return threads;
    }
    // Counts over the whole log from entry 0; each matching command adds the bool as 1.
    size_t CountSensorReads() const
    {
        size_t n = 0;
        for (const ScannerCommand& c : Commands())
            n += c.Opcode() == 0xFF && c.entry.cdb[2] == kSensorStatusCode;
        return n;
    }
    size_t CountBlocks(BYTE opcode) const { return CountOpcode(opcode); }

    // Runs the dialog on a scanner at USB 3.0: script starts once the
    // picture shows it, and "&Close" ends the dialog afterwards. The
    // DoModal result.
    INT_PTR RunSupplier(CSupplierDlg& dlg, const std::function<void(UiDriver&, HWND)>& script)
    {
        // The bytes 00 20 00 00 make the word 0x00200000, which has bit 21 set, so the script
        // starts once the USB 3.0 bitmap shows.
        SetStatus({0x00, 0x20, 0x00, 0x00});
        return RunModalScript(
            [&] { return dlg.DoModal(); },
            [&](UiDriver& ui) {
                HWND h = ui.WaitForDialog("Supplier");
                ASSERT_TRUE(WaitForPicture(ui, h, dlg.m_bmpUsb3));
                script(ui, h);
                // A script that already closed the dialog leaves no window, and Close is then not
                // clicked.
                if (::IsWindow(h))
                    ui.Click(h, IDCANCEL);
            },
            60000);
    }
};

// Counts the visible message boxes among the thread's top-level windows. The callback returns TRUE
// to keep enumerating and adds to n through the LPARAM.
int CountMessageBoxes(DWORD threadId)
{
    int n = 0;
    EnumThreadWindows(
        threadId,
        [](HWND h, LPARAM p) -> BOOL {
            if (IsWindowVisible(h) && UiDriver::IsMessageBox(h))
                ++*reinterpret_cast<int*>(p);
            return TRUE;
        },
        (LPARAM)&n);
    return n;
}

} // namespace

// Bit 21 decides the bitmap only for StateTakenUp. For example, 0xFFDFFFFF has every bit but 21
// set and gives USB2. StateReleased and StateNoScanner give the no-USB bitmap whatever the word.
TEST(SupplierPicture, Bit21OfATakenUpScannerChoosesTheBitmap)
{
    struct Case {
        int state;
        DWORD word;
        UINT bitmap;
    };
    const Case cases[] = {
        {CSupplierDlg::StateTakenUp, 0x00200000, IDB_SUPPLIER_USB3},
        {CSupplierDlg::StateTakenUp, 0xFFFFFFFF, IDB_SUPPLIER_USB3},
        {CSupplierDlg::StateTakenUp, 0xFFDFFFFF, IDB_SUPPLIER_USB2},
        {CSupplierDlg::StateTakenUp, 0, IDB_SUPPLIER_USB2},
        {CSupplierDlg::StateReleased, 0x00200000, IDB_SUPPLIER_NO_USB},
        {CSupplierDlg::StateNoScanner, 0x00200000, IDB_SUPPLIER_NO_USB},
        {CSupplierDlg::StateNoScanner, 0, IDB_SUPPLIER_NO_USB},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bitmap, CSupplierDlg::ConnectionBitmapId(c.state, c.word)) << c.state << " " << std::hex << c.word;
    // A two-byte reply: the missing low bytes count as 0.
    const BYTE shortReply[] = {0x00, 0x20};
    // The two bytes fill the high end of the word: 00 20 becomes 0x00200000.
    EXPECT_EQ(0x00200000u, SensorStatusWord(shortReply, 2));
    EXPECT_EQ(IDB_SUPPLIER_USB3,
              CSupplierDlg::ConnectionBitmapId(CSupplierDlg::StateTakenUp, SensorStatusWord(shortReply, 2)));
}

// The picture follows each poll: 00 20 00 00 shows USB3; FF DF FF FF (bit 21 clear) shows USB2; a
// sense injected on the status read shows USB2 until ClearFaults.
TEST_F(SupplierDlgTest, ThePictureFollowsBit21AndAFailedReadShowsUsb2)
{
    SetStatus({0x00, 0x20, 0x00, 0x00});
    CSupplierDlg dlg;
    INT_PTR r = RunModalScript([&] { return dlg.DoModal(); },
                               [&](UiDriver& ui) {
                                   HWND h = ui.WaitForDialog("Supplier");
                                   EXPECT_EQ("MS Shell Dlg", WindowFontFace(h));
                                   EXPECT_EQ("&Disconnect", ui.Text(h, IDC_SUPPLIER_DISCONNECT));
                                   EXPECT_EQ("&Close", ui.Text(h, IDCANCEL));
                                   ASSERT_TRUE(WaitForPicture(ui, h, dlg.m_bmpUsb3));
                                   SetStatus({0xFF, 0xDF, 0xFF, 0xFF});
                                   ASSERT_TRUE(WaitForPicture(ui, h, dlg.m_bmpUsb2));
                                   SetStatus({0x00, 0x20, 0x00, 0x00});
                                   ASSERT_TRUE(WaitForPicture(ui, h, dlg.m_bmpUsb3));
                                   // The large count keeps every later status read failing until
                                   // ClearFaults.
                                   emu.InjectSense(EMU_VENDOR_COMMAND(kSensorStatusCode), 0x04, 0x44, 0x00, 100000);
                                   ASSERT_TRUE(WaitForPicture(ui, h, dlg.m_bmpUsb2));
                                   emu.ClearFaults();
                                   ASSERT_TRUE(WaitForPicture(ui, h, dlg.m_bmpUsb3));
                                   // A failed read changes only the picture; the connection state
                                   // stays StateTakenUp.
                                   EXPECT_EQ(CSupplierDlg::StateTakenUp, dlg.m_nConnectionState);
                                   ui.Click(h, IDCANCEL);
                               },
                               40000);
    EXPECT_EQ(IDCANCEL, r);
    // The worker ended before the dialog went.
    EXPECT_TRUE(Logged("m_bPauseGetKeyStatus == TRUE\n"));
    EXPECT_FALSE(dlg.m_KeyStatusWorker.IsRunning());
    // More than four reads from a single thread show that one worker polled the whole time.
    const size_t reads = CountSensorReads();
    EXPECT_GT(reads, 4u);
    EXPECT_EQ(1u, SensorReaders(0).size());
}

// Disconnect opens the "Factory Mode" wait, releases the scanner and stops the worker. Once the
// scanner returns as a TX-K480, the presence check takes it up and only one thread polls
// afterwards.
TEST_F(SupplierDlgTest, DisconnectWaitsForTheOlderModelAndThePresenceCheckRestartsOneWorker)
{
    CSupplierDlg dlg;
    INT_PTR r = RunSupplier(dlg, [&](UiDriver& ui, HWND h) {
        // The scanner will come back as a TX-K480.
        ASSERT_TRUE(emu.AddDevice(kInternalName, L"TARVO TX-K480 USB", 0));
        emu.SetUsbIds(UsbIds::VendorTarvo, UsbIds::ProductTxK480);
        // The scanner is absent before Disconnect, so the wait opens without finding it.
        emu.SetPresent(FALSE);
        ui.Click(h, IDC_SUPPLIER_DISCONNECT);
        HWND hWait = ui.WaitForDialog("Factory Mode");
        EXPECT_EQ(dlg.m_bmpNoUsb, Shown(h));
        EXPECT_EQ(CSupplierDlg::StateReleased, dlg.m_nConnectionState);
        EXPECT_FALSE(dlg.m_KeyStatusWorker.IsRunning());
        emu.SetPresent(TRUE);
        ui.WaitUntilClosed(hWait);
        // Taken up again by the presence check, which alone starts the polling.
        ASSERT_TRUE(WaitForState(ui, dlg, CSupplierDlg::StateTakenUp));
        // from is taken once the state is StateTakenUp, so SensorReaders sees only the polling
        // that was started again.
        const DWORD from = emu.GetLogCount();
        ASSERT_TRUE(WaitForPicture(ui, h, dlg.m_bmpUsb3));
        // After the take-up both the presence timer flag and the reconnect flag are cleared.
        EXPECT_EQ(0, dlg.m_bPresenceTimer);
        EXPECT_EQ(0, dlg.m_bReconnect);
        const size_t reads = CountSensorReads();
        ASSERT_TRUE(ui.WaitFor([&] { return CountSensorReads() >= reads + 5; }, 15000));
        EXPECT_EQ(1u, SensorReaders(from).size()) << "more than one polling worker";
    });
    EXPECT_EQ(IDCANCEL, r);
    EXPECT_TRUE(Logged("A known device may be connected.\n"));
    // The name takes the "STI\" form of the device added above.
    EXPECT_STREQ("STI\\TARVO TX-K480 USB", scanner->m_strDeviceName);
}

// A cancelled wait with no scanner gives StateNoScanner and keeps the presence timer on. The
// state, picture and stopped worker must stay that way until the scanner is present again.
TEST_F(SupplierDlgTest, ACancelledWaitWithoutAScannerGivesStateNoneAtEveryTickUntilOneAnswers)
{
    CSupplierDlg dlg;
    INT_PTR r = RunSupplier(dlg, [&](UiDriver& ui, HWND h) {
        emu.SetPresent(FALSE);
        ui.Click(h, IDC_SUPPLIER_DISCONNECT);
        HWND hWait = ui.WaitForDialog("Factory Mode");
        ui.Click(hWait, IDCANCEL);
        ASSERT_TRUE(WaitForState(ui, dlg, CSupplierDlg::StateNoScanner));
        // Two further listings, with the state still StateNoScanner afterwards, show the presence
        // check running repeatedly without changing it.
        const DWORD listings = emu.GetListingCount();
        ASSERT_TRUE(ui.WaitFor([&] { return emu.GetListingCount() >= listings + 2; }, 15000));
        ui.Sync();
        EXPECT_EQ(CSupplierDlg::StateNoScanner, dlg.m_nConnectionState);
        EXPECT_EQ(1, dlg.m_bPresenceTimer);
        EXPECT_EQ(dlg.m_bmpNoUsb, Shown(h));
        EXPECT_FALSE(dlg.m_KeyStatusWorker.IsRunning());
        // The current model comes back: the presence check takes it up.
        emu.SetPresent(TRUE);
        ASSERT_TRUE(WaitForState(ui, dlg, CSupplierDlg::StateTakenUp));
        ASSERT_TRUE(WaitForPicture(ui, h, dlg.m_bmpUsb3));
    });
    EXPECT_EQ(IDCANCEL, r);
    // No device was added in this test, so the name is the current model's.
    EXPECT_STREQ("STI\\TARVO TX-K480II", scanner->m_strDeviceName);
}

// An INQUIRY refusal during the presence check opens an error box. While the box is open, further
// timer ticks must neither open a second box nor send another INQUIRY.
TEST_F(SupplierDlgTest, ThePresenceCheckDoesNotRunAgainWhileItsErrorBoxIsOpen)
{
    CSupplierDlg dlg;
    INT_PTR r = RunSupplier(dlg, [&](UiDriver& ui, HWND h) {
        ui.Click(h, IDC_SUPPLIER_DISCONNECT);
        HWND hWait = ui.WaitForDialog("Factory Mode");
        // The scanner answers its listing but refuses INQUIRY.
        emu.InjectSense(kInquiry, SENSE_BECOMING_READY, 100000);
        ui.Click(hWait, IDCANCEL);
        HWND hBox = ui.WaitForMessageBox();
        // Message boxes are counted on the dialog's own thread, found from its window.
        const DWORD uiThread = GetWindowThreadProcessId(h, nullptr);
        const size_t inquiries = CountBlocks(kInquiry);
        // Ticks while the box is open.
        for (int i = 0; i < 3; ++i)
            ::PostMessageA(h, WM_TIMER, CSupplierDlg::TimerPresence, 0);
        ui.Sync();
        EXPECT_EQ(1, CountMessageBoxes(uiThread));
        EXPECT_EQ(inquiries, CountBlocks(kInquiry));
        emu.ClearFaults();
        ui.AnswerMessageBox(hBox, IDOK);
        ASSERT_TRUE(WaitForState(ui, dlg, CSupplierDlg::StateTakenUp));
    });
    EXPECT_EQ(IDCANCEL, r);
}

// A failed serial read after the wait leaves StateReleased with both flags cleared, the worker
// stopped and the no-USB picture. Only another Disconnect reconnects.
TEST_F(SupplierDlgTest, AFailedSerialReadAfterTheWaitLeavesTheScannerReleasedUntilTheNextDisconnect)
{
    CSupplierDlg dlg;
    INT_PTR r = RunSupplier(dlg, [&](UiDriver& ui, HWND h) {
        ASSERT_TRUE(emu.AddDevice(kInternalName, L"TARVO K-480 USB", 0));
        emu.SetUsbIds(UsbIds::VendorTarvo, UsbIds::ProductK480);
        emu.SetPresent(FALSE);
        ui.Click(h, IDC_SUPPLIER_DISCONNECT);
        HWND hWait = ui.WaitForDialog("Factory Mode");
        // The counter-page read of the serial number fails once.
        emu.InjectSense(0x28, SENSE_NOT_READY, 1);
        emu.SetPresent(TRUE);
        ui.WaitUntilClosed(hWait);
        HWND hBox = ui.WaitForMessageBox();
        ui.AnswerMessageBox(hBox, IDOK);
        ui.Sync();
        EXPECT_EQ(CSupplierDlg::StateReleased, dlg.m_nConnectionState);
        EXPECT_EQ(0, dlg.m_bPresenceTimer);
        EXPECT_EQ(0, dlg.m_bReconnect);
        EXPECT_FALSE(dlg.m_KeyStatusWorker.IsRunning());
        EXPECT_EQ(dlg.m_bmpNoUsb, Shown(h));
        // A further Disconnect starts the reconnection anew.
        ui.Click(h, IDC_SUPPLIER_DISCONNECT);
        hWait = ui.WaitForDialog("Factory Mode");
        // The arrival is announced straight to the wait window, with the K-480's ids.
        AnnounceArrival(hWait, ArrivalName(UsbIds::VendorTarvo, UsbIds::ProductK480, false));
        ASSERT_TRUE(WaitForState(ui, dlg, CSupplierDlg::StateTakenUp));
        ASSERT_TRUE(WaitForPicture(ui, h, dlg.m_bmpUsb3));
    });
    EXPECT_EQ(IDCANCEL, r);
    EXPECT_STREQ("STI\\TARVO K-480 USB", scanner->m_strDeviceName);
}

// The device comes back with TX-K480 ids but answers as the current model. The wait stays open
// after the log line; cancelling it lets the presence check take the scanner up as the TX-K480II.
TEST_F(SupplierDlgTest, AfterAnUnansweredArrivalAndACancelledWaitTheCurrentModelStillComesBack)
{
    CSupplierDlg dlg;
    INT_PTR r = RunSupplier(dlg, [&](UiDriver& ui, HWND h) {
        // Announced with a TX-K480's ids, but it is the current model.
        emu.SetUsbIds(UsbIds::VendorTarvo, UsbIds::ProductTxK480);
        emu.SetPresent(FALSE);
        ui.Click(h, IDC_SUPPLIER_DISCONNECT);
        HWND hWait = ui.WaitForDialog("Factory Mode");
        emu.SetPresent(TRUE);
        ASSERT_TRUE(ui.WaitFor([&] { return Logged("A known device may be connected.\n"); }, 15000));
        ui.Sync();
        ASSERT_TRUE(ui.IsVisible(hWait));
        ui.Click(hWait, IDCANCEL);
        ASSERT_TRUE(WaitForState(ui, dlg, CSupplierDlg::StateTakenUp));
        ASSERT_TRUE(WaitForPicture(ui, h, dlg.m_bmpUsb3));
    });
    EXPECT_EQ(IDCANCEL, r);
    EXPECT_STREQ("STI\\TARVO TX-K480II", scanner->m_strDeviceName);
}

// Run by the test below in a process of its own.
TEST(SupplierLockHolder, DISABLED_HoldsTheLock)
{
    // DISABLED_ keeps this out of a normal run; CDeviceLockHolder names it to run in a process of
    // its own.
    HoldDeviceLockUntilReleased();
}

// The scanner is back, but another program holds its still-image lock: the
// presence check's probes wait for it off the dialog's thread, so the
// dialog answers meanwhile; once the lock is let go the scanner is taken up.
TEST_F(SupplierDlgTest, ThePresenceCheckWaitsForAHeldLockOffTheDialogsThreadAndTakesTheScannerUpOnceLetGo)
{
    // On USB, where only the still-image transport reaches it.
    scanner->m_listAcceptedNames = {EmulatedScannerNames()[0]};
    // The holder must report Started before the dialog runs.
    CDeviceLockHolder holder(L"SupplierLockHolder.DISABLED_HoldsTheLock", false);
    ASSERT_TRUE(holder.Started());
    CSupplierDlg dlg;
    bool held = false, noScannerWhileHeld = false;
    ::testing::AssertionResult answered = ::testing::AssertionFailure() << "not tried";
    INT_PTR r = RunSupplier(dlg, [&](UiDriver& ui, HWND h) {
        ui.Click(h, IDC_SUPPLIER_DISCONNECT);
        HWND hWait = ui.WaitForDialog("Factory Mode");
        // The dialog has let the scanner go; the other program takes it.
        holder.Take();
        // held is recorded outside the lambda because an ASSERT there ends only the lambda.
        held = holder.WaitUntilHeld(20000);
        ASSERT_TRUE(held) << "the other program did not get the lock";
        // from is taken before the cancel, so only probes sent after it count.
        const DWORD from = emu.GetLogCount();
        ui.Click(hWait, IDCANCEL);
        answered = AnswersWhileAProbeWaitsForTheLock(emu, h, from, CWaitDeviceArrival::ProbeLockTimeOut);
        // StateNoScanner is recorded instead of asserted, so that the lock is still released on
        // the next line when it fails.
        noScannerWhileHeld = WaitForState(ui, dlg, CSupplierDlg::StateNoScanner);
        EXPECT_TRUE(holder.Release());
        ASSERT_TRUE(WaitForState(ui, dlg, CSupplierDlg::StateTakenUp));
        ASSERT_TRUE(WaitForPicture(ui, h, dlg.m_bmpUsb3));
    });
    EXPECT_EQ(IDCANCEL, r);
    EXPECT_TRUE(held);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(noScannerWhileHeld);
}
