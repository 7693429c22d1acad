// The still-image worker, instance and device proxy against the emulated
// scanner, through the system folder's sti.dll.
#include "StiDeviceFixture.h"
#include "SenseCodes.h"

#include "PassThrough.h"

#include <string>

namespace {

const BYTE kTestUnitReady[6] = {0x00, 0, 0, 0, 0, 0};
// INQUIRY with allocation length 0x24 = 36, the size of the buffer passed below.
const BYTE kInquiry[6] = {0x12, 0, 0, 0, 0x24, 0};

TEST_F(StiDeviceTest, InquiryReachesTheCallersBuffer)
{
    BYTE data[36];
    memset(data, 0xCC, sizeof data);
    ASSERT_EQ(S_OK, proxy->ExecDataIn(kInquiry, 6, data, sizeof data));
    // The 0xCC fill would show through any byte the proxy failed to copy into the caller's buffer.
    EXPECT_EQ("TARVO   TX-K480II       1.00", std::string((const char*)data + 8, 28));

    std::vector<EmuLogEntry> log = Escapes();
    ASSERT_EQ(1u, log.size());
    // A single escape: a good command is not followed by a REQUEST SENSE. The request for a read
    // is 28 bytes; the reply is 68 bytes plus the 36 data bytes, 104.
    EXPECT_EQ((DWORD)EscapePassThrough, log[0].escapeCode);
    EXPECT_EQ((DWORD)EMU_FORM_PACKED, log[0].form);
    EXPECT_EQ(28u, log[0].inputSize);
    EXPECT_EQ(36u + 68u, log[0].outputSize);
    EXPECT_EQ(0, memcmp(kInquiry, log[0].cdb, 6));
    EXPECT_EQ(6u, log[0].cdbLength);
    EXPECT_EQ(PassThroughDataIn, log[0].mode);
    EXPECT_EQ(36u, log[0].dataLength);
}

// One row per pass-through. direction -1 selects ExecNoData; otherwise STI_DIR_OUT or STI_DIR_IN
// picks the call. requestSize and replySize are the escape's expected input and output sizes.
struct RecordCase {
    const char* what;
    BYTE cdb[10];
    UINT cdbLength;
    int direction;  // -1: no data
    DWORD length;
    DWORD requestSize;
    DWORD replySize;
    DWORD mode;
};

// Lets gtest name a failing row by its text instead of dumping its bytes.
void PrintTo(const RecordCase& c, std::ostream* os)
{
    *os << c.what;
}

class StiRecordSizes : public StiDeviceTest, public testing::WithParamInterface<RecordCase> {};

TEST_P(StiRecordSizes, DriverReceivesTheSizedRecords)
{
    const RecordCase& c = GetParam();
    // Keeps at least one element so data() has storage even for the no-data row; the 0xA0 + i
    // pattern makes the sent bytes recognizable in the log.
    std::vector<BYTE> data(c.length ? c.length : 1);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (BYTE)(0xA0 + i);
    if (c.direction < 0)
        proxy->ExecNoData(c.cdb, c.cdbLength);
    else if (c.direction == STI_DIR_OUT)
        proxy->ExecDataOut(c.cdb, c.cdbLength, data.data(), c.length);
    else
        proxy->ExecDataIn(c.cdb, c.cdbLength, data.data(), c.length);

    EmuLogEntry e;
    ASSERT_TRUE(emu.GetLogEntry(0, &e));
    EXPECT_EQ((DWORD)EMU_LOG_ESCAPE, e.kind);
    EXPECT_EQ(c.requestSize, e.inputSize);
    EXPECT_EQ(c.replySize, e.outputSize);
    EXPECT_EQ(c.mode, e.mode);
    // A no-data command must log a zero data length, whatever the row's length.
    EXPECT_EQ(c.mode == PassThroughNoData ? 0 : c.length, e.dataLength);
    EXPECT_EQ(c.cdbLength, e.cdbLength);
    EXPECT_EQ(0, memcmp(c.cdb, e.cdb, c.cdbLength));
    if (c.mode == PassThroughDataOut) {
        std::vector<BYTE> sent(data.begin(), data.begin() + c.length);
        EXPECT_EQ(sent, LogData(0, EMU_DATA_OUT));
    }
}

// The rows trace the sizing. A request is 24 bytes plus the data sent, at least 28 (3 → 28, 40 →
// 64). A reply is 68 bytes plus the data read, at least 72 (2 → 72, 8 → 76, 128 → 196). The
// no-data row's cdb {0x00} is zero-filled to six bytes, a TEST UNIT READY.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, StiRecordSizes,
    testing::Values(
        RecordCase{"10-byte read of 8", {0x28, 0, 0x84, 0, 0, 0, 0, 0, 8, 0}, 10, STI_DIR_IN, 8, 28, 76, 1},
        RecordCase{"read of 2", {0xFF, 0, 0x43, 0, 0, 0, 0, 0, 2, 0}, 10, STI_DIR_IN, 2, 28, 72, 1},
        RecordCase{"6-byte write of 3", {0x1B, 0, 0, 0, 3, 0}, 6, STI_DIR_OUT, 3, 28, 72, 2},
        RecordCase{"write of 40", {0x2A, 0, 0x8C, 0, 0, 0, 0, 0, 40, 0}, 10, STI_DIR_OUT, 40, 64, 72, 2},
        RecordCase{"no data", {0x00}, 6, -1, 0, 28, 72, 0},
        RecordCase{"page read of 128", {0x28, 0, 0x8C, 0, 0, 0, 0, 0, 0x80, 0}, 10, STI_DIR_IN, 128, 28, 196, 1}),
    [](const testing::TestParamInfo<RecordCase>& info) { return "Case" + std::to_string(info.index); });

