// The still-image device list scripted in one process is the list another
// process enumerates and opens: it lives in the shared device state.
#include "RunOwnTest.h"
#include "StiifFixture.h"

namespace {

const wchar_t kFirst[] = L"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0000";
const wchar_t kSecond[] = L"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0001";
const wchar_t kThird[] = L"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0002";

std::vector<std::string> AcceptedNames()
{
    return {"STI\\TARVO TX-K480II"};
}

}  // namespace

TEST(CrossProcessBus, ScriptedInOneProcessIsWhatAnotherLoads)
{
    CSharedEmuStateFile state(L"TxEmuCrossBus");
    ASSERT_TRUE(state.IsSet());

    // The other process lists a stranger, a scanner that refuses to open
    // and one that opens: this one skips the first two and opens the third.
    EXPECT_EQ(0u, RunOwnTest(L"CrossProcessBus.DISABLED_ScriptsThreeDevices"));
    {
        CEmuControl emu;
        ASSERT_TRUE(emu.Load());
        CTestSTIIF t;
        t.names = AcceptedNames();
        EXPECT_EQ(1, t.LoadDevice());
        std::vector<DWORD> places;
        for (const EmuLogEntry& e : emu.Entries(EMU_LOG_CREATE))
            places.push_back(e.value);
        EXPECT_EQ((std::vector<DWORD>{1, 2}), places) << "opened by their places in the scripted list";
        t.UnloadDevice();

        // Emptied here: the other process finds no scanner.
        emu.ClearDevices();
        EXPECT_EQ(0u, RunOwnTest(L"CrossProcessBus.DISABLED_FindsNoScanner"));
        // A reset there brings the one scanner back here.
        EXPECT_EQ(0u, RunOwnTest(L"CrossProcessBus.DISABLED_Resets"));
        CTestSTIIF again;
        again.names = AcceptedNames();
        EXPECT_EQ(1, again.IsDevicePresent());
        again.UnloadDevice();
    }
}

TEST(CrossProcessBus, DISABLED_ScriptsThreeDevices)
{
    CEmuControl emu;
    ASSERT_TRUE(emu.Load());
    emu.Reset();
    emu.ClearDevices();
    ASSERT_TRUE(emu.AddDevice(kFirst, L"ACME PhotoMaster 9", 0));
    ASSERT_TRUE(emu.AddDevice(kSecond, L"TARVO TX-K480II #1", EMU_DEVICE_CREATE_FAILS));
    ASSERT_TRUE(emu.AddDevice(kThird, L"TARVO TX-K480II #2", 0));
}

TEST(CrossProcessBus, DISABLED_FindsNoScanner)
{
    CEmuControl emu;
    ASSERT_TRUE(emu.Load());
    CTestSTIIF t;
    t.names = AcceptedNames();
    EXPECT_EQ(0, t.IsDevicePresent());
    EXPECT_EQ(0, t.LoadDevice());
    t.UnloadDevice();
}

TEST(CrossProcessBus, DISABLED_Resets)
{
    CEmuControl emu;
    ASSERT_TRUE(emu.Load());
    emu.Reset();
}
