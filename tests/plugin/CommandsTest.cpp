// Device commands of the plug-ins and the counter publication, against the
// emulated scanner and against a device of the test's own where the timing
// of two threads matters.
#include "DeviceCommands.h"
#include "SenseCodes.h"
#include "EmuControl.h"
#include "PluginFixture.h"
#include "SharedRecord.h"
#include "WarnParts.h"

#include "CommandBlocks.h"
#include "DevicePages.h"
#include "PassThrough.h"
#include "StubStiDevice.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace R = UserMessageSharedRecord;

namespace {

// Every test starts from a freshly reset emulator, an open device, a shared record and an empty
// block log.
class PluginCommands : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        ASSERT_TRUE(emu.Load()) << "no emulated sti.dll in the system folder";
        // Skipping Reset keeps the counters that another process left in the emulator.
        if (!m_keepState)
            emu.Reset();
        device.reset(new EmuDevice);
        ASSERT_NE(nullptr, device->Get());
        ASSERT_TRUE(CreateSharedRecord());
        // Cleared after the device is opened, so Blocks() lists only what the test itself sends.
        emu.ClearLog();
    }
    void TearDown() override
    {
        device.reset();
        PluginTest::TearDown();
    }
    // Writes exactly 128 bytes of page 0x8C, so the page must hold at least that many.
    void SetCounters(const std::vector<BYTE>& page) { ASSERT_TRUE(emu.SetPage(0x8C, 0, page.data(), 128)); }
    // Each block the device received, as "00" or "28 00 8C ..." hex text.
    std::vector<std::string> Blocks()
    {
        std::vector<std::string> out;
        for (const EmuLogEntry& e : emu.Entries(EMU_LOG_ESCAPE)) {
            std::string s;
            for (DWORD i = 0; i < e.cdbLength; ++i) {
                char hex[4];
                // A byte takes at most three characters plus the terminator, so four bytes of
                // buffer are enough.
                snprintf(hex, sizeof hex, i ? " %02X" : "%02X", e.cdb[i]);
                s += hex;
            }
            // Every logged block must have arrived in packed form.
            EXPECT_EQ(EMU_FORM_PACKED, e.form);
            out.push_back(s);
        }
        return out;
    }

    // The device another process prepared (it started this one).
    bool m_keepState = false;
    CEmuControl emu;
    std::unique_ptr<EmuDevice> device;
};

class PluginCommandsOnTheDeviceAsFound : public PluginCommands {
protected:
    void SetUp() override
    {
        m_keepState = true;
        PluginCommands::SetUp();
    }
};

const char kTur[] = "00 00 00 00 00 00";
const char kSense[] = "03 00 00 00 0E 00";
// READ(10) of page 0x8C with a length of 0x80, the 128 bytes that SetCounters writes.
const char kReadCounters[] = "28 00 8C 00 00 00 00 00 80 00";

TEST_F(PluginCommands, PublishesCountsResetTimesAndFreshFlags)
{
    // Total 150000 minus the roller base 20000 gives 130000; minus the pad base 100000 it gives
    // 50000. When the card count of 3000 is subtracted as well, these become 127000 and 47000.
    SetCounters(MakeCounterPage(150000, 20000, 100000, 3000, 0x80000001, 0x00001234));
    PublishCounters(device->Get());
    // A healthy device gets exactly a TEST UNIT READY and the counter read, with no sense.
    EXPECT_EQ((std::vector<std::string>{kTur, kReadCounters}), Blocks());
#ifdef SVC_ZDK
    // ZDKSVC always subtracts the card slot's pages.
    EXPECT_EQ(127000, Record32(R::RollerCount));
    EXPECT_EQ(47000, Record32(R::PadCount));
#else
    EXPECT_EQ(130000, Record32(R::RollerCount));
    EXPECT_EQ(50000, Record32(R::PadCount));
#endif
    EXPECT_EQ(1, Record32(R::RollerFresh));
    EXPECT_EQ(1, Record32(R::PadFresh));
    // The roller reset time is read as a signed 32-bit value and sign-extended: 0x80000001 becomes
    // 0xFFFFFFFF80000001.
    EXPECT_EQ((int64_t)0xFFFFFFFF80000001ULL, Record64(R::RollerResetTime));
    EXPECT_EQ(0x1234, Record64(R::PadResetTime));
}

