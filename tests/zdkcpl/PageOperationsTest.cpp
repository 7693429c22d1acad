/*
 * Runs the property page's device operations against the emulator through the ZdkTest fixture. The
 * tests cover reading the counter page and the command blocks sent for it, and the single REQUEST
 * SENSE that follows a failed block. They also cover roller and pad resets with their confirmation
 * boxes, and reading and writing device settings. In each test, the page's controls and the
 * emulator's log and page images are checked after the call.
 */
#include "ZdkFixture.h"
#include "SenseCodes.h"

#include "DevicePages.h"

#include <time.h>

// s_answer is the reply given to confirmation boxes, IDYES unless a test changes it. s_boxes
// collects the ids of the boxes shown, and the tests compare them with the IDS_ strings.
int ZdkTest::s_answer = IDYES;
std::vector<UINT> ZdkTest::s_boxes;

namespace {

using DevicePage::GetDword;
using DevicePage::SetDword;

// Writes the four counter fields into a counter page image.
void SetCounters(std::vector<BYTE>& p, uint32_t total, uint32_t roller, uint32_t pad, uint32_t card)
{
    SetDword(p.data(), CounterPage::TotalCount, total);
    SetDword(p.data(), CounterPage::RollerBase, roller);
    SetDword(p.data(), CounterPage::PadBase, pad);
    SetDword(p.data(), CounterPage::CardCount, card);
}

}  // namespace

TEST_F(ZdkTest, PackedReadOfTheCounterPageHasTheRecordSizesAndShowsTheCounts)
{
    std::vector<BYTE> p = Page(0);
    SetCounters(p, 1000, 200, 900, 50);
    SetPage(0, p);
    EXPECT_TRUE(ReadCounters(page, device));
    EXPECT_EQ(L"1000", Text(1004));
    // The roller count shown is total minus card count minus roller base: 1000 - 50 - 200 = 750.
    // The pad base does not enter into it.
    EXPECT_EQ(L"750", Text(1005));
    EXPECT_EQ(L"50", Text(1006));

    std::vector<EmuLogEntry> log = Escapes();
    ASSERT_EQ(2u, log.size());  // TEST UNIT READY, READ
    // A READ(10) block for page 0x8C with a transfer length of 0x80, that is 128 bytes.
    const BYTE read[10] = {0x28, 0, 0x8C, 0, 0, 0, 0, 0, 0x80, 0};
    EXPECT_EQ(0, memcmp(read, log[1].cdb, 10));
    EXPECT_EQ(10u, log[1].cdbLength);
    EXPECT_EQ((DWORD)EMU_FORM_PACKED, log[1].form);
    EXPECT_EQ(28u, log[1].inputSize);
    EXPECT_EQ(196u, log[1].outputSize);
    EXPECT_EQ(1u, log[1].mode);
    EXPECT_EQ(128u, log[1].dataLength);
}

TEST_F(ZdkTest, NegativeDifferenceShowsAsUnsigned)
{
    std::vector<BYTE> p = Page(0);
    SetCounters(p, 10, 20, 0, 0);
    SetPage(0, p);
    ReadCounters(page, device);
    // 10 - 0 - 20 wraps to 2^32 - 10 = 4294967286 rather than showing as negative.
    EXPECT_EQ(L"4294967286", Text(1005));
}

TEST_F(ZdkTest, FailedBlockSendsOneRequestSenseAndRaisesItsSense)
{
    // The sense is injected for one READ(10). The raised failure carries that sense, and exactly
    // one REQUEST SENSE follows, with an allocation length of 0x0E, which is 14 bytes.
    emu.InjectSense(0x28, SENSE_INVALID_FIELD_IN_CDB, 1);
    BYTE buf[128];
    bool raised = false;
    try {
        ReadServicePage(device, 0, buf);
    } catch (const ChannelFailure& e) {
        raised = true;
        EXPECT_TRUE(e.sense.read);
        EXPECT_EQ(5, e.sense.Key());
        EXPECT_EQ(0x24, e.sense.Asc());
        EXPECT_EQ(0, e.sense.Ascq());
    }
    EXPECT_TRUE(raised);
    std::vector<EmuLogEntry> log = Escapes();
    ASSERT_EQ(2u, log.size());
    EXPECT_FALSE(log[0].good);
    const BYTE sense[6] = {0x03, 0, 0, 0, 0x0E, 0};
    EXPECT_EQ(0, memcmp(sense, log[1].cdb, 6));
    EXPECT_EQ(14u, log[1].dataLength);
}

