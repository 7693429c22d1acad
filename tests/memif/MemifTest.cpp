// The removable-drive transport against the emulated scanner on a drive the
// test maps into the wine prefix.
#include "CmdError.h"
#include "FileHelpers.h"
#include "SenseCodes.h"
#include "MEMIF.h"
#include "RemovableResponder.h"
#include "StateStoreFile.h"
#include "TestDriveId.h"
#include "WineRemovableDrive.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace txemu;

namespace {

// Size of the drive's transfer file: 64 KiB plus one 512-byte sector, 66048 bytes.
const size_t kTransferSize = 64 * 1024 + 512;
const size_t kIndataSize = 1024 * 1024;
// The accepted name that matches the emulated device; it is entry 1 of TestMEMIF's list.
const char kAccepted[] = "FIO\\TARVO TX-K480II USB";


class TestMEMIF : public CMEMIF {
public:
    // Three accepted names at indexes 0 to 2, and an empty name for any other index. Of the last
    // two, only kAccepted matches the emulated product: "TX-K480" fails on the product word, as
    // the name test below shows.
    CString GetAcceptedName(int nIndex) override
    {
        static const char* const names[] = {"STI\\TX-K480II", kAccepted, "FIO\\TARVO TX-K480 USB"};
        return nIndex >= 0 && nIndex < 3 ? CString(names[nIndex]) : CString();
    }
};

// Data-out handler: takes any parameter list and reports good status.
ScsiResponse AcceptData(DeviceState&, const ScsiCommand&)
{
    return ScsiResponse::Good();
}

// READ BUFFER answers the transfer length in a counting pattern.
ScsiResponse CountingData(DeviceState&, const ScsiCommand& cmd)
{
    // The length comes from the command block. Byte i holds i*7+1 cut to 8 bits, so byte 40 holds
    // 281 mod 256 = 25.
    std::vector<uint8_t> d(TransferLengthOf(cmd.cdb, cmd.cdbLength));
    for (size_t i = 0; i < d.size(); ++i)
        d[i] = (uint8_t)(i * 7 + 1);
    return ScsiResponse::Data(std::move(d));
}

std::vector<uint8_t> ReadWhole(const std::string& path)
{
    std::vector<uint8_t> bytes;
    const std::string text = ReadWholeFile(path);
    bytes.assign(text.begin(), text.end());
    return bytes;
}

bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes)
{
    return WriteWholeFile(path, bytes.data(), bytes.size());
}

CMsgBuffer Block(std::initializer_list<BYTE> bytes)
{
    CMsgBuffer b;
    for (BYTE x : bytes)
        b.Add(x);
    return b;
}

class MemifTest : public testing::Test {
protected:
    // Creates the removable drive and publishes its root for the test drive-id reader. It then
    // installs that reader, keeping the one it replaces, and starts a responder that also answers
    // 0x3B and 0x3C as 10-byte blocks.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(drive.Create(kTransferSize, kIndataSize, &error)) << error;
        TestDriveRoot() = drive.Root();
        previousReader = CMEMIF::SetDriveIdReader(ReadTestDriveId);
        responder.reset(new RemovableResponder(store, drive.Folder()));
        responder->Commands().Add(0x3B, {AcceptData, 10, DataDirection::Out});
        responder->Commands().Add(0x3C, {CountingData, 10, DataDirection::In});
        responder->Start();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the transport goes before the responder, and the old reader is put
        // back before the drive is removed.
        memif.reset();
        responder.reset();
        CMEMIF::SetDriveIdReader(previousReader);
        TestDriveRoot().clear();
        drive.Remove();
    }
    std::string TransferPath() const { return drive.Folder() + "transfer.dat"; }
    std::string IndataPath() const { return drive.Folder() + "Indata.dat"; }
    // Each call builds a fresh transport, dropping the previous one, and requires LoadDevice to
    // return 1.
    void Load()
    {
        memif.reset(new TestMEMIF);
        ASSERT_EQ(1, memif->LoadDevice());
    }
    std::vector<LogRecord> Log()
    {
        std::vector<LogRecord> log;
        // Copies the command log out of the device state through a store transaction.
        store.Transact([&](ScannerState& s) { log.assign(s.log.begin(), s.log.end()); });
        return log;
    }
    // Runs a command expected to fail and hands back its error.
    template <typename F> std::unique_ptr<CCmdError> Failure(F f)
    {
        // The error is thrown as a pointer, and the returned unique_ptr takes ownership of it.
        // When nothing is thrown, the failure is recorded and null is returned, which the caller's
        // ASSERT_TRUE then stops on.
        try {
            f();
        } catch (CCmdError* e) {
            return std::unique_ptr<CCmdError>(e);
        }
        ADD_FAILURE() << "no CCmdError";
        return nullptr;
    }

    WineRemovableDrive drive;
    MemoryStateStore store;
    std::unique_ptr<RemovableResponder> responder;
    std::unique_ptr<TestMEMIF> memif;
    PFN_READ_DRIVE_ID previousReader = nullptr;
};

