// Finding, opening and locking the scanner among the still-image devices.
#include "StiifFixture.h"

#include "PassThrough.h"

namespace {

// Three internal names for one scripted bus; the tests use them only to tell the devices apart.
const wchar_t* const kDevA = L"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0000";
const wchar_t* const kDevB = L"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0001";
const wchar_t* const kDevC = L"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0002";

const LONG kOk = 0;

TEST_F(StiifTest, LoadOpensLocksAndSetsTheUsbSequence)
{
    // The fixture's default bus and its single accepted name are used here.
    ASSERT_EQ(1, sti.LoadDevice());
    EXPECT_TRUE(sti.IsLoaded());
    EXPECT_TRUE(sti.IsLocked());
    EXPECT_TRUE(sti.IsUsb());
    EXPECT_STREQ("STI\\TARVO TX-K480II", sti.GetDeviceName());

    std::vector<std::pair<DWORD, LONG>> creates = Creates();
    ASSERT_EQ(1u, creates.size());
    EXPECT_EQ(0u, creates[0].first);
    std::vector<EmuLogEntry> locks = Log(EMU_LOG_LOCK);
    ASSERT_EQ(1u, locks.size());
    // The single lock call carries the value 60000.
    EXPECT_EQ(60000u, locks[0].value);
    std::vector<EmuLogEntry> escapes = Log(EMU_LOG_ESCAPE);
    ASSERT_EQ(2u, escapes.size());
    // The interface-type query comes first. The USB command-sequence escape, with value 1, follows
    // only because the query reported USB.
    EXPECT_EQ((DWORD)EscapeInterfaceType, escapes[0].escapeCode);
    EXPECT_EQ((DWORD)EscapeUsbCommandSequence, escapes[1].escapeCode);
    EXPECT_EQ(1u, escapes[1].value);

    sti.UnloadDevice();
    EXPECT_FALSE(sti.IsLoaded());
    EXPECT_EQ(1u, Log(EMU_LOG_UNLOCK).size());
    EXPECT_EQ(1u, Log(EMU_LOG_RELEASE).size());
    EXPECT_EQ(nullptr, CStiInstance::GetCurrent());
    // GetDeviceName reports the accepted name that matched, and unloading leaves it in place.
    EXPECT_STREQ("STI\\TARVO TX-K480II", sti.GetDeviceName()) << "the name outlives the unload";
}

TEST_F(StiifTest, BarePrefixMatchesAnyDevice)
{
    Bus({{kDevA, L"ACME PhotoMaster 9", 0}});
    // A bare "STI\\" matches any local name, and the reported name is this accepted name, not the
    // device's local name.
    sti.names = {"STI\\"};
    ASSERT_EQ(1, sti.LoadDevice());
    EXPECT_STREQ("STI\\", sti.GetDeviceName());
}

TEST_F(StiifTest, OfTwoMatchingDevicesTheFirstInListOrderOpens)
{
    Bus({{kDevA, L"ACME PhotoMaster 9", 0}, {kDevB, L"TARVO TX-K480II #1", 0}, {kDevC, L"TARVO TX-K480II #2", 0}});
    ASSERT_EQ(1, sti.LoadDevice());
    // Devices 1 and 2 both match, but only index 1 is created: the first successful open ends the
    // search.
    EXPECT_EQ((std::vector<std::pair<DWORD, LONG>>{{1u, kOk}}), Creates());
}

TEST_F(StiifTest, ListOrderWinsOverTheOrderOfAcceptedNames)
{
    Bus({{kDevA, L"TARVO K-480II", 0}, {kDevB, L"TARVO TX-K480II", 0}});
    sti.names = {"STI\\TARVO TX-K480II", "STI\\TARVO K-480II"};
    ASSERT_EQ(1, sti.LoadDevice());
    // Devices are walked in list order, and each is tested against every accepted name. Device 0
    // therefore wins through the second accepted name, even though device 1 matches the first.
    EXPECT_EQ((std::vector<std::pair<DWORD, LONG>>{{0u, kOk}}), Creates());
    EXPECT_STREQ("STI\\TARVO K-480II", sti.GetDeviceName());
}

TEST_F(StiifTest, FailingCreateDeviceMovesOnToTheNextDevice)
{
    // The first CreateDevice fails with a negative result. Loading moves on to device 1, opens it
    // and locks it.
    Bus({{kDevA, L"TARVO TX-K480II", EMU_DEVICE_CREATE_FAILS}, {kDevB, L"TARVO TX-K480II", 0}});
    ASSERT_EQ(1, sti.LoadDevice());
    std::vector<std::pair<DWORD, LONG>> creates = Creates();
    ASSERT_EQ(2u, creates.size());
    EXPECT_EQ(0u, creates[0].first);
    EXPECT_LT(creates[0].second, 0);
    EXPECT_EQ((std::pair<DWORD, LONG>{1u, kOk}), creates[1]);
    EXPECT_TRUE(sti.IsLocked());
}

TEST_F(StiifTest, NoOpenableDeviceFailsAndReleasesTheInstance)
{
    struct Case {
        const char* what;
        std::vector<Dev> bus;
        std::vector<std::string> names;
        size_t creates;
    };
    // Five ways to find nothing. Only the refused match attempts a CreateDevice. In every case no
    // lock is taken, the instance is released, and the device name stays empty.
    const Case cases[] = {
        {"every match refused", {{kDevA, L"TARVO TX-K480II", EMU_DEVICE_CREATE_FAILS}}, {"STI\\TARVO"}, 1},
        {"no local name matches", {{kDevA, L"ACME PhotoMaster 9", 0}}, {"STI\\TARVO"}, 0},
        {"name without the prefix", {{kDevA, L"TARVO TX-K480II", 0}}, {"TARVO TX-K480II"}, 0},
        {"empty bus", {}, {"STI\\"}, 0},
        {"no accepted names", {{kDevA, L"TARVO TX-K480II", 0}}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        emu.Reset();
        emu.ClearDevices();
        for (const Dev& d : c.bus)
            ASSERT_TRUE(emu.AddDevice(d.internalName, d.localName, d.flags));
        // A fresh transport for each case keeps the loaded state and name of one case out of the
        // next.
        CTestSTIIF t;
        t.names = c.names;
        EXPECT_EQ(0, t.LoadDevice());
        EXPECT_FALSE(t.IsLoaded());
        EXPECT_FALSE(t.HoldsInstance());
        EXPECT_EQ(nullptr, CStiInstance::GetCurrent());
        EXPECT_EQ(c.creates, Creates().size());
        EXPECT_TRUE(Log(EMU_LOG_LOCK).empty());
        EXPECT_STREQ("", t.GetDeviceName());
    }
}

TEST_F(StiifTest, NoUsbSequenceUnlessTheDriverSaysUsb)
{
    struct Case {
        const char* what;
        bool queryFails;
        DWORD type;
    };
    // The type query either fails or reports an interface other than USB. In both cases only the
    // type escape is sent, and the device is still opened and locked.
    const Case cases[] = {{"type query fails", true, 1}, {"other interface", false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        emu.Reset();
        emu.SetInterfaceTypeFails(c.queryFails);
        emu.SetInterfaceType(c.type);
        CTestSTIIF t;
        t.names = sti.names;
        ASSERT_EQ(1, t.LoadDevice());
        EXPECT_FALSE(t.IsUsb());
        EXPECT_TRUE(t.IsLocked());
        EXPECT_EQ(std::vector<DWORD>{(DWORD)EscapeInterfaceType}, EscapeCodes());
        t.UnloadDevice();
    }
}

TEST_F(StiifTest, LoadingTwiceKeepsTheOpenDevice)
{
    ASSERT_EQ(1, sti.LoadDevice());
    ASSERT_EQ(1, sti.LoadDevice());
    ASSERT_EQ(1, sti.ReloadDevice());
    EXPECT_EQ(1u, Creates().size());
    // A second LoadDevice and a ReloadDevice on a loaded transport create no new device and add no
    // reference to the shared instance.
    EXPECT_EQ(1, CStiInstance::GetCurrent()->GetRefCount()) << "one transport holds one reference";
}

TEST_F(StiifTest, ResetDeviceReopensTheDevice)
{
    ASSERT_EQ(1, sti.LoadDevice());
    // Reset closes and reopens the device: one unlock, one release and a second create, after
    // which it is loaded and locked again.
    sti.ResetDevice();
    EXPECT_TRUE(sti.IsLoaded());
    EXPECT_TRUE(sti.IsLocked());
    EXPECT_EQ(2u, Creates().size());
    EXPECT_EQ(1u, Log(EMU_LOG_UNLOCK).size());
    EXPECT_EQ(1u, Log(EMU_LOG_RELEASE).size());
}

TEST_F(StiifTest, IsDevicePresentLooksWithoutOpening)
{
    struct Case {
        const char* what;
        std::vector<Dev> bus;
        int present;
        bool keepsInstance;
    };
    // Presence is judged from local names alone, so a device whose CreateDevice would fail still
    // counts. The instance is kept after the check except when the bus is empty.
    const Case cases[] = {
        {"second device matches", {{kDevA, L"ACME", 0}, {kDevB, L"TARVO TX-K480II USB", 0}}, 1, true},
        {"a refused device still counts", {{kDevA, L"TARVO TX-K480II", EMU_DEVICE_CREATE_FAILS}}, 1, true},
        {"nothing matches", {{kDevA, L"ACME", 0}}, 0, true},
        {"empty bus", {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        emu.Reset();
        emu.ClearDevices();
        for (const Dev& d : c.bus)
            ASSERT_TRUE(emu.AddDevice(d.internalName, d.localName, d.flags));
        CTestSTIIF t;
        t.names = {"STI\\ACME X", "STI\\TARVO TX-K480II"};
        EXPECT_EQ(c.present, t.IsDevicePresent());
        EXPECT_FALSE(t.IsLoaded());
        EXPECT_EQ(c.keepsInstance, t.HoldsInstance() != FALSE);
        EXPECT_TRUE(Creates().empty());
        // Unloading also releases the instance that a presence check kept.
        t.UnloadDevice();
    }
}

TEST_F(StiifTest, IsDevicePresentWithALoadedDeviceDoesNotEnumerate)
{
    ASSERT_EQ(1, sti.LoadDevice());
    // With the bus cleared, any new listing would report absence. An unchanged listing count shows
    // that the loaded transport answers without enumerating.
    emu.ClearDevices();  // an enumeration would now find nothing
    DWORD listings = emu.GetListingCount();
    EXPECT_EQ(1, sti.IsDevicePresent());
    EXPECT_EQ(listings, emu.GetListingCount());
    EXPECT_TRUE(sti.IsLoaded());
}

TEST_F(StiifTest, MissingScannerIsNotPresentAndDoesNotLoad)
{
    // With the scanner reported missing, neither call succeeds and no instance is left held.
    emu.SetPresent(FALSE);
    EXPECT_EQ(0, sti.IsDevicePresent());
    EXPECT_EQ(0, sti.LoadDevice());
    EXPECT_FALSE(sti.HoldsInstance());
}

}  // namespace
