// Finding the scanner: support information, the adapter/target probe and
// the accepted names, and the rescan of the buses.
#include "ScsiFixture.h"

#include <cstring>

namespace {

// Index of a probed pair's requests: target fastest, two requests each.
size_t PairIndex(int ha, int target)
{
    // The probe runs target-fastest, two requests per pair. Pair (2,5) therefore starts at
    // (2·ProbeLimit + 5)·2, and its INQUIRY is the next entry.
    return (size_t)(ha * CScsi::ProbeLimit + target) * 2;
}

// With the emulator's defaults, the scanner sits at adapter 2, target 5 among four adapters.
TEST_F(ScsiTest, ProbeFindsTheScannerAndKeepsItsPair)
{
    ASSERT_EQ(1, scsi.LoadDevice());
    EXPECT_EQ(2, scsi.GetAdapterId());
    EXPECT_EQ(5, scsi.GetTargetId());
    EXPECT_EQ(4, scsi.GetAdapterCount());
    EXPECT_STREQ("TARVO   TX-K480II", scsi.GetDeviceName());

    // TEST UNIT READY then INQUIRY for every pair up to the scanner's, and
    // nothing after it.
    std::vector<EmuAspiLogEntry> log = Log();
    // The log ends right after the scanner's INQUIRY, so the probe stops at the first match.
    ASSERT_EQ(PairIndex(2, 5) + 2, log.size());
    for (int ha = 0; ha <= 2; ++ha) {
        // On adapter 2 the loop stops after target 5, the last pair probed.
        for (int t = 0; t < CScsi::ProbeLimit && !(ha == 2 && t > 5); ++t) {
            const EmuAspiLogEntry& tur = log[PairIndex(ha, t)];
            const EmuAspiLogEntry& inq = log[PairIndex(ha, t) + 1];
            SCOPED_TRACE(testing::Message() << "adapter " << ha << " target " << t);
            EXPECT_EQ((DWORD)SC_EXEC_SCSI_CMD, tur.command);
            EXPECT_EQ((DWORD)ha, tur.adapter);
            EXPECT_EQ((DWORD)t, tur.target);
            EXPECT_EQ(0x00, tur.cdb[0]);
            EXPECT_EQ(0u, tur.bufferLength);
            EXPECT_EQ((DWORD)(SRB_DIR_IN | SRB_EVENT_NOTIFY), tur.flags);
            EXPECT_EQ(0x12, inq.cdb[0]);
            EXPECT_EQ(0x24, inq.cdb[4]);
            EXPECT_EQ(36u, inq.bufferLength);
            EXPECT_EQ(14u, inq.senseLength);
            EXPECT_EQ(0u, inq.lun);
            EXPECT_TRUE(inq.hasPostEvent);
        }
    }
    // Other pairs time out in selection.
    EXPECT_EQ((DWORD)HASTAT_SEL_TO, log[PairIndex(2, 4) + 1].hostStatus);
    EXPECT_EQ((DWORD)SS_COMP, log.back().status);

    // Later commands go to that pair; an unload forgets it, not the name.
    emu.ClearLog();
    CByteArray data;
    data.SetSize(36);
    scsi.ReadData(Block({0x12, 0, 0, 0, 0x24, 0}), data);
    log = Log();
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(2u, log[0].adapter);
    EXPECT_EQ(5u, log[0].target);

    scsi.UnloadDevice();
    // An unload resets the pair to -1 and the adapter count to 0, and unloads the library.
    EXPECT_EQ(-1, scsi.GetAdapterId());
    EXPECT_EQ(-1, scsi.GetTargetId());
    EXPECT_EQ(0, scsi.GetAdapterCount());
    EXPECT_FALSE(scsi.IsAspiLoaded());
    EXPECT_STREQ("TARVO   TX-K480II", scsi.GetDeviceName());
}

// The product K-999 fails the first name. The padded vendor "TARVO   " matches, and that rest
// becomes the device name.
TEST_F(ScsiTest, VendorAloneMatchesAnyProductOfThatVendor)
{
    ASSERT_TRUE(emu.SetIdentity("TARVO", "K-999", "2.00"));
    emu.SetLocation(0, 3);
    scsi.names = {"ASPI\\TARVO   TX-K480II", "ASPI\\TARVO   "};
    ASSERT_EQ(1, scsi.LoadDevice());
    EXPECT_EQ(0, scsi.GetAdapterId());
    EXPECT_EQ(3, scsi.GetTargetId());
    EXPECT_STREQ("TARVO   ", scsi.GetDeviceName());
}

TEST_F(ScsiTest, NoAcceptedNameMatchesAfterEveryPair)
{
    scsi.names = {"ASPI\\TARVO   TX-K480IX", "ASPI\\OTHER"};
    EXPECT_EQ(0, scsi.LoadDevice());
    EXPECT_EQ(-1, scsi.GetAdapterId());
    EXPECT_EQ(-1, scsi.GetTargetId());
    EXPECT_TRUE(scsi.GetDeviceName().IsEmpty());
    // Every pair is probed without a match: PairIndex(ProbeLimit, 0) is 2·ProbeLimit² entries.
    EXPECT_EQ(PairIndex(CScsi::ProbeLimit, 0), Log().size());
    // The library stays, so that a rescan can follow.
    EXPECT_TRUE(scsi.IsAspiLoaded());
}

struct SupportCase {
    DWORD info;
    const char* what;
};

void PrintTo(const SupportCase& c, std::ostream* os)
{
    *os << c.what;
}

class ScsiSupportTest : public ScsiTest, public testing::WithParamInterface<SupportCase> {};

// The support answer's high byte is the status and its low byte the adapter count (0x0103 is
// status 1 with three adapters). Each case has a status other than 1 and must leave no request, no
// library and no pair.
TEST_P(ScsiSupportTest, StatusOtherThanOneStopsTheLoadBeforeAnyProbe)
{
    emu.SetSupportInfo(GetParam().info);
    EXPECT_EQ(0, scsi.LoadDevice());
    EXPECT_EQ(0u, emu.GetLogCount());
    EXPECT_FALSE(scsi.IsAspiLoaded());
    EXPECT_EQ(-1, scsi.GetAdapterId());
    EXPECT_EQ(0, scsi.GetAdapterCount());
    // Nothing to rescan without a library.
    scsi.ResetDevice();
    EXPECT_EQ(0u, emu.GetLogCount());
}

INSTANTIATE_TEST_SUITE_P(Support, ScsiSupportTest,
                         testing::Values(SupportCase{0x0004, "pending"}, SupportCase{0xE800, "no adapters"},
                                         SupportCase{0x0404, "error"}, SupportCase{0x0000, "zero"},
                                         SupportCase{0x8104, "invalid adapter"}),
                         [](const testing::TestParamInfo<SupportCase>& i) {
                             // Test names allow only letters, digits and underscores, so spaces
                             // become underscores.
                             std::string s = i.param.what;
                             for (char& c : s)
                                 if (c == ' ')
                                     c = '_';
                             return s;
                         });

TEST_F(ScsiTest, RescanInquiresEachAdapterAndRescansThoseThatAnswer)
{
    // Three adapters, with adapter 1 marked as not answering.
    emu.SetSupportInfo(0x0103);
    emu.SetMissingAdapters(1u << 1);
    scsi.names = {"ASPI\\NOBODY"};
    EXPECT_EQ(0, scsi.LoadDevice());  // a rescan usually follows a fruitless probe
    emu.ClearLog();

    scsi.ResetDevice();
    std::vector<EmuAspiLogEntry> log = Log();
    struct Expect {
        BYTE command;
        DWORD adapter;
        BYTE status;
    };
    // Each of the three adapters gets an adapter inquiry. Only those answering SS_COMP get a bus
    // rescan, so adapter 1 gets none.
    const Expect expected[] = {
        {SC_HA_INQUIRY, 0, SS_COMP},       {SC_RESCAN_SCSI_BUS, 0, SS_COMP}, {SC_HA_INQUIRY, 1, SS_INVALID_HA},
        {SC_HA_INQUIRY, 2, SS_COMP},       {SC_RESCAN_SCSI_BUS, 2, SS_COMP},
    };
    ASSERT_EQ(sizeof expected / sizeof expected[0], log.size());
    for (size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].command, log[i].command);
        EXPECT_EQ(expected[i].adapter, log[i].adapter);
        EXPECT_EQ(expected[i].status, log[i].status);
    }
}