TEST(RemovableDriveName, PaddingAndCaseDoNotMatterButEveryWordDoes)
{
    struct Case {
        const char* accepted;
        const char* vendor;
        const char* product;
        BOOL match;
    } cases[] = {
        {"FIO\\TARVO TX-K480II USB", "TARVO   ", "TX-K480II       ", TRUE},
        {"FIO\\tarvo tx-k480ii usb", "TARVO", "TX-K480II", TRUE},
        {"FIO\\TARVO TX-K480 USB", "TARVO   ", "TX-K480II       ", FALSE},
        {"FIO\\TARVO TX-K480II", "TARVO   ", "TX-K480II       ", FALSE},
        {"STI\\TARVO TX-K480II USB", "TARVO   ", "TX-K480II       ", FALSE},
        {"FIO\\", "", "", FALSE},
        {"FIO\\  USB", "   ", "   ", FALSE},
    };
    // Padding and case are ignored, but every word of the name counts. A missing "USB", another
    // prefix or a shorter product fails, and an empty or blank name never matches.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accepted);
        EXPECT_EQ(c.match, MatchRemovableDriveName(c.accepted, c.vendor, c.product));
    }
}

TEST_F(MemifTest, FindsTheEmulatedDriveUnderItsAcceptedName)
{
    ASSERT_EQ(DRIVE_REMOVABLE, GetDriveTypeA(drive.Root().c_str()));
    Load();
    // The name reported is the accepted name, not the device's own vendor and product.
    EXPECT_STREQ(kAccepted, memif->GetDeviceName());
    EXPECT_STREQ(drive.Root().c_str(), memif->GetDriveRoot());
    EXPECT_EQ(1, memif->IsDevicePresent());
}

TEST_F(MemifTest, AnUnknownIdentificationIsNotUsed)
{
    // Points the drive-id reader at a root that is not the emulated drive, so no accepted name is
    // found.
    TestDriveRoot() = "?:\\";
    TestMEMIF other;
    EXPECT_EQ(0, other.LoadDevice());
    EXPECT_EQ(0, other.IsDevicePresent());
    EXPECT_TRUE(other.GetDeviceName().IsEmpty());
}

TEST_F(MemifTest, ADriveWithoutTheDataFileIsNotUsed)
{
    ASSERT_TRUE(DeleteFileA(IndataPath().c_str()));
    TestMEMIF other;
    EXPECT_EQ(0, other.LoadDevice());
    EXPECT_TRUE(other.GetDriveRoot().IsEmpty());
}

TEST_F(MemifTest, InquiryReadsTheDevicesIdentity)
{
    Load();
    CByteArray data;
    data.SetSize(36);
    // Asks for 36 bytes. Byte 0 must be 6, and bytes 8 to 35 hold vendor, product and revision,
    // each padded with spaces.
    memif->ReadData(Block({0x12, 0, 0, 0, 36, 0}), data);
    EXPECT_EQ(6, data[0]);
    EXPECT_EQ("TARVO   TX-K480II       1.00", std::string((const char*)data.GetData() + 8, 28));
}

TEST_F(MemifTest, DataOutAndNoDataCommandsReachTheDevice)
{
    Load();
    CByteArray data;
    for (BYTE b : {0x11, 0x22, 0x33, 0x44, 0x55})
        data.Add(b);
    // The 0x3B block's length bytes give 5, the size of the list sent; the 0x00 block goes without
    // data.
    memif->WriteData(Block({0x3B, 0, 0, 0, 0, 0, 0, 0, 5, 0}), data);
    memif->ExecNoData(Block({0x00, 0, 0, 0, 0, 0}));
    std::vector<LogRecord> log = Log();
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ(0x3B, log[0].cdb[0]);
    EXPECT_EQ(10u, log[0].cdbLength);
    EXPECT_EQ((std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x55}), log[0].dataOut);
    EXPECT_TRUE(log[0].good);
    EXPECT_EQ(0x00, log[1].cdb[0]);
    EXPECT_TRUE(log[1].good);
}

