// One device behind the scanner object's three transports: still-image,
// ASPI and the removable drive each reach the same emulated scanner, and
// each must see it the same way - gone when it is gone, back in the program
// a restart asks for, failing with the sense a planned fault gives.
#include "EmuAspiControl.h"
#include "SenseCodes.h"
#include "MEMIF.h"
#include "RemovableResponder.h"
#include "TestDriveId.h"
#include "ScannerFixture.h"
#include "StateStoreFile.h"
#include "WineRemovableDrive.h"

#include <memory>
#include <string>

using namespace txemu;

namespace {

struct Transport {
    const char* what;
    const char* name;  // the one name the scanner object is given
    int useIF;
};

const Transport kTransports[] = {
    {"still-image", "STI\\TARVO TX-K480II", CScanner::UseSti},
    {"ASPI", "ASPI\\TARVO   TX-K480II", CScanner::UseAspi},
    {"removable drive", "FIO\\TARVO TX-K480II USB", CScanner::UseRemovable},
};

class TransportTable : public testing::Test {
protected:
    void SetUp() override
    {
        // Every stand-in of this process shares the state file CEmuControl
        // picks (TX_EMU_STATE).
        ASSERT_TRUE(emu.Load()) << "no emulated sti.dll in the system folder";
        ASSERT_TRUE(aspi.Load()) << "no emulated WNASPI32.dll in the system folder";
        emu.Reset();
        aspi.Reset();
        std::string error;
        ASSERT_TRUE(drive.Create(64 * 1024 + 512, 1024 * 1024, &error)) << error;
        TestDriveRoot() = drive.Root();
        previousReader = CMEMIF::SetDriveIdReader(ReadTestDriveId);
        responder.reset(new RemovableResponder(store, drive.Folder()));
        ASSERT_TRUE(responder->Start());
    }

    void TearDown() override
    {
        responder.reset();
        CMEMIF::SetDriveIdReader(previousReader);
        TestDriveRoot().clear();
        drive.Remove();
    }

    // A scanner object that found the device through this transport alone.
    std::unique_ptr<CScannerParvane> Open(const Transport& t)
    {
        std::unique_ptr<CScannerParvane> s(new CScannerParvane);
        EXPECT_TRUE(s->Probe({CString(t.name)}));
        EXPECT_EQ(t.useIF, s->m_nUseIF);
        return s;
    }

    // The revision INQUIRY names: "B" last in the boot program.
    static std::string Revision(CScanner& s)
    {
        CByteArray inquiry;
        s.CmdInquiry(inquiry, 36);
        return std::string(reinterpret_cast<const char*>(inquiry.GetData()) + 32, 4);
    }

    // Commands of one block (escape 1 or an ASPI block, escape 0) that ran.
    size_t RanCount(BYTE opcode) const
    {
        size_t n = 0;
        for (DWORD i = 0, count = emu.GetLogCount(); i < count; ++i) {
            EmuLogEntry e;
            if (emu.GetLogEntry(i, &e) && e.kind == EMU_LOG_ESCAPE && e.escapeCode <= 1 && e.cdbLength &&
                e.cdb[0] == opcode && e.result == S_OK)
                ++n;
        }
        return n;
    }

    CEmuControl emu;
    CEmuAspiControl aspi;
    WineRemovableDrive drive;
    FileStateStore store;
    std::unique_ptr<RemovableResponder> responder;
    PFN_READ_DRIVE_ID previousReader = nullptr;
};

TEST_F(TransportTable, ADeviceNotPresentFailsOnEach)
{
    for (const Transport& t : kTransports) {
        SCOPED_TRACE(t.what);
        emu.Reset();
        std::unique_ptr<CScannerParvane> s = Open(t);
        emu.SetPresent(FALSE);
        emu.ClearLog();
        EXPECT_NE(nullptr, CatchCmdError([&] { s->CmdTestUnitReady(); }));
        // Nothing reached the device.
        EXPECT_EQ(0u, RanCount(0x00));
        emu.SetPresent(TRUE);
        EXPECT_EQ(nullptr, CatchCmdError([&] { s->CmdTestUnitReady(); }));
        EXPECT_EQ(1u, RanCount(0x00));
        s->UnloadDevice();
    }
}

TEST_F(TransportTable, RestartsComeBackInTheProgramEachAsksFor)
{
    const struct {
        const char* what;
        void (CScanner::*command)();
        char lastRevisionByte;
    } restarts[] = {
        {"FF 00 65", &CScanner::CmdRestartInBootMode, 'B'},
        {"FF 00 C7", &CScanner::CmdReselect, '0'},
    };
    for (const Transport& t : kTransports) {
        for (const auto& r : restarts) {
            SCOPED_TRACE(std::string(t.what) + ", " + r.what);
            emu.Reset();
            if (r.lastRevisionByte != 'B') {
                ASSERT_TRUE(emu.SetIdentity("TARVO", "TX-K480II", "1.0B"));
            }
            std::unique_ptr<CScannerParvane> s = Open(t);
            // A restart that lasts far beyond the test: the device is away.
            emu.SetRestartTime(600000);
            EXPECT_EQ(nullptr, CatchCmdError([&] { (s.get()->*r.command)(); }));
            EXPECT_NE(nullptr, CatchCmdError([&] { s->CmdTestUnitReady(); }));
            // One that is over at once: the next block finds it back, in the
            // program asked for.
            emu.Reset();
            if (r.lastRevisionByte != 'B') {
                ASSERT_TRUE(emu.SetIdentity("TARVO", "TX-K480II", "1.0B"));
            }
            emu.SetRestartTime(0);
            EXPECT_EQ(nullptr, CatchCmdError([&] { (s.get()->*r.command)(); }));
            std::string revision;
            EXPECT_EQ(nullptr, CatchCmdError([&] { revision = Revision(*s); }));
            ASSERT_EQ(4u, revision.size());
            EXPECT_EQ(r.lastRevisionByte, revision[3]) << revision;
            s->UnloadDevice();
        }
    }
}

TEST_F(TransportTable, ThePlannedFaultGivesTheSameSenseOnEach)
{
    for (const Transport& t : kTransports) {
        SCOPED_TRACE(t.what);
        emu.Reset();
        std::unique_ptr<CScannerParvane> s = Open(t);
        emu.ClearLog();
        emu.InjectSense(0x00, SENSE_COVER_OPEN, 1);
        std::unique_ptr<CCmdError> e = CatchCmdError([&] { s->CmdTestUnitReady(); });
        ASSERT_NE(nullptr, e.get());
        EXPECT_TRUE(e->IsSense(SENSE_COVER_OPEN));
        EXPECT_STREQ("Scanner cover is open.", e->GetErrorMessage());
        // The device logged the failure with its sense, once.
        size_t failed = 0;
        for (DWORD i = 0, n = emu.GetLogCount(); i < n; ++i) {
            EmuLogEntry l;
            if (emu.GetLogEntry(i, &l) && l.kind == EMU_LOG_ESCAPE && l.cdbLength && l.cdb[0] == 0x00 && !l.good) {
                ++failed;
                EXPECT_EQ(3, l.senseKey);
                EXPECT_EQ(0x80, l.asc);
                EXPECT_EQ(0x01, l.ascq);
            }
        }
        EXPECT_EQ(1u, failed);
        // Used up: the next one passes.
        EXPECT_EQ(nullptr, CatchCmdError([&] { s->CmdTestUnitReady(); }));
        s->UnloadDevice();
    }
}

}  // namespace
