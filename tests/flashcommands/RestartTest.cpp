// The restarts: the device leaves the bus and comes back running the
// program each one asks for.
#include "FlashFixture.h"

#include <functional>

namespace {

class Restart : public FlashTest {
protected:
    // Sends the command, checks that the device has left, lets it come back
    // and selects the interface again; answers the boot-mode flag found.
    // The device is held away with no restart time of its own, so that one
    // coming back by itself is seen at once, however slow the machine.
    int RestartWith(const std::function<void(CScanner&)>& command)
    {
        emu.SetRestartTime(0);
        emu.HoldAway(TRUE);
        std::unique_ptr<CCmdError> error = CatchCmdError([&] { command(*scanner); });
        EXPECT_EQ(nullptr, error.get()) << (error ? (const char*)error->GetErrorMessage() : "");
        // Gone: commands fail and the still-image bus does not list it.
        EXPECT_NE(nullptr, CatchCmdError([&] { scanner->ReadMemoryByte(0x20000000); }));
        scanner->UnloadDevice();
        EXPECT_EQ(0, scanner->IsDevicePresent(EmulatedScannerNames()));
        emu.HoldAway(FALSE);
        EXPECT_TRUE(WaitForDevice());
        EXPECT_EQ(nullptr, CatchCmdError([&] { EXPECT_TRUE(scanner->SelectInterface(0)); }));
        return scanner->m_bBootMode;
    }
};

TEST_F(Restart, EachRestartComesBackInItsProgram)
{
    const struct {
        const char* what;
        bool bootBefore;
        std::function<void(CScanner&)> command;
        int bootAfter;
    } cases[] = {
        {"65 from main", false, [](CScanner& s) { s.CmdRestartInBootMode(); }, 1},
        {"66 from main", false, [](CScanner& s) { s.CmdChangeBootMode(); }, 1},
        {"66 from boot", true, [](CScanner& s) { s.CmdChangeBootMode(); }, 0},
        {"C7 from boot", true, [](CScanner& s) { s.CmdReselect(); }, 0},
        {"C7 from main", false, [](CScanner& s) { s.CmdReselect(); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        emu.Reset();
        if (c.bootBefore)
            BootProgram();
        EXPECT_EQ(c.bootAfter, RestartWith(c.command));
    }
}

TEST_F(Restart, BootModeRevisionEndsInBAndMainFirmwareComesBackWithItsOwn)
{
    ASSERT_EQ(1, RestartWith([](CScanner& s) { s.CmdRestartInBootMode(); }));
    CString revision = scanner->m_strFirmwareRevision;
    ASSERT_EQ(4, revision.GetLength());
    EXPECT_EQ('B', revision[3]);
    EXPECT_EQ(0, scanner->m_bMainFirmware);

    ASSERT_EQ(0, RestartWith([](CScanner& s) { s.CmdReselect(); }));
    EXPECT_STREQ("1.00", scanner->m_strFirmwareRevision);
    EXPECT_EQ(1, scanner->m_bMainFirmware);
}

TEST_F(Restart, DeviceStaysAwayForTheRestartTime)
{
    emu.SetRestartTime(1000);
    DWORD start = GetTickCount();
    ASSERT_EQ(nullptr, CatchCmdError([&] { scanner->CmdReselect(); }));
    scanner->UnloadDevice();
    EXPECT_TRUE(WaitForDevice());
    EXPECT_GE(GetTickCount() - start, 900u);
}

}  // namespace