TEST_F(MemifTest, AFailureCarriesTheDevicesSense)
{
    Load();
    // Injects a failure with this sense for opcode 0x00.
    store.Transact([](ScannerState& s) {
        InjectedFault f;
        f.opcode = 0x00;
        f.sense.key = 3;
        f.sense.asc = 0x80;
        f.sense.ascq = 0x01;
        s.faults.push_back(f);
    });
    std::unique_ptr<CCmdError> e = Failure([&] { memif->ExecNoData(Block({0x00, 0, 0, 0, 0, 0})); });
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->HasSense());
    EXPECT_TRUE(e->IsSense(SENSE_COVER_OPEN));
    EXPECT_STREQ("Scanner cover is open.", e->GetErrorMessage());
    std::vector<LogRecord> log = Log();
    // Two records: the failed command, then the 0x03 sense request the transport sends after it,
    // answered with 14 bytes.
    ASSERT_EQ(2u, log.size());
    EXPECT_FALSE(log[0].good);
    EXPECT_EQ(0x03, log[1].cdb[0]);
    EXPECT_EQ(14u, log[1].replyIn.length);
    // The exchange is over: the next command runs clean.
    memif->ExecNoData(Block({0x00, 0, 0, 0, 0, 0}));
}

TEST_F(MemifTest, EightDataOutBytesWriteOneSectorAndNoMore)
{
    // Marks beyond the first sector show how far the host wrote.
    ASSERT_TRUE(WriteFilledFile(TransferPath(), kTransferSize, 0xAB));
    Load();
    // The sector size is 512, so the first sector spans bytes 0 to 511.
    ASSERT_EQ(512u, memif->GetCommandChannel().GetSectorSize());
    CByteArray data;
    for (int i = 0; i < 8; ++i)
        data.Add((BYTE)(0xC0 + i));
    memif->WriteData(Block({0x3B, 0, 0, 0, 0, 0, 0, 0, 8, 0}), data);

    std::vector<uint8_t> file = ReadWhole(TransferPath());
    ASSERT_EQ(kTransferSize, file.size());
    // The first 22 bytes must be this header followed by the command block. Bytes 24 to 27 must be
    // zero, and the data starts at offset 40.
    const uint8_t head[] = {0x00, 0x00, 0x00, 0x14, 0x00, 0x01, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0x3B, 0, 0, 0, 0, 0, 0, 0, 8, 0};
    EXPECT_EQ(std::vector<uint8_t>(head, head + sizeof(head)), std::vector<uint8_t>(file.begin(), file.begin() + 22));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), std::vector<uint8_t>(file.begin() + 24, file.begin() + 28));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(0xC0 + i, file[40 + i]);
    // From offset 48 to the end, the file keeps its 0xAB fill, so nothing past the eight data
    // bytes was changed.
    for (size_t i = 48; i < file.size(); ++i)
        ASSERT_EQ(0xAB, file[i]) << "offset " << i;
    ASSERT_EQ(1u, Log().size());
    EXPECT_EQ(8u, Log()[0].dataOut.size());
}

TEST_F(MemifTest, DataInCopiesOnlyTheRequestedBytes)
{
    ASSERT_TRUE(WriteFilledFile(IndataPath(), kIndataSize, 0xCC));
    Load();
    std::vector<BYTE> buffer(700, 0x5A);
    // The bytes 0x02 0x58 in the block read 600 high byte first, the same as the requested count.
    memif->ReadRaw(Block({0x3C, 0, 0, 0, 0, 0, 0, 0x02, 0x58, 0}), buffer.data(), 600);
    for (size_t i = 0; i < 600; ++i)
        ASSERT_EQ((BYTE)(i * 7 + 1), buffer[i]) << "offset " << i;
    // The 100 bytes past the count keep 0x5A: the copy stops at 600 although the data-in file is 1
    // MiB.
    for (size_t i = 600; i < buffer.size(); ++i)
        ASSERT_EQ(0x5A, buffer[i]) << "offset " << i;
}

TEST_F(MemifTest, ATooLongParameterListFailsBeforeAnythingIsWritten)
{
    Load();
    std::vector<uint8_t> before = ReadWhole(TransferPath());
    // The data starts at offset 40, so the transfer file has room for 66048 - 40 = 66008 bytes of
    // it; 66009 is one too many.
    std::vector<BYTE> data(kTransferSize - 40 + 1, 0x77);
    std::unique_ptr<CCmdError> e =
        Failure([&] { memif->WriteRaw(Block({0x3B, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0}), data.data(), (DWORD)data.size()); });
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->HasSense());
    EXPECT_STREQ("Paramater list length error.", e->GetErrorMessage());
    // The failure comes before any write: the file is byte for byte as before, and the responder
    // answered nothing.
    EXPECT_EQ(before, ReadWhole(TransferPath()));
    EXPECT_EQ(0u, responder->Answered());
}