TEST_F(ZdkTest, FailingRequestSenseIsNotFollowedByAnother)
{
    // With a count of two, both TEST UNIT READY and its REQUEST SENSE are refused. No third block
    // is sent, and the failure carries no sense.
    emu.InjectSense(EMU_ANY_OPCODE, SENSE_INTERNAL_FAILURE, 2);
    bool raised = false;
    try {
        TestUnitReady(device);
    } catch (const ChannelFailure& e) {
        raised = true;
        EXPECT_FALSE(e.sense.read) << "the refused REQUEST SENSE brought nothing back";
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(2u, Escapes().size());
    // The next failure gets its own REQUEST SENSE.
    emu.ClearLog();
    emu.InjectSense(0x00, SENSE_NOT_READY, 1);
    EXPECT_THROW(TestUnitReady(device), ChannelFailure);
    EXPECT_EQ(2u, Escapes().size());
}

TEST_F(ZdkTest, FailedCounterReadLeavesTheDisplay)
{
    // If the read fails, the text shown before it stays in place.
    SetDlgItemTextW(page, 1004, L"7");
    emu.InjectSense(0x28, SENSE_INVALID_FIELD_IN_CDB, 1);
    ReadCounters(page, device);
    EXPECT_EQ(L"7", Text(1004));
}

// Resetting the roller sets its base to total minus cards, 1000 - 50 = 950, and copies it to
// LastResetBase. The current time, within the seconds around the call, goes into both time fields.
// The pad base and the card count are left as they were, and exactly one confirmation box is
// shown.
TEST_F(ZdkTest, RollerResetWritesTheBaseAndTimeAndReadsZero)
{
    std::vector<BYTE> p = Page(0);
    SetCounters(p, 1000, 200, 900, 50);
    SetPage(0, p);
    uint32_t before = (uint32_t)time(NULL);
    EXPECT_TRUE(SUCCEEDED(ResetRollerCounter(page)));
    uint32_t after = (uint32_t)time(NULL);
    p = Page(0);
    EXPECT_EQ(950u, GetDword(p.data(), CounterPage::RollerBase));
    EXPECT_EQ(950u, GetDword(p.data(), CounterPage::LastResetBase));
    EXPECT_EQ(900u, GetDword(p.data(), CounterPage::PadBase));
    uint32_t t = GetDword(p.data(), CounterPage::RollerResetTime);
    EXPECT_GE(t, before);
    EXPECT_LE(t, after);
    EXPECT_EQ(t, GetDword(p.data(), CounterPage::LastResetTime));
    EXPECT_EQ(L"0", Text(1005));
    EXPECT_EQ(L"50", Text(1006));
    ASSERT_EQ(1u, s_boxes.size());
    EXPECT_EQ((UINT)IDS_RESET_CONFIRM, s_boxes[0]);
}

TEST_F(ZdkTest, PadResetAnsweredNoChangesNothing)
{
    std::vector<BYTE> p = Page(0);
    SetCounters(p, 1000, 200, 900, 50);
    SetPage(0, p);
    // When the answer is No, the call returns 0, leaves the page unchanged and sends nothing.
    s_answer = IDNO;
    EXPECT_EQ(0, ResetPadCounter(page));
    EXPECT_EQ(p, Page(0));
    EXPECT_TRUE(Escapes().empty());
}

TEST_F(ZdkTest, FailedResetWriteShowsTheFailure)
{
    // The WRITE(10) is refused, so a failure box follows the confirmation box, and the pad base of
    // the fresh page stays 0.
    emu.InjectSense(0x2A, SENSE_WRITE_ERROR, 1);
    ResetPadCounter(page);
    ASSERT_EQ(2u, s_boxes.size());
    EXPECT_EQ((UINT)IDS_RESET_FAILED, s_boxes[1]);
    EXPECT_EQ(0u, GetDword(Page(0).data(), CounterPage::PadBase));
}

struct SettingsCase {
    // The maximum document length written to the settings page before the read.
    uint32_t length;
    // The firmware revision the emulator reports.
    const char* revision;
    int checked;       // 0: none
    // Whether the 1008 radio is visible after the read.
    bool extraShown;
    int paperMode;     // after the read; -1: unchanged
};

class SettingsRadios : public ZdkTest, public testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsRadios, SelectFromTheLength)
{
    const SettingsCase& c = GetParam();
    ASSERT_TRUE(emu.SetIdentity("TARVO", "TX-K480II", c.revision));
    std::vector<BYTE> p = Page(1);
    SetDword(p.data(), DeviceSettingsPage::MaxDocumentLength, c.length);
    SetDword(p.data(), DeviceSettingsPage::SleepTime, 1234);
    SetPage(1, p);
    // This checks 1002 and clears the other radios in 1001..1008. Together with paper mode 9, it
    // acts as a marker, so any radio checked afterwards was set by the read.
    CheckRadioButton(page, 1001, 1008, 1002);
    g_nPaperMode = 9;
    DWORD sleep = 0;
    EXPECT_TRUE(ReadDeviceSettings(page, device, &sleep));
    EXPECT_EQ(1234u, sleep);
    for (int id : {1001, 1003, 1008})
        EXPECT_EQ(id == c.checked, IsDlgButtonChecked(page, id) == BST_CHECKED) << id;
    EXPECT_EQ(c.extraShown, (GetWindowLongW(GetDlgItem(page, 1008), GWL_STYLE) & WS_VISIBLE) != 0);
    EXPECT_EQ(c.paperMode < 0 ? 9 : c.paperMode, g_nPaperMode);
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page, 1018));  // the default unit has an auto-off time
}