// Collects the offsets of every nonzero byte, so the check covers where marks sit and that nothing
// else is set.
std::vector<size_t> MarkedOffsets(const std::vector<BYTE>& area)
{
    std::vector<size_t> at;
    for (size_t i = 0; i < area.size(); ++i)
        if (area[i])
            at.push_back(i);
    return at;
}

TEST_F(StiDeviceTest, LongReadsArriveWithThePresetPattern)
{
    // The transfer length is big-endian in bytes 7 and 8: 0x0400 = 1024 and 0x01FF = 511.
    const BYTE read1024[10] = {0x28, 0, 0, 0, 0, 0, 0, 0x04, 0x00, 0};
    const BYTE read511[10] = {0x28, 0, 0, 0, 0, 0, 0, 0x01, 0xFF, 0};
    std::vector<BYTE> buf(1024);
    proxy->ExecDataIn(read1024, 10, buf.data(), 1024);
    // The log count after the first read is the index of the second read's entry, however many
    // entries the first one left.
    DWORD first = emu.GetLogCount();
    proxy->ExecDataIn(read511, 10, buf.data(), 511);

    std::vector<BYTE> area = LogData(0, EMU_DATA_REPLY_IN);
    ASSERT_EQ(1024u, area.size());
    // The 1024-byte reply carries 0x62 at offsets 0, 256 and 1023 and zeros elsewhere; the
    // 511-byte one carries no marks.
    EXPECT_EQ((std::vector<size_t>{0, 256, 1023}), MarkedOffsets(area));
    EXPECT_EQ(0x62, area[256]);

    area = LogData(first, EMU_DATA_REPLY_IN);
    ASSERT_EQ(511u, area.size());
    EXPECT_TRUE(MarkedOffsets(area).empty());
}

TEST_F(StiDeviceTest, FailedCommandFetchesItsSenseOnce)
{
    emu.InjectSense(0x00, SENSE_NO_PAGE_IN_FEEDER, 1);
    EXPECT_EQ(E_FAIL, proxy->ExecNoData(kTestUnitReady, 6));

    std::vector<EmuLogEntry> log = Escapes();
    // The failed command is followed by exactly one REQUEST SENSE, with allocation length 14 in
    // byte 4, issued by the proxy itself. Sense() then returns what that fetch stored.
    ASSERT_EQ(2u, log.size());
    EXPECT_FALSE(log[0].good);
    EXPECT_EQ(0x03, log[1].cdb[0]);
    EXPECT_EQ(14, log[1].cdb[4]);
    EXPECT_EQ(14u, log[1].dataLength);
    EXPECT_TRUE(log[1].good);

    std::vector<BYTE> s = Sense();
    EXPECT_EQ(0x70, s[0]);
    // The low nibble of byte 2 is the sense key; the upper bits are flags and are masked off.
    EXPECT_EQ(3, s[2] & 0x0F);
    EXPECT_EQ(0x3A, s[12]);
    EXPECT_EQ(0x00, s[13]);

    // The device is fine again afterwards.
    EXPECT_EQ(S_OK, proxy->ExecNoData(kTestUnitReady, 6));
}

