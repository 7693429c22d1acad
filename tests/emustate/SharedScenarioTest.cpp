// Scenarios that every process sees: the bus identity and the count of
// comings and goings (which a reset does not take back), the scripted
// device list, faults aimed at one page of READ(10)/WRITE(10), and the
// fault targets' text form.
#include "DevicePages.h"
#include "ScannerModel.h"
#include "ScenarioText.h"
#include "StateStoreFile.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace txemu;

namespace {

// Builds a state file name in the temp directory from the process id and the tick count, so test
// runs in separate processes do not share one file.
std::wstring TempStatePath()
{
    WCHAR dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    WCHAR name[MAX_PATH];
    wsprintfW(name, L"%sTxEmuScenarioTest-%lu-%lu.state", dir, (unsigned long)GetCurrentProcessId(),
              (unsigned long)GetTickCount());
    return name;
}

class SharedScenario : public testing::Test {
protected:
    // Runs after each test and removes the state file and the ".log" file beside it. DeleteFileW
    // fails on a file that was never made, and that result is ignored.
    void TearDown() override
    {
        DeleteFileW(path.c_str());
        DeleteFileW((path + L".log").c_str());
    }
    // Builds a READ(10) command for one device page, chosen by type and qualifier, that asks for
    // 128 bytes back. readLength matches the 128 given to Build, so the command and the reader's
    // buffer agree.
    static ScsiCommand Read10(uint8_t type, uint8_t qualifier)
    {
        ScsiCommand c;
        DevicePage::Transfer10::Build(c.cdb, DevicePage::Transfer10::OpRead, type, qualifier, 128);
        c.cdbLength = DevicePage::Transfer10::Size;
        c.direction = DataDirection::In;
        c.readLength = 128;
        return c;
    }
    // Each test gets its own path when the fixture is constructed, before the test body opens
    // stores on it.
    std::wstring path = TempStatePath();
};

}  // namespace

TEST_F(SharedScenario, TheBusIdentityIsSharedAndAResetKeepsCountingComingsAndGoings)
{
    // Two stores on one file, each with its own model, act as two processes: what one writes under
    // WithState, the other must read.
    FileStateStore a(path), b(path);
    ScannerModel ma(a), mb(b);
    // Resetting first makes the file hold a fresh device, whatever an earlier run left behind.
    ma.Reset();
    ma.WithState([](ScannerState& s) {
        s.device.bus.vendorId = 0x1A2C;
        s.device.bus.productId = 0x3C4A;
        s.device.bus.localName = "TARVO TX-K480 USB";
        // This first call changes presence from present to absent and is counted once.
        SetPresence(s.device, false);
        SetPresence(s.device, false);  // no change, not counted
    });
    mb.WithState([](ScannerState& s) {
        EXPECT_FALSE(s.device.present);
        EXPECT_EQ(0x1A2C, s.device.bus.vendorId);
        EXPECT_EQ(0x3C4A, s.device.bus.productId);
        EXPECT_EQ("TARVO TX-K480 USB", s.device.bus.localName);
        // Only one of the two SetPresence calls changed anything, so the count is 1.
        EXPECT_EQ(1u, s.device.bus.presenceChanges);
    });
    // A reset brings the device back: one more change, never fewer.
    mb.Reset();
    ma.WithState([](ScannerState& s) {
        EXPECT_TRUE(s.device.present);
        // The reset adds its own change on top of the earlier one, so 1 becomes 2 and the count is
        // never set back.
        EXPECT_EQ(2u, s.device.bus.presenceChanges);
        // The identity, unlike the count, returns to the values a reset gives: this product id and
        // an empty local name.
        EXPECT_EQ(0x3C4D, s.device.bus.productId);
        EXPECT_TRUE(s.device.bus.localName.empty());
    });
}