// The same length gives different results by revision. For example, 3000000 at "0.00" checks 1001
// with paper mode 1, but at "0.01" it checks 1008, shows it and sets mode 3. 123456 checks no
// radio and leaves the mode at 9.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsRadios,
                         testing::Values(SettingsCase{3000000, "0.00", 1001, false, 1},
                                         SettingsCase{123456, "1.00", 0, true, -1},
                                         SettingsCase{355600, "1.00", 1001, true, 1},
                                         SettingsCase{1000000, "0.00", 1003, false, 2},
                                         SettingsCase{3000000, "0.01", 1008, true, 3}));

TEST_F(ZdkTest, WriteDeviceSettingsKeepsWhatItWasNotGiven)
{
    std::vector<BYTE> p = Page(1);
    p[100] = 0x5A;  // a byte nobody interprets comes back as it was
    SetPage(1, p);
    // KeepDeviceValue leaves its fields as they were. The whole page, including a byte that
    // nothing interprets, must match the old page except for the new length.
    EXPECT_EQ(0, WriteDeviceSettings(1000000, KeepDeviceValue, KeepDeviceValue));
    std::vector<BYTE> q = Page(1);
    EXPECT_EQ(1000000u, GetDword(q.data(), DeviceSettingsPage::MaxDocumentLength));
    SetDword(p.data(), DeviceSettingsPage::MaxDocumentLength, 1000000);
    EXPECT_EQ(p, q);

    // In this call the stored length stays at 1000000, while the sleep time is written as 0.
    EXPECT_EQ(0, WriteDeviceSettings(0, 0, 14400000));
    q = Page(1);
    EXPECT_EQ(0u, GetDword(q.data(), DeviceSettingsPage::SleepTime));
    EXPECT_EQ(1000000u, GetDword(q.data(), DeviceSettingsPage::MaxDocumentLength));
}

TEST_F(ZdkTest, UnreadableSleepValueIsReportedAsNotRead)
{
    emu.InjectSense(0x28, SENSE_INVALID_FIELD_IN_CDB, 1);
    BOOL read = TRUE;
    // When the read fails, 10000 comes back and read is set to FALSE. Once the read works, the
    // page's own value, 777, is returned.
    EXPECT_EQ(10000u, ReadPreservedSetting(device, &read));
    EXPECT_FALSE(read);
    std::vector<BYTE> p = Page(1);
    SetDword(p.data(), DeviceSettingsPage::SleepTime, 777);
    SetPage(1, p);
    EXPECT_EQ(777u, ReadPreservedSetting(device, &read));
    EXPECT_TRUE(read);
}

TEST_F(ZdkTest, WriteDeviceSettingsFailsWithoutDeviceOrOnAFailedWrite)
{
    emu.InjectSense(0x2A, SENSE_WRITE_ERROR, 1);
    // E_FAIL comes back both for a refused write and when no device is open.
    EXPECT_EQ(E_FAIL, WriteDeviceSettings(355600, KeepDeviceValue, KeepDeviceValue));
    SetOpenDevice(NULL);
    EXPECT_EQ(E_FAIL, WriteDeviceSettings(355600, KeepDeviceValue, KeepDeviceValue));
}

TEST_F(ZdkTest, RevisionCompareAndFedDocuments)
{
    ASSERT_TRUE(emu.SetIdentity("TARVO", "TX-K480II", "0.00"));
    // Revision "0.00" is below the required one, while "0.01" meets it.
    EXPECT_FALSE(IsRevisionAtLeast(device));
    ASSERT_TRUE(emu.SetIdentity("TARVO", "TX-K480II", "0.01"));
    EXPECT_TRUE(IsRevisionAtLeast(device));
    emu.FeedDocuments(30, FALSE);
    emu.FeedDocuments(5, TRUE);
    ReadCounters(page, device);
    // Of the 35 documents fed, 5 are fed with TRUE, and the roller count leaves them out: 35 - 5 =
    // 30.
    EXPECT_EQ(L"35", Text(1004));
    EXPECT_EQ(L"30", Text(1005));
}