TEST_F(StiDeviceTest, UnknownOpcodeReportsInvalidOperationCode)
{
    const BYTE block[6] = {0xF7, 0, 0, 0, 0, 0};
    EXPECT_EQ(E_FAIL, proxy->ExecNoData(block, 6));
    std::vector<BYTE> s = Sense();
    EXPECT_EQ(5, s[2] & 0x0F);
    EXPECT_EQ(0x20, s[12]);
}

TEST_F(StiDeviceTest, FailingRequestSenseStillFailsTheCommandWithoutASecondOne)
{
    // Both the command and the proxy's REQUEST SENSE are planned to fail once.
    emu.InjectSense(0x00, SENSE_INTERNAL_FAILURE, 1);
    emu.InjectSense(0x03, SENSE_INTERNAL_FAILURE, 1);
    EXPECT_EQ(E_FAIL, proxy->ExecNoData(kTestUnitReady, 6));

    std::vector<EmuLogEntry> log = Escapes();
    // Two entries, not three: a failed REQUEST SENSE is not retried.
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ(0x00, log[0].cdb[0]);
    EXPECT_EQ(0x03, log[1].cdb[0]);
    EXPECT_FALSE(log[1].good);
    // What the failed REQUEST SENSE's reply carried: nothing.
    EXPECT_EQ(std::vector<BYTE>(14, 0), Sense());
}

TEST_F(StiDeviceTest, DataOutReachesTheDevice)
{
    std::vector<BYTE> page(128);
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = (BYTE)(i * 7);
    const BYTE write[10] = {0x2A, 0, 0x8C, 0, 0, 0, 0, 0, 0x80, 0};
    proxy->ExecDataOut(write, 10, page.data(), 128);
    EmuLogEntry e;
    ASSERT_TRUE(emu.GetLogEntry(0, &e));
    // The request is 24 bytes plus the 128 bytes sent.
    EXPECT_EQ(128u + 24u, e.inputSize);
    EXPECT_EQ(page, LogData(0, EMU_DATA_OUT));
}

TEST_F(StiDeviceTest, InterfaceTypeAndDeviceStatusComeFromTheDriver)
{
    DWORD type = 0;
    ASSERT_EQ(S_OK, proxy->GetInterfaceType(&type));
    EXPECT_EQ(InterfaceTypeUsb, type);
    // The answer follows the emulator's setting, so the proxy asks the driver on each call.
    emu.SetInterfaceType(2);
    ASSERT_EQ(S_OK, proxy->GetInterfaceType(&type));
    EXPECT_EQ(2u, type);

    DWORD status = 0;
    emu.SetDeviceStatus(0x02000010);
    ASSERT_EQ(S_OK, proxy->GetDeviceStatus(&status));
    EXPECT_EQ(0x02000010u, status);

    std::vector<EmuLogEntry> log = Escapes();
    // Two interface-type escapes and one device-status escape, each with no input and a 4-byte
    // answer.
    ASSERT_EQ(3u, log.size());
    for (const EmuLogEntry& e : log) {
        EXPECT_EQ((DWORD)EMU_FORM_PACKED, e.form);
        EXPECT_EQ(0u, e.inputSize);
        EXPECT_EQ(4u, e.outputSize);
    }
    EXPECT_EQ((DWORD)EscapeDeviceStatus, log[2].escapeCode);
}

TEST_F(StiDeviceTest, UsbCommandSequenceSendsItsValue)
{
    ASSERT_EQ(S_OK, proxy->SetUsbCommandSequence(1));
    std::vector<EmuLogEntry> log = Escapes();
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ((DWORD)EscapeUsbCommandSequence, log[0].escapeCode);
    EXPECT_EQ(4u, log[0].inputSize);
    EXPECT_EQ(1u, log[0].value);
}

TEST_F(StiDeviceTest, LockAndUnlockReachTheDevice)
{
    ASSERT_EQ(S_OK, proxy->LockDevice(60000));
    ASSERT_EQ(S_OK, proxy->UnLockDevice());
    EmuLogEntry lock, unlock;
    ASSERT_TRUE(emu.GetLogEntry(0, &lock));
    ASSERT_TRUE(emu.GetLogEntry(1, &unlock));
    EXPECT_EQ((DWORD)EMU_LOG_LOCK, lock.kind);
    // The lock's time-out reaches the driver unchanged.
    EXPECT_EQ(60000u, lock.value);
    EXPECT_EQ((DWORD)EMU_LOG_UNLOCK, unlock.kind);
    EXPECT_EQ(S_OK, unlock.result);
}