TEST_F(SharedScenario, TheScriptedDeviceListIsSharedInOrderAndAResetDropsIt)
{
    FileStateStore a(path), b(path);
    ScannerModel ma(a), mb(b);
    ma.Reset();
    ma.WithState([](ScannerState& s) {
        s.device.bus.scripted = true;
        // Two listed devices in a fixed order. The second is marked to fail on creation and
        // carries a non-ASCII name as raw UTF-8 bytes, which must survive the file byte for byte.
        s.device.bus.listed = {{"{X}\\0001", "ACME PhotoMaster 9", false}, {"{X}\\0000", "TARVO \xE6\x97\xA5", true}};
    });
    mb.WithState([](ScannerState& s) {
        EXPECT_TRUE(s.device.bus.scripted);
        // ASSERT rather than EXPECT, so the indexing below never runs on a shorter list.
        ASSERT_EQ(2u, s.device.bus.listed.size());
        EXPECT_EQ("{X}\\0001", s.device.bus.listed[0].internalName);
        EXPECT_EQ("ACME PhotoMaster 9", s.device.bus.listed[0].localName);
        EXPECT_FALSE(s.device.bus.listed[0].createFails);
        EXPECT_EQ("TARVO \xE6\x97\xA5", s.device.bus.listed[1].localName);
        EXPECT_TRUE(s.device.bus.listed[1].createFails);
        // An empty scripted list stays scripted: nothing is listed.
        s.device.bus.listed.clear();
    });
    // The cleared list reads back as scripted and empty, not as unscripted.
    ma.WithState([](ScannerState& s) {
        EXPECT_TRUE(s.device.bus.scripted);
        EXPECT_TRUE(s.device.bus.listed.empty());
    });
    mb.Reset();
    // A reset, unlike clearing the list, drops scripting altogether.
    ma.WithState([](ScannerState& s) { EXPECT_FALSE(s.device.bus.scripted); });
}

TEST_F(SharedScenario, DriverFaultsListingsTheScsiBusAndSilenceAreSharedAndAResetTakesThemBack)
{
    // Each scenario as one store sets it and as the other reads it.
    struct Case {
        const char* what;
        void (*set)(ScannerState&);
        bool (*seen)(const ScannerState&);
        const char* line;  // what emuctl show prints of it
    };
    const Case cases[] = {
        {"listings", [](ScannerState& s) { s.device.bus.listings = 7; },
         [](const ScannerState& s) { return s.device.bus.listings == 7; }, "listings: 7"},
        {"interface type fails", [](ScannerState& s) { s.device.bus.interfaceTypeFails = true; },
         [](const ScannerState& s) { return s.device.bus.interfaceTypeFails; }, "interface-type-fails: on"},
        {"lock fails", [](ScannerState& s) { s.device.bus.lockFails = true; },
         [](const ScannerState& s) { return s.device.bus.lockFails; }, "lock-fails: on"},
        {"scsi bus",
         [](ScannerState& s) {
             s.device.scsiBus.supportInfo = 0x0102;
             s.device.scsiBus.adapter = 1;
             s.device.scsiBus.target = 3;
             s.device.scsiBus.missingAdapters = 1;
             s.device.scsiBus.async = false;
         },
         [](const ScannerState& s) {
             const ScsiBusState& b = s.device.scsiBus;
             // With adapter 1 set, the check expects Answers to hold for adapter 1 and not for its
             // neighbours 0 and 2.
             return b.supportInfo == 0x0102 && b.adapter == 1 && b.target == 3 && b.missingAdapters == 1 && !b.async &&
                    b.Answers(1) && !b.Answers(0) && !b.Answers(2);
         },
         "aspi-bus: support 0102 scanner 1:3 missing 00000001 sync"},
        {"silent", [](ScannerState& s) { s.device.silent = true; }, [](const ScannerState& s) { return s.device.silent; },
         "silent: yes"},
    };
    FileStateStore a(path), b(path);
    ScannerModel ma(a), mb(b);
    // Each pass resets through one store, sets through it, and reads and resets through the other.
    // So both sides write and read every scenario.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ma.Reset();
        // This also catches a case whose check already holds on a fresh device, which would make
        // the later checks prove nothing.
        mb.WithState([&](ScannerState& s) { EXPECT_FALSE(c.seen(s)) << "a fresh device"; });
        ma.WithState(c.set);
        mb.WithState([&](ScannerState& s) { EXPECT_TRUE(c.seen(s)); });
        std::string shown;
        mb.WithState([&](ScannerState& s) { shown = DescribeScenario(s); });
        // The leading newline lets the first line of the description match. Requiring newlines on
        // both sides makes only whole lines count, so "listings: 7" would not match inside
        // "listings: 70".
        EXPECT_NE(std::string::npos, ("\n" + shown).find(std::string("\n") + c.line + "\n")) << shown;
        // The reset goes through the other store, and the next line checks from the first store
        // that the scenario is gone.
        mb.Reset();
        ma.WithState([&](ScannerState& s) { EXPECT_FALSE(c.seen(s)); });
    }
}

