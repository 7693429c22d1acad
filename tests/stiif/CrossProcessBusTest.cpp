// The still-image device list scripted in one process is the list another
// process enumerates and opens, the driver's planned failures set in one
// process are the ones another meets, and every process's listings are
// counted together: they live in the shared device state.
#include "RunOwnTest.h"
#include "StiifFixture.h"
#include "StillImageStandIn.h"

namespace {

const wchar_t kFirst[] = L"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0000";
const wchar_t kSecond[] = L"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0001";
const wchar_t kThird[] = L"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0002";

std::vector<std::string> AcceptedNames()
{
    return {"STI\\TARVO TX-K480II"};
}

// Asks for the device list `times` times.
void ListDevices(int times)
{
    IStillImageW* sti = CreateStandInStillImage();
    ASSERT_TRUE(sti);
    for (int i = 0; i < times; ++i) {
        DWORD count = 0;
        LPVOID list = nullptr;
        EXPECT_TRUE(SUCCEEDED(sti->GetDeviceList(0, 0, &count, &list)));
        if (list)
            LocalFree(list);
    }
    sti->Release();
}

// What the scanner's driver answers here to a lock and to the
// interface-type escape.
struct DriverAnswers {
    HRESULT lock = E_UNEXPECTED;
    HRESULT interfaceType = E_UNEXPECTED;
};

DriverAnswers AskTheDriver()
{
    DriverAnswers a;
    IStillImageW* sti = CreateStandInStillImage();
    if (!sti)
        return a;
    std::wstring name = kFirst;
    IStiDevice* device = nullptr;
    EXPECT_TRUE(SUCCEEDED(sti->CreateDevice(&name[0], STI_DEVICE_CREATE_BOTH, &device, nullptr)));
    if (device) {
        a.lock = device->LockDevice(0);
        if (SUCCEEDED(a.lock))
            device->UnLockDevice();
        DWORD type = 0, actual = 0;
        a.interfaceType = device->Escape(2, nullptr, 0, &type, sizeof type, &actual);
        device->Release();
    }
    sti->Release();
    return a;
}

}  // namespace

TEST(CrossProcessBus, ScriptedInOneProcessIsWhatAnotherLoads)
{
    CSharedEmuStateFile state(L"TxEmuCrossBus");
    ASSERT_TRUE(state.IsSet());

    // The other process lists a stranger, a scanner that refuses to open
    // and one that opens: this one skips the first two and opens the third.
    EXPECT_TRUE(RunOwnTest(L"CrossProcessBus.DISABLED_ScriptsThreeDevices"));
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
        EXPECT_TRUE(RunOwnTest(L"CrossProcessBus.DISABLED_FindsNoScanner"));
        // A reset there brings the one scanner back here.
        EXPECT_TRUE(RunOwnTest(L"CrossProcessBus.DISABLED_Resets"));
        CTestSTIIF again;
        again.names = AcceptedNames();
        EXPECT_EQ(1, again.IsDevicePresent());
        again.UnloadDevice();
    }
}

TEST(CrossProcessBus, DriverFaultsSetThereFailHereAndEveryProcesssListingsCount)
{
    CSharedEmuStateFile state(L"TxEmuCrossBusFaults");
    ASSERT_TRUE(state.IsSet());
    CEmuControl emu;
    ASSERT_TRUE(emu.Load());
    emu.Reset();
    const DriverAnswers fresh = AskTheDriver();
    EXPECT_EQ(S_OK, fresh.lock);
    EXPECT_EQ(S_OK, fresh.interfaceType);

    // One listing here, two there: the other process counts all three.
    ListDevices(1);
    EXPECT_TRUE(RunOwnTest(L"CrossProcessBus.DISABLED_ListsTwiceAndPlansDriverFaults"));
    EXPECT_EQ(3u, emu.GetListingCount());
    BOOL interfaceTypeFails = FALSE, lockFails = FALSE;
    ASSERT_TRUE(emu.GetBusFaults);
    emu.GetBusFaults(&interfaceTypeFails, &lockFails);
    EXPECT_TRUE(interfaceTypeFails);
    EXPECT_TRUE(lockFails);
    const DriverAnswers planned = AskTheDriver();
    EXPECT_EQ(STIERR_DEVICE_LOCKED, planned.lock);
    EXPECT_EQ(E_FAIL, planned.interfaceType);

    // Lifted there, gone here; a reset here starts the count again there.
    EXPECT_TRUE(RunOwnTest(L"CrossProcessBus.DISABLED_LiftsDriverFaults"));
    const DriverAnswers lifted = AskTheDriver();
    EXPECT_EQ(S_OK, lifted.lock);
    EXPECT_EQ(S_OK, lifted.interfaceType);
    emu.SetLockFails(TRUE);
    emu.Reset();
    EXPECT_TRUE(RunOwnTest(L"CrossProcessBus.DISABLED_SeesAFreshBus"));
}

TEST(CrossProcessBus, DISABLED_ListsTwiceAndPlansDriverFaults)
{
    CEmuControl emu;
    ASSERT_TRUE(emu.Load());
    ListDevices(2);
    emu.SetInterfaceTypeFails(TRUE);
    emu.SetLockFails(TRUE);
}

TEST(CrossProcessBus, DISABLED_LiftsDriverFaults)
{
    CEmuControl emu;
    ASSERT_TRUE(emu.Load());
    EXPECT_EQ(3u, emu.GetListingCount());
    emu.SetInterfaceTypeFails(FALSE);
    emu.SetLockFails(FALSE);
}

TEST(CrossProcessBus, DISABLED_SeesAFreshBus)
{
    CEmuControl emu;
    ASSERT_TRUE(emu.Load());
    EXPECT_EQ(0u, emu.GetListingCount());
    EXPECT_EQ(S_OK, AskTheDriver().lock);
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