// Run by the tool's counter test after its roller reset: the count the
// plug-in publishes, and no warning for it.
TEST_F(PluginCommandsOnTheDeviceAsFound, DISABLED_PublishesARollerCountOfZero)
{
    // The emulator is not reset and no counters are set, so whatever the earlier reset left is
    // published.
    PublishCounters(device->Get());
    EXPECT_EQ(0, Record32(R::RollerCount));
    EXPECT_EQ(1, Record32(R::RollerFresh));
    // A count below the threshold means no warning is raised.
    EXPECT_LT(RollerPart().count(), RollerPart().threshold()) << "the user is not told to replace the roller";
}

#ifndef SVC_ZDK
TEST_F(PluginCommands, BizCardSlotSubtractsTheCardCount)
{
    // Without SVC_ZDK the card subtraction is switched on only by this INI value.
    SetIni(L"BizCardSlot", L"1");
    SetCounters(MakeCounterPage(150000, 20000, 100000, 3000, 0, 0));
    PublishCounters(device->Get());
    EXPECT_EQ(127000, Record32(R::RollerCount));
    EXPECT_EQ(47000, Record32(R::PadCount));
}
#endif

TEST_F(PluginCommands, CountsAreClampedIntoTheRecordsRange)
{
    struct Case {
        uint32_t total, rollerBase, padBase, card;
        int32_t roller, pad;
    };
    // Whether the cards are subtracted in this build with no INI value set; ComputePublishedCounts
    // is given the same choice.
    const bool card =
#ifdef SVC_ZDK
        true;
#else
        false;
#endif
    // A base above the total gives 0, not a negative count. 0xFFFFFFFF - 0 and 0xFFFFFFFF - 1 are
    // both capped at 0x7FFFFFFF. 200 cards against 100 pages give 0 when subtracted.
    const Case cases[] = {
        {1000, 2000, 1000, 0, 0, 0},                       // base above total
        {0xFFFFFFFFu, 0, 1, 0, 0x7FFFFFFF, 0x7FFFFFFF},    // beyond 2^31-1
        {100, 0, 50, 200, card ? 0 : 100, card ? 0 : 50},  // more cards than pages
    };
    for (const Case& c : cases) {
        const std::vector<BYTE> page = MakeCounterPage(c.total, c.rollerBase, c.padBase, c.card, 0, 0);
        SetCounters(page);
        PublishCounters(device->Get());
        EXPECT_EQ(c.roller, Record32(R::RollerCount)) << c.total << " - " << c.rollerBase;
        EXPECT_EQ(c.pad, Record32(R::PadCount)) << c.total << " - " << c.padBase;
        // The pure computation must agree with what was published.
        const PublishedCounts pc = ComputePublishedCounts(page.data(), card);
        EXPECT_EQ(c.roller, pc.rollerCount);
        EXPECT_EQ(c.pad, pc.padCount);
    }
}

TEST_F(PluginCommands, FailingDeviceSendsOneSensePerCommandAndWritesNothing)
{
    // The record is filled with a known pattern, so any write shows up as a change.
    std::vector<BYTE> sentinel(96, 0x5A);
    PokeRecord(0, sentinel.data(), sentinel.size());
    SetCounters(MakeCounterPage(150000, 20000, 100000, 3000, 1, 1));
    emu.InjectSense(EMU_ANY_OPCODE, SENSE_BECOMING_READY, 1000);
    PublishCounters(device->Get());
    // Each failed block gets exactly one sense and no retry, and the counter read is still
    // attempted after the TEST UNIT READY fails.
    EXPECT_EQ((std::vector<std::string>{kTur, kSense, kReadCounters, kSense}), Blocks());
    // A failed publication leaves every byte of the record as it was, including the fresh flags.
    EXPECT_EQ(sentinel, RecordBytes());
}

TEST_F(PluginCommands, NullDeviceIsAFailedCommand)
{
    // A NULL device fails like a device error, with code 4 and the opcode of the block, here 0x12
    // for INQUIRY.
    EXPECT_THROW(SendCdb(NULL, TxCdb::TestUnitReady, 6, NULL, 0, CdbNoData), DeviceFailure);
    try {
        SendCdb(NULL, TxCdb::Inquiry, 6, NULL, 0, CdbNoData);
    } catch (const DeviceFailure& e) {
        EXPECT_EQ(4, e.Code());
        EXPECT_EQ(0x12, e.Opcode());
    }
    PublishCounters(NULL);
    // The fresh record stays all zero.
    EXPECT_EQ(std::vector<BYTE>(96, 0), RecordBytes());
    char id[17] = "junk";
    EXPECT_EQ(0, ReadProductId(NULL, id));
    EXPECT_STREQ("", id);
}