TEST_F(MemifTest, UnloadGivesBackTheFirstSector)
{
    std::vector<uint8_t> original(kTransferSize);
    // Byte i holds i xor 0x33 cut to 8 bits; for example, byte 1 holds 0x32.
    for (size_t i = 0; i < original.size(); ++i)
        original[i] = (uint8_t)(i ^ 0x33);
    ASSERT_TRUE(WriteWhole(TransferPath(), original));
    Load();
    memif->ExecNoData(Block({0x00, 0, 0, 0, 0, 0}));
    // Running a command changed the file, so the restore below can be seen.
    ASSERT_NE(original, ReadWhole(TransferPath()));
    memif->UnloadDevice();
    std::vector<uint8_t> after = ReadWhole(TransferPath());
    ASSERT_EQ(original.size(), after.size());
    EXPECT_EQ(std::vector<uint8_t>(original.begin(), original.begin() + 512),
              std::vector<uint8_t>(after.begin(), after.begin() + 512));

    // A reset saves the sector again and the channel still works.
    memif->ResetDevice();
    memif->ExecNoData(Block({0x00, 0, 0, 0, 0, 0}));
    memif->UnloadDevice();
    after = ReadWhole(TransferPath());
    EXPECT_EQ(std::vector<uint8_t>(original.begin(), original.begin() + 512),
              std::vector<uint8_t>(after.begin(), after.begin() + 512));
}

TEST_F(MemifTest, ADeviceThatNeverAnswersEndsInUnknownError)
{
    // With a silent responder and a 300 ms timeout, the command fails without sense after at least
    // 300 ms. The 15 s bound leaves room for a loaded machine.
    responder->SetSilent(true);
    Load();
    memif->SetTimeout(300);
    ULONGLONG start = GetTickCount64();
    std::unique_ptr<CCmdError> e = Failure([&] { memif->ExecNoData(Block({0x00, 0, 0, 0, 0, 0})); });
    ULONGLONG elapsed = GetTickCount64() - start;
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->HasSense());
    EXPECT_STREQ("Unknown error.", e->GetErrorMessage());
    EXPECT_GE(elapsed, 300u);
    EXPECT_LT(elapsed, 15000u);
}

TEST_F(MemifTest, ASilenceSetThroughAnotherProcesssViewOfTheDeviceHoldsEveryAnswer)
{
    // The device's state in a file, as processes share it; the responder
    // answers through one store of it, the other stands for another
    // process that silences the device and lets it speak again.
    WCHAR dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    const std::wstring path = std::wstring(dir) + L"TxEmuSilent-" + std::to_wstring(GetCurrentProcessId()) + L".state";
    // The fixture's responder is dropped first, so only the one on the file store answers the
    // drive.
    responder.reset();
    {
        FileStateStore mine(path), other(path);
        responder.reset(new RemovableResponder(mine, drive.Folder()));
        responder->Start();
        RemovableResponder otherView(other, drive.Folder());
        // Silence set through the other store reaches the running responder through the shared
        // file.
        otherView.SetSilent(true);
        Load();
        memif->SetTimeout(300);
        std::unique_ptr<CCmdError> e = Failure([&] { memif->ExecNoData(Block({0x00, 0, 0, 0, 0, 0})); });
        ASSERT_TRUE(e);
        EXPECT_STREQ("Unknown error.", e->GetErrorMessage());
        EXPECT_EQ(0u, responder->Answered());

        otherView.SetSilent(false);
        // A new transport after the silence is lifted; its command gets at least one answer.
        Load();
        memif->ExecNoData(Block({0x00, 0, 0, 0, 0, 0}));
        EXPECT_GE(responder->Answered(), 1u);
        // Transport and responder go before the two stores leave scope, since the responder was
        // built on mine.
        memif.reset();
        responder.reset();
    }
    // The state file and its .log companion are removed here.
    DeleteFileW(path.c_str());
    DeleteFileW((path + L".log").c_str());
}

TEST_F(MemifTest, CommandsWithoutALoadedDriveFail)
{
    // LoadDevice is never called, so the transport has no drive.
    TestMEMIF idle;
    std::unique_ptr<CCmdError> e = Failure([&] { idle.ExecNoData(Block({0x00, 0, 0, 0, 0, 0})); });
    ASSERT_TRUE(e);
    EXPECT_STREQ("Unknown error.", e->GetErrorMessage());
}

}  // namespace