TEST_F(ScsiTest, RescanWithoutLibraryDoesNothing)
{
    scsi.ResetDevice();
    EXPECT_EQ(0u, emu.GetLogCount());
}

// The rest of an "ASPI\" name against INQUIRY data.
struct NameCase {
    const char* accepted;
    const char* rest;  // null: no match
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << '"' << c.accepted << '"';
}

class AspiNameTest : public testing::TestWithParam<NameCase> {};

// The prefix "ASPI\" must match exactly, in case and slash. The rest must be a leading part of the
// 28 identification bytes from byte 8, and the returned pointer is that rest.
TEST_P(AspiNameTest, RestComparesWithIdentificationFromByteEight)
{
    // Byte 4's additional length of 31 makes the 36 bytes of a standard INQUIRY reply.
    BYTE inquiry[36] = {0x06, 0, 2, 2, 31};
    memcpy(inquiry + 8, "TARVO   TX-K480II       1.00", 28);
    const NameCase& c = GetParam();
    const char* rest = MatchAspiName(c.accepted, inquiry, sizeof inquiry);
    if (!c.rest) {
        EXPECT_EQ(nullptr, rest);
    } else {
        ASSERT_NE(nullptr, rest);
        EXPECT_STREQ(c.rest, rest);
    }
}

// An empty rest matches any device. "TARVO  TX" fails because the vendor field is padded to eight
// characters.
INSTANTIATE_TEST_SUITE_P(
    Names, AspiNameTest,
    testing::Values(NameCase{"ASPI\\TARVO   TX-K480II", "TARVO   TX-K480II"}, NameCase{"ASPI\\TARVO", "TARVO"},
                    NameCase{"ASPI\\", ""}, NameCase{"ASPI\\TARVO   TX-K480II       1.00", "TARVO   TX-K480II       1.00"},
                    // Longer than the 28 bytes of identification: never read past them.
                    NameCase{"ASPI\\TARVO   TX-K480II       1.00 ", nullptr},
                    NameCase{"ASPI\\tarvo", nullptr}, NameCase{"aspi\\TARVO", nullptr}, NameCase{"ASPI/TARVO", nullptr},
                    NameCase{"STI\\TARVO", nullptr}, NameCase{"ASPI\\TARVO  TX", nullptr}));

}  // namespace