TEST_F(StiDeviceTest, VanishedDeviceFailsCommandsAndComesBack)
{
    emu.SetPresent(FALSE);
    EXPECT_EQ(E_FAIL, proxy->ExecNoData(kTestUnitReady, 6));
    // With the device gone, the stored sense reads as zeros, overwriting the 0xCC fill.
    EXPECT_EQ(std::vector<BYTE>(14, 0), Sense());

    // Starting at 99 shows that GetDeviceList writes the zero count rather than leaving the
    // variable as it was.
    DWORD count = 99;
    LPVOID list = NULL;
    ASSERT_EQ(S_OK, instance->GetDeviceList(&count, &list));
    EXPECT_EQ(0u, count);
    LocalFree(list);
    CStiDeviceProxy* second = NULL;
    WCHAR name[] = L"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0000";
    // A failed create leaves the out-pointer null.
    EXPECT_TRUE(FAILED(instance->CreateDevice(name, &second)));
    EXPECT_EQ(nullptr, second);

    emu.SetPresent(TRUE);
    // The proxy created before the device vanished works again without being recreated.
    EXPECT_EQ(S_OK, proxy->ExecNoData(kTestUnitReady, 6));
    ASSERT_EQ(S_OK, instance->CreateDevice(name, &second));
    EXPECT_EQ(S_OK, second->Release());
}

TEST_F(StiDeviceTest, ShortReplyBufferIsRefusedNotOverrun)
{
    // A 36-byte read announced with room for 2 bytes only.
    BYTE request[28];
    // A 28-byte request for a 36-byte INQUIRY read, whose reply needs 68 + 36 = 104 bytes.
    ASSERT_TRUE(BuildPassThroughRequest(request, sizeof request, PassThroughDataIn, kInquiry, 6, NULL, 36));
    BYTE reply[72 + 8];
    memset(reply, 0xEE, sizeof reply);
    DWORD returned = 0;
    // Announces 70 of the 80 bytes, less than even the smallest 72-byte reply. The proxy must
    // return E_INVALIDARG before writing anything, so every byte keeps its 0xEE fill, including
    // the 10 past the announced size.
    EXPECT_EQ(E_INVALIDARG, proxy->Escape(EscapePassThrough, request, sizeof request, reply, 70, &returned));
    for (BYTE b : reply)
        ASSERT_EQ(0xEE, b);
}

TEST_F(StiDeviceTest, EveryDeviceCallRunsOnTheWorkerThread)
{
    BYTE data[36];
    emu.InjectSense(0x12, SENSE_INVALID_FIELD_IN_CDB, 1);
    // The planned fault makes this log two entries: the INQUIRY and the proxy's REQUEST SENSE.
    proxy->ExecDataIn(kInquiry, 6, data, sizeof data);  // with its REQUEST SENSE
    DWORD type;
    proxy->GetInterfaceType(&type);
    proxy->LockDevice(1000);
    proxy->UnLockDevice();

    DWORD worker = instance->GetWorker()->GetThreadId();
    ASSERT_NE(0u, worker);
    ASSERT_NE(GetCurrentThreadId(), worker);
    DWORD n = emu.GetLogCount();
    // Five entries: INQUIRY, REQUEST SENSE, the interface-type escape, the lock and the unlock.
    // Each must carry the worker's thread id, not the test thread's.
    EXPECT_EQ(5u, n);
    for (DWORD i = 0; i < n; ++i) {
        EmuLogEntry e;
        ASSERT_TRUE(emu.GetLogEntry(i, &e));
        EXPECT_EQ(worker, e.threadId) << "entry " << i;
    }
}

TEST_F(StiDeviceTest, DeviceListNamesTheScanner)
{
    DWORD count = 0;
    LPVOID list = NULL;
    ASSERT_EQ(S_OK, instance->GetDeviceList(&count, &list));
    ASSERT_EQ(1u, count);
    auto* info = static_cast<STI_DEVICE_INFORMATIONW*>(list);
    EXPECT_STREQ(L"TARVO TX-K480II USB", info[0].pszLocalName);
    EXPECT_STREQ(L"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0000", info[0].szDeviceInternalName);
    EXPECT_EQ(StiDeviceTypeScanner, GET_STIDEVICE_TYPE(info[0].DeviceType));
    // The caller owns the list and frees it with LocalFree, which returns NULL on success.
    EXPECT_EQ(NULL, LocalFree(list));
}

}  // namespace