TEST_F(PluginCommands, ProductIdLosesItsTrailingBlanks)
{
    struct Case {
        const char* product;
        size_t zeroAt;
    };
    // The record is terminated right after the text, which starts at byte 60: a length of 7 gives
    // 67, 16 gives 76 and 3 gives 63. "A B" shows that inner blanks are kept.
    const Case cases[] = {{"K-480II", 67}, {"ABCDEFGHIJKLMNOP", 76}, {"A B", 63}};
    for (const Case& c : cases) {
        ASSERT_TRUE(emu.SetIdentity("TARVO", c.product, "1.00"));
        char id[17];
        // The buffer is filled with 'x', so a missing terminator would show up in the comparison.
        memset(id, 'x', sizeof id);
        EXPECT_EQ(1, ReadProductId(device->Get(), id));
        EXPECT_STREQ(c.product, id);
        SetProductId(id);
        const std::vector<BYTE> b = RecordBytes();
        EXPECT_EQ(std::string(c.product), std::string(reinterpret_cast<const char*>(&b[60])));
        EXPECT_EQ(0, b[c.zeroAt]) << c.product;
    }
    const std::vector<std::string> blocks = Blocks();
    ASSERT_FALSE(blocks.empty());
    // The first block is INQUIRY with a length of 0x24 (36 bytes).
    EXPECT_EQ("12 00 00 00 24 00", blocks[0]);
    // A failed INQUIRY returns 0 and empties the caller's buffer.
    emu.InjectSense(0x12, SENSE_INVALID_FIELD_IN_CDB, 1);
    char id[17] = "junk";
    EXPECT_EQ(0, ReadProductId(device->Get(), id));
    EXPECT_STREQ("", id);
}

// A device of our own: every block fails, and the first REQUEST SENSE
// waits until the test lets it go.
class HeldSenseDevice : public StubStiDevice {
public:
    HeldSenseDevice() = default;
    STDMETHODIMP Escape(STI_RAW_CONTROL_CODE code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                        LPDWORD) override
    {
        PassThroughRequestView req;
        // Only raw control code 1 with a parsable request and room for the status is answered.
        if (code != 1 || !ParsePassThroughRequest(in, inSize, &req) || outSize < sizeof(PassThroughStatus))
            return E_INVALIDARG;
        {
            // Both test threads append here, so the list is guarded by the mutex.
            std::lock_guard<std::mutex> lock(m);
            blocks.push_back(std::make_pair(GetCurrentThreadId(), req.cdb[0]));
        }
        // Only the first REQUEST SENSE over all threads blocks; later ones have a count above 1
        // and return at once.
        if (req.cdb[0] == 0x03 && InterlockedIncrement(&senses) == 1) {
            SetEvent(senseEntered);
            WaitForSingleObject(release, 20000);
        }
        // Every block gets the status value 2, so every command fails.
        const uint32_t bad = 2;
        memcpy(out, &bad, sizeof bad);
        return S_OK;
    }

    // Manual-reset events stay signalled once set.
    CHandle senseEntered{CreateEventW(NULL, TRUE, FALSE, NULL)};
    CHandle release{CreateEventW(NULL, TRUE, FALSE, NULL)};
    volatile LONG senses = 0;
    std::mutex m;
    std::vector<std::pair<DWORD, BYTE>> blocks;
};

TEST_F(PluginCommands, FailureDuringAnotherThreadsSenseStillFails)
{
    HeldSenseDevice held;
    std::atomic<int> firstResult{0};
    std::thread first([&] {
        try {
            SendCdb(&held, TxCdb::TestUnitReady, 6, NULL, 0, CdbNoData);
            firstResult = 1;
        } catch (const DeviceFailure& e) {
            firstResult = 100 + e.Code();
        }
    });
    // From here on, the first thread is blocked in its sense and the main thread sends its own
    // block.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(held.senseEntered, 20000));
    // The first thread is inside its REQUEST SENSE now.
    int secondResult = 0;
    try {
        SendCdb(&held, TxCdb::TestUnitReady, 6, NULL, 0, CdbNoData);
        secondResult = 1;
    } catch (const DeviceFailure& e) {
        secondResult = 100 + e.Code();
    }
    SetEvent(held.release);
    first.join();
    // 104 is 100 + code 4. The second thread's failure is reported on its own, not taken as the
    // result of the held sense.
    EXPECT_EQ(104, secondResult) << "a failure on another thread is not the sense's own";
    EXPECT_EQ(104, firstResult.load());
    // Each thread: its block, then its own REQUEST SENSE, nothing more.
    ASSERT_EQ(4u, held.blocks.size());
    std::map<DWORD, std::vector<BYTE>> perThread;
    for (const auto& b : held.blocks)
        perThread[b.first].push_back(b.second);
    ASSERT_EQ(2u, perThread.size());
    for (const auto& t : perThread)
        EXPECT_EQ((std::vector<BYTE>{0x00, 0x03}), t.second);
}