TEST_F(SharedScenario, TheLocksHolderIsSharedShownAndKeptByAReset)
{
    FileStateStore a(path), b(path);
    ScannerModel ma(a), mb(b);
    ma.Reset();
    std::string shown;
    mb.WithState([&](ScannerState& s) { shown = DescribeScenario(s); });
    // After a reset with no holder set, the description shows a whole line saying none.
    EXPECT_NE(std::string::npos, shown.find("\nlock-holder: none\n")) << shown;
    ma.WithState([](ScannerState& s) {
        s.device.bus.lockHolderPid = 1234;
        s.device.bus.lockHolderProgram = "TulmoToolII.exe";
    });
    // The driver's lock is not the device's: a reset leaves its holder.
    mb.Reset();
    ma.WithState([&](ScannerState& s) { shown = DescribeScenario(s); });
    // Both the pid and the program name set before the reset still appear on one line.
    EXPECT_NE(std::string::npos, shown.find("\nlock-holder: 1234 TulmoToolII.exe\n")) << shown;
}

TEST(StateLayout, ACoreOfTheLayoutBeforeTheDriverFaultsIsNotReadAsThisOne)
{
    // The previous layout: everything up to the scripted device list, under
    // its version. Read as this one it would take the next bytes for the
    // new scenarios; it is another build's, and the device starts over.
    ScannerState st;
    st.device.bus.lockFails = true;
    std::vector<uint8_t> bytes = SerializeCore(st);
    // The bytes this layout appends, 32 in all, counted field by field. Cutting them leaves a core
    // of the shape the earlier layout wrote.
    const size_t added = 4 + 1 + 1 + 4 + 4 + 4 + 4 + 1 + 1  // listings .. silent
                         + 4 + 4;                         // the lock's holder: pid, empty program
    // Guards the resize below against a core shorter than the cut.
    ASSERT_GT(bytes.size(), added);
    bytes.resize(bytes.size() - added);
    // Bytes 4 to 7 hold the layout version as a little-endian 32-bit number. This layout writes
    // 16, so the bytes are 16, 0, 0, 0.
    ASSERT_EQ(16u, bytes[4] | bytes[5] << 8 | bytes[6] << 16 | (uint32_t)bytes[7] << 24);
    // Only the low byte changes, which makes the version 15.
    bytes[4] = 15;
    ScannerState kept;
    kept.device.scan.feederSheets = 3;
    // Version 15 is refused outright rather than read by this layout's rules, and the target state
    // keeps its feeder count of 3.
    EXPECT_FALSE(DeserializeCore(bytes, &kept));
    EXPECT_EQ(3u, kept.device.scan.feederSheets) << "left untouched";
    bytes[4] = 16;
    // Back at version 16, the same bytes are 32 short, so they are refused as a cut-short core.
    EXPECT_FALSE(DeserializeCore(bytes, &kept)) << "too short for this layout";
}

TEST_F(SharedScenario, AFaultForOnePageFailsOnlyThatPage)
{
    FileStateStore store(path);
    ScannerModel model(store);
    model.Reset();
    int settings = 0;
    // The text names READ(10) on page 8C with qualifier 01 and is parsed into the packed target
    // int that PlanFault takes.
    ASSERT_TRUE(ParseFaultTarget("read:8C:01", &settings));
    // Plans a single failure against that target, with sense key 0x02, asc 0x04 and ascq 0x00.
    model.WithState([&](ScannerState& s) { PlanFault(s, settings, 0x02, 0x04, 0x00, 1); });
    // Same page type, but qualifier 0 does not match the target, so the read succeeds.
    EXPECT_TRUE(model.Execute(Read10(0x8C, 0), LogRecord()).good);
    const DeviceAnswer failed = model.Execute(Read10(0x8C, 1), LogRecord());
    EXPECT_FALSE(failed.good);
    EXPECT_EQ(0x02, failed.sense.key);
    EXPECT_EQ(0x04, failed.sense.asc);
    // The count of 1 was spent by the read before, so the same read now succeeds.
    EXPECT_TRUE(model.Execute(Read10(0x8C, 1), LogRecord()).good);  // used up
}

TEST(FaultTargetText, RoundTripsAndRefusesWhatItDoesNotKnow)
{
    // Each accepted text prints back exactly as written, so the parser and FaultTargetText agree
    // on case, digit count and separators.
    for (const char* text : {"any", "28", "2A", "vendor:55", "vendor:80:00AE", "read:8C:01", "write:8C:00", "read:99:00"}) {
        int opcode = 0;
        ASSERT_TRUE(ParseFaultTarget(text, &opcode)) << text;
        EXPECT_EQ(text, FaultTargetText(opcode));
    }
    // Refused texts include empty input, numbers out of range, a kind without its fields, too few
    // or too many parts, an unknown kind, and values too wide for their field.
    for (const char* text : {"", "128", "-1", "vendor", "vendor:", "vendor:1FF", "read:8C", "read:8C:01:02", "scan:8C:01",
                             "vendor:80:12345", "x"}) {
        int opcode = 7;
        EXPECT_FALSE(ParseFaultTarget(text, &opcode)) << text;
    }
}