class PluginThresholds : public PluginCommands {
protected:
    void SetUp() override
    {
        PluginCommands::SetUp();
        // The key handed to InitWarnThresholds; its DeviceData subkey holds the overrides.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"DeviceParameters", 0, NULL, 0, KEY_ALL_ACCESS,
                                                 NULL, &m_hDevice, NULL));
    }
    void TearDown() override
    {
        if (m_hDevice)
            RegCloseKey(m_hDevice);
        PluginCommands::TearDown();
    }
    void SetDeviceData(const wchar_t* value, DWORD type, DWORD data)
    {
        // Text values are stored as decimal strings, which InitWarnThresholds ignores.
        if (type == REG_DWORD)
            SetDword(HKEY_CURRENT_USER, L"DeviceParameters\\DeviceData", value, data);
        else
            SetText(HKEY_CURRENT_USER, L"DeviceParameters\\DeviceData", value, std::to_wstring(data));
    }
    HKEY m_hDevice = NULL;
};

#ifndef SVC_ZDK
TEST_F(PluginThresholds, DeviceDataOverridesTheIni)
{
    SetIni(L"RollerWarnCount", L"5000");
    // A DWORD in DeviceData wins over the INI value.
    SetDeviceData(L"RollerWarnCount", REG_DWORD, 7000);
    InitWarnThresholds(m_hDevice);
    EXPECT_EQ(7000, Record32(R::RollerThreshold));
    EXPECT_EQ(0, Record32(R::PadThreshold)) << "no PadSupported: the pad threshold is left alone";

    SetDeviceData(L"RollerWarnCount", REG_SZ, 7000);
    InitWarnThresholds(m_hDevice);
    EXPECT_EQ(5000, Record32(R::RollerThreshold)) << "a text value is not used";
}

TEST_F(PluginThresholds, PadThresholdOnlyWithPadSupported)
{
    SetDeviceData(L"PadWarnCount", REG_DWORD, 333);
    InitWarnThresholds(m_hDevice);
    // With nothing set, the roller threshold defaults to 100000.
    EXPECT_EQ(100000, Record32(R::RollerThreshold));
    EXPECT_EQ(0, Record32(R::PadThreshold));
    SetIni(L"PadSupported", L"1");
    SetIni(L"PadWarnCount", L"2000");
    SetDeviceData(L"PadWarnCount", REG_DWORD, 0);
    InitWarnThresholds(m_hDevice);
    EXPECT_EQ(2000, Record32(R::PadThreshold)) << "a DeviceData value below 1 is not used";
    SetDeviceData(L"PadWarnCount", REG_DWORD, 333);
    InitWarnThresholds(m_hDevice);
    EXPECT_EQ(333, Record32(R::PadThreshold));
}

TEST_F(PluginThresholds, IniThresholdBelowOneIsNotUsed)
{
    SetIni(L"RollerWarnCount", L"-4");
    // With a NULL key only the INI and the defaults apply; -4 falls back to 100000.
    InitWarnThresholds(NULL);
    EXPECT_EQ(100000, Record32(R::RollerThreshold));
}
#else
TEST_F(PluginThresholds, FixedDefaultsThenDeviceData)
{
    // Without any DeviceData values the defaults are 100000 and 10000.
    InitWarnThresholds(m_hDevice);
    EXPECT_EQ(100000, Record32(R::RollerThreshold));
    EXPECT_EQ(10000, Record32(R::PadThreshold));
    SetDeviceData(L"RollerWarnCount", REG_DWORD, 7000);
    // As text, the pad value is ignored and 10000 stays.
    SetDeviceData(L"PadWarnCount", REG_SZ, 500);
    InitWarnThresholds(m_hDevice);
    EXPECT_EQ(7000, Record32(R::RollerThreshold));
    EXPECT_EQ(10000, Record32(R::PadThreshold));
}
#endif

}  // namespace
