// Page operations of the scanner object: the blocks they send, the data
// they write and where the replies land.
#include "ScannerFixture.h"
#include "SenseCodes.h"

#include "DevicePages.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

// Builds a READ(10) block: opcode 0x28, the data type in byte 2, its qualifier in byte 5 and the
// transfer length in byte 8, with every other byte zero.
std::vector<BYTE> Read10(int type, int qualifier, int length)
{
    return Bytes({0x28, 0, type, 0, 0, qualifier, 0, 0, length, 0});
}
// Same layout as Read10 under the WRITE(10) opcode 0x2A, so the read and the write of one page
// differ only in byte 0.
std::vector<BYTE> Write10(int type, int qualifier, int length)
{
    return Bytes({0x2A, 0, type, 0, 0, qualifier, 0, 0, length, 0});
}

// The expected blocks: two 128-byte pages of type 0x8C, told apart by qualifier 0 (counters) and 1
// (settings), and the 8-byte type 0x84 buffer that holds the keys and the panel.
const std::vector<BYTE> kReadCounter = Read10(0x8C, 0, 0x80);
const std::vector<BYTE> kWriteCounter = Write10(0x8C, 0, 0x80);
const std::vector<BYTE> kReadSettings = Read10(0x8C, 1, 0x80);
const std::vector<BYTE> kWriteSettings = Write10(0x8C, 1, 0x80);
const std::vector<BYTE> kReadKeys = Read10(0x84, 0, 8);
const std::vector<BYTE> kWriteKeys = Write10(0x84, 0, 8);

// A page with every byte set, so that a write which loses a byte shows.
std::vector<BYTE> PatternPage()
{
    // Byte i holds 0x40 + i, so the 128 bytes run from 0x40 to 0xBF: none is zero and no two are
    // equal, so a zero-padded field or a byte written one place off shows.
    std::vector<BYTE> page(128);
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = (BYTE)(0x40 + i);
    return page;
}

// A write operation: its blocks, and the page it leaves on the device
// (the pattern page patched at `offset` with `patch`).
struct WriteCase {
    // The case's name, which PrintTo below shows in failure output.
    const char* what;
    std::function<void(CScanner&)> call;
    // The exact blocks the call must send, in order: a setter sends a read then a write of its
    // page, a whole-page write sends only the write.
    std::vector<std::vector<BYTE>> cdbs;
    // Which type 0x8C page the call works on: 0 for counters, 1 for settings.
    BYTE qualifier;
    size_t offset;
    // The field's bytes in big-endian order, as the cases show: 0x01020304 becomes 1, 2, 3, 4.
    std::vector<BYTE> patch;
};

// Lets gtest print a case by its name instead of by its bytes.
void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.what;
}

class ScannerPageWriteTest : public ScannerTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(ScannerPageWriteTest, ReadsPatchesAndWritesTheWholePage)
{
    const WriteCase& c = GetParam();
    std::vector<BYTE> page = PatternPage();
    // Seeds the emulated page, so the setter's read returns known bytes around its field.
    SetPage(0x8C, c.qualifier, page);

    c.call(*scanner);

    // The blocks must match exactly, so an extra read or a missing one fails here.
    EXPECT_EQ(c.cdbs, Cdbs());
    // Builds the expected page by patching the seeded copy, so every byte outside the field must
    // come back unchanged.
    std::copy(c.patch.begin(), c.patch.end(), page.begin() + (std::ptrdiff_t)c.offset);
    EXPECT_EQ(page, Page(0x8C, c.qualifier));
    std::vector<ScannerCommand> cmds = Commands();
    ASSERT_FALSE(cmds.empty());
    // The last command is the write, and its data-out must carry all 128 bytes, not the field
    // alone.
    EXPECT_EQ(page, DataOut(cmds.back()));
}

// SetImageSensorTypes puts front at byte 60 and back at byte 62 and leaves byte 61 at the
// pattern's 0x40 + 61. The serial is 16 bytes at 108, zero-filled when short and cut to 16 when
// long. Sleep time 10000 is 0x00002710 at settings offset 12. Maximum and long document length
// share offset 16 (355600 = 0x00056D10, 1000000 = 0x000F4240). Scaling control is a word at 44.
INSTANTIATE_TEST_SUITE_P(
    Fields, ScannerPageWriteTest,
    testing::Values(
        WriteCase{"SetTotalCount", [](CScanner& s) { s.SetTotalCount(0x01020304); }, {kReadCounter, kWriteCounter}, 0,
                  4, Bytes({1, 2, 3, 4})},
        WriteCase{"SetImageSensorTypes", [](CScanner& s) { s.SetImageSensorTypes(2, 3); },
                  {kReadCounter, kWriteCounter}, 0, 60, Bytes({2, 0x40 + 61, 3})},
        WriteCase{"SetSerialNumber short",
                  [](CScanner& s) { s.SetSerialNumber("QB000001"); },
                  {kReadCounter, kWriteCounter},
                  0,
                  108,
                  Bytes({'Q', 'B', '0', '0', '0', '0', '0', '1', 0, 0, 0, 0, 0, 0, 0, 0})},
        WriteCase{"SetSerialNumber too long",
                  [](CScanner& s) { s.SetSerialNumber("ABCDEFGHIJKLMNOPQRS"); },
                  {kReadCounter, kWriteCounter},
                  0,
                  108,
                  Bytes({'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'})},
        WriteCase{"SetSleepTime", [](CScanner& s) { s.SetSleepTime(10000); }, {kReadSettings, kWriteSettings}, 1, 12,
                  Bytes({0, 0, 0x27, 0x10})},
        WriteCase{"SetMaximumDocumentLength", [](CScanner& s) { s.SetMaximumDocumentLength(355600); },
                  {kReadSettings, kWriteSettings}, 1, 16, Bytes({0, 0x05, 0x6D, 0x10})},
        WriteCase{"SetLongDocumentLength", [](CScanner& s) { s.SetLongDocumentLength(1000000); },
                  {kReadSettings, kWriteSettings}, 1, 16, Bytes({0, 0x0F, 0x42, 0x40})},
        WriteCase{"SetScalingControl", [](CScanner& s) { s.SetScalingControl(0x8123); },
                  {kReadSettings, kWriteSettings}, 1, 44, Bytes({0x81, 0x23})},
        WriteCase{"CmdWriteServiceData", [](CScanner& s) {
                      // CmdWriteServiceData sends the caller's 128 bytes as the whole counter page
                      // without reading first, so only the write block is expected.
                      CByteArray page;
                      page.SetSize(128);
                      memset(page.GetData(), 0x5A, 128);
                      s.CmdWriteServiceData(page);
                  },
                  {kWriteCounter}, 0, 0, std::vector<BYTE>(128, 0x5A)},
        WriteCase{"CmdWriteServiceData1", [](CScanner& s) {
                      // The same for the settings page through CmdWriteServiceData1, with
                      // qualifier 1 and a different fill byte.
                      CByteArray page;
                      page.SetSize(128);
                      memset(page.GetData(), 0xA5, 128);
                      s.CmdWriteServiceData1(page);
                  },
                  {kWriteSettings}, 1, 0, std::vector<BYTE>(128, 0xA5)}));

TEST_F(ScannerTest, ClearCountersKeepsSerialAndSensorTypes)
{
    // Marks the fields that must survive on top of the pattern: both sensor types and the serial.
    std::vector<BYTE> page = PatternPage();
    DevicePage::SetByte(page.data(), CounterPage::SensorTypeFront, 2);
    DevicePage::SetByte(page.data(), CounterPage::SensorTypeBack, 3);
    CounterPage::SetSerialNumber(page.data(), "QB000001", 8);
    SetPage(0x8C, 0, page);

    scanner->ClearCounters();

    // One read and one write of the counter page.
    EXPECT_EQ((std::vector<std::vector<BYTE>>{kReadCounter, kWriteCounter}), Cdbs());
    std::vector<BYTE> expected = page;
    // ClearCounters zeroes twelve 4-byte fields from offset 4 up to 124. Everything else keeps its
    // pattern value, including the serial at 108 to 123 and the sensor bytes at 60 and 62.
    for (size_t offset : {4, 28, 32, 36, 40, 68, 72, 76, 80, 84, 88, 124})
        memset(expected.data() + offset, 0, 4);
    EXPECT_EQ(expected, Page(0x8C, 0));
}

TEST_F(ScannerTest, GettersReadTheirFields)
{
    std::vector<BYTE> counter(128, 0);
    DevicePage::SetDword(counter.data(), CounterPage::TotalCount, 123456);
    DevicePage::SetByte(counter.data(), CounterPage::SensorTypeFront, 2);
    DevicePage::SetByte(counter.data(), CounterPage::SensorTypeBack, 3);
    CounterPage::SetSerialNumber(counter.data(), "QB000001", 8);
    SetPage(0x8C, 0, counter);
    std::vector<BYTE> settings(128, 0);
    DevicePage::SetDword(settings.data(), DeviceSettingsPage::SleepTime, 10000);
    // Maximum and long document length share offset 16, so both getters below return 777777.
    DevicePage::SetDword(settings.data(), DeviceSettingsPage::MaxDocumentLength, 777777);
    DevicePage::SetWord(settings.data(), DeviceSettingsPage::ScalingWord, 0x7FF0);
    SetPage(0x8C, 1, settings);

    EXPECT_EQ(123456u, scanner->GetTotalCount());
    int front = 0, back = 0;
    scanner->GetImageSensorTypes(front, back);
    EXPECT_EQ(2, front);
    EXPECT_EQ(3, back);
    EXPECT_STREQ("QB000001", scanner->GetSerialNumber());
    EXPECT_EQ(10000u, scanner->GetSleepTime());
    EXPECT_EQ(777777u, scanner->GetMaximumDocumentLength());
    DWORD value = 0, lo = 0, hi = 0;
    // Besides the stored value, GetLongDocumentLength returns the lower and upper bounds 355600
    // and 1000000, the same values the setter cases above write.
    scanner->GetLongDocumentLength(value, lo, hi);
    EXPECT_EQ(777777u, value);
    EXPECT_EQ(355600u, lo);
    EXPECT_EQ(1000000u, hi);
    EXPECT_EQ(0x7FF0, scanner->GetScalingControl());
    // A static getter that sends no block.
    EXPECT_EQ(10000u, CScanner::GetSleepTimeOnValue());

    // Reads only, each of the whole page.
    for (const std::vector<BYTE>& cdb : Cdbs())
        EXPECT_TRUE(cdb == kReadCounter || cdb == kReadSettings);
    // Seven getters each read their page once: three counter reads and four settings reads.
    // GetSleepTimeOnValue adds none.
    EXPECT_EQ(7u, Cdbs().size());
}

TEST_F(ScannerTest, FullSixteenByteSerialIsCutToSixteen)
{
    std::vector<BYTE> counter = PatternPage();
    // The serial fills all 16 bytes with no zero after it, and byte 124 still holds the pattern's
    // 0xBC, so the getter must stop after 16 characters by length, not at a terminator.
    CounterPage::SetSerialNumber(counter.data(), "ABCDEFGHIJKLMNOP", 16);
    SetPage(0x8C, 0, counter);
    EXPECT_STREQ("ABCDEFGHIJKLMNOP", scanner->GetSerialNumber());
}

TEST_F(ScannerTest, ServiceDataReadFillsOnlyTheCallersBuffer)
{
    const std::vector<BYTE> page = PatternPage();
    SetPage(0x8C, 1, page);

    CByteArray shortBuffer;
    // An 8-byte buffer receives only the page's first 8 bytes.
    shortBuffer.SetSize(8);
    scanner->CmdReadServiceData1(shortBuffer);
    EXPECT_EQ(std::vector<BYTE>(page.begin(), page.begin() + 8),
              std::vector<BYTE>(shortBuffer.GetData(), shortBuffer.GetData() + 8));

    CByteArray longBuffer;
    longBuffer.SetSize(200);
    // A 200-byte buffer primed with 0xEE: the page fills bytes 0 to 127 and the other 72 keep
    // 0xEE.
    memset(longBuffer.GetData(), 0xEE, 200);
    scanner->CmdReadServiceData1(longBuffer);
    EXPECT_EQ(page, std::vector<BYTE>(longBuffer.GetData(), longBuffer.GetData() + 128));
    EXPECT_EQ(std::vector<BYTE>(72, 0xEE), std::vector<BYTE>(longBuffer.GetData() + 128, longBuffer.GetData() + 200));

    // Both calls request the full 128-byte settings page, whatever the buffer's size.
    EXPECT_EQ((std::vector<std::vector<BYTE>>{kReadSettings, kReadSettings}), Cdbs());
}

struct SerialCase {
    const char* what;
    std::vector<BYTE> serial;  // 16 bytes
    // What IsSerialNumberRegistered must return for that serial.
    BOOL registered;
};

TEST_F(ScannerTest, SerialNumberRegistration)
{
    // As the cases show, a serial made only of '0' characters, only zero bytes or only 0xFF bytes
    // counts as unregistered. Blanks, a real serial or a zero run that ends in another character
    // count as registered.
    const SerialCase cases[] = {
        {"a serial", Bytes({'Q', 'B', '0', '0', '0', '0', '0', '1', 0, 0, 0, 0, 0, 0, 0, 0}), TRUE},
        {"16 blanks", std::vector<BYTE>(16, ' '), TRUE},
        {"16 zeros as text", std::vector<BYTE>(16, '0'), FALSE},
        {"16 zero bytes", std::vector<BYTE>(16, 0x00), FALSE},
        {"16 FF bytes", std::vector<BYTE>(16, 0xFF), FALSE},
        {"15 zeros and a 1", Bytes({'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '1'}),
         TRUE},
    };
    for (const SerialCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> page = PatternPage();
        // Overwrites only the serial field, so the rest of the page keeps the pattern.
        std::copy(c.serial.begin(), c.serial.end(), page.begin() + CounterPage::SerialNumber);
        SetPage(0x8C, 0, page);
        // Clears the log so the check below sees only this call's block: one counter read.
        emu.ClearLog();
        EXPECT_EQ(c.registered, scanner->IsSerialNumberRegistered());
        EXPECT_EQ((std::vector<std::vector<BYTE>>{kReadCounter}), Cdbs());
    }

    // In boot mode the device is not asked.
    SetPage(0x8C, 0, std::vector<BYTE>(128, 0));
    emu.ClearLog();
    // With m_bBootMode set the answer is TRUE at once, even for a zero page, and no command is
    // logged.
    scanner->m_bBootMode = 1;
    EXPECT_TRUE(scanner->IsSerialNumberRegistered());
    EXPECT_TRUE(Commands().empty());
}

TEST_F(ScannerTest, ClearKeyBufferStopsAtAnEmptyBuffer)
{
    // With two key events queued, the third read finds the buffer empty and ends the loop: three
    // reads in all and no other command.
    emu.QueueKeyEvent(0x80);
    emu.QueueKeyEvent(0x10);
    scanner->CmdClearKeyBuffer();
    EXPECT_EQ(3u, CountOpcode(0x28));
    EXPECT_EQ(Commands().size(), CountOpcode(0x28));
    // Each read asks for the 8-byte type 0x84 buffer.
    EXPECT_EQ(kReadKeys, Cdbs().front());
}

TEST_F(ScannerTest, ClearKeyBufferGivesUpAfterOneHundredReads)
{
    // A held key never empties the buffer, so the loop stops only at its limit of exactly 100
    // reads.
    emu.SetKeyHeld(TRUE);
    scanner->CmdClearKeyBuffer();
    std::vector<std::vector<BYTE>> cdbs = Cdbs();
    EXPECT_EQ(100u, cdbs.size());
    for (const std::vector<BYTE>& cdb : cdbs)
        EXPECT_EQ(kReadKeys, cdb);
}

TEST_F(ScannerTest, ClearKeyBufferSwallowsADeviceError)
{
    emu.SetKeyHeld(TRUE);
    // Only the first read fails. CmdClearKeyBuffer catches the error, so nothing reaches the
    // caller, and it stops there although the key is still held.
    emu.InjectSense(0x28, SENSE_NOT_READY, 1);
    EXPECT_FALSE(CatchCmdError([&] { scanner->CmdClearKeyBuffer(); }));
    // The failed read and its REQUEST SENSE, then nothing more.
    EXPECT_EQ(1u, CountOpcode(0x28));
    EXPECT_EQ(2u, Commands().size());
}

struct PanelCase {
    const char* what;
    std::function<void(CScanner&)> call;
    std::vector<BYTE> data;
    int blink;  // m_bPanelBlink afterwards, -1: untouched
};

TEST_F(ScannerTest, PanelAndPowerLedWrites)
{
    // LED on sets byte 2 to 2. CmdSetPanel puts the digit's value in byte 3 for '0' to '9' and 0
    // for 'A', and stores its blink flag in m_bPanelBlink as 1 or 0. CmdBlinkPowerLED leaves that
    // flag alone.
    const PanelCase cases[] = {
        {"LED on", [](CScanner& s) { s.CmdBlinkPowerLED(TRUE); }, Bytes({0, 0, 2, 0, 0, 0, 0, 0}), -1},
        {"LED off", [](CScanner& s) { s.CmdBlinkPowerLED(FALSE); }, Bytes({0, 0, 0, 0, 0, 0, 0, 0}), -1},
        {"blink 7", [](CScanner& s) { s.CmdSetPanel(TRUE, '7'); }, Bytes({0, 0, 2, 7, 0, 0, 0, 0}), 1},
        {"steady 9", [](CScanner& s) { s.CmdSetPanel(FALSE, '9'); }, Bytes({0, 0, 0, 9, 0, 0, 0, 0}), 0},
        {"blink A", [](CScanner& s) { s.CmdSetPanel(TRUE, 'A'); }, Bytes({0, 0, 2, 0, 0, 0, 0, 0}), 1},
        {"steady 0", [](CScanner& s) { s.CmdSetPanel(FALSE, '0'); }, Bytes({0, 0, 0, 0, 0, 0, 0, 0}), 0},
    };
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Primes m_bPanelBlink with 5, a value no case writes, so an untouched flag can be told
        // from a written one.
        scanner->m_bPanelBlink = 5;
        emu.ClearLog();
        c.call(*scanner);
        std::vector<ScannerCommand> cmds = Commands();
        // One write with no read first: the 8 bytes are built whole, not patched.
        ASSERT_EQ(1u, cmds.size());
        EXPECT_EQ(kWriteKeys, cmds[0].Cdb());
        EXPECT_EQ(c.data, DataOut(cmds[0]));
        // The emulator's buffer ends up equal to the written bytes.
        EXPECT_EQ(c.data, Page(0x84));
        EXPECT_EQ(c.blink < 0 ? 5 : c.blink, scanner->m_bPanelBlink);
    }
}

TEST_F(ScannerTest, PanelDigitFromTheKeyBuffer)
{
    const struct {
        BYTE value;
        char digit;
    } cases[] = {{0, '0'}, {7, '7'}, {9, '9'}, {10, '0'}, {12, '0'}, {0xFF, '0'}};
    for (const auto& c : cases) {
        SCOPED_TRACE((int)c.value);
        SetPage(0x84, 0, Bytes({0, 0, 0, c.value, 0, 0, 0, 0}));
        emu.ClearLog();
        EXPECT_EQ(c.digit, scanner->CmdGetPanelDigit());
        // One 8-byte read per call.
        EXPECT_EQ((std::vector<std::vector<BYTE>>{kReadKeys}), Cdbs());
    }
}

TEST_F(ScannerTest, DoubleFeedValueOffsetFollowsTheRevision)
{
    std::vector<BYTE> page(16, 0);
    // Two candidate words in a 16-byte type 0x99 page: 0x0123 at offset 3 and 0x0456 at offset 7.
    DevicePage::SetWord(page.data(), 3, 0x0123);
    DevicePage::SetWord(page.data(), 7, 0x0456);
    SetPage(0x99, 0, page);

    BYTE raw[16] = {};
    // CmdReadDfdData copies all 16 bytes of the page as read.
    scanner->CmdReadDfdData(raw);
    EXPECT_EQ(page, std::vector<BYTE>(raw, raw + 16));

    const struct {
        const char* revision;
        WORD value;
    } cases[] = {{"0.12", 0x0123}, {"0.09", 0x0123}, {"0.13", 0x0456}, {"1.00", 0x0456}, {"0.1", 0x0123}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.revision);
        scanner->m_strFirmwareRevision = c.revision;
        EXPECT_EQ(c.value, scanner->GetDfdADValue());
    }
    // Every block sent, including those of GetDfdADValue, is the same 16-byte read.
    for (const std::vector<BYTE>& cdb : Cdbs())
        EXPECT_EQ(Read10(0x99, 0, 0x10), cdb);
}

TEST_F(ScannerTest, PageErrorsReachTheCaller)
{
    // The fault is on the write, so SetSleepTime's read succeeds and the write's sense arrives in
    // the thrown error.
    emu.InjectSense(0x2A, SENSE_COVER_OPEN, 1);
    std::unique_ptr<CCmdError> error = CatchCmdError([&] { scanner->SetSleepTime(0); });
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->IsSense(SENSE_COVER_OPEN));

    emu.InjectSense(0x28, SENSE_COVER_OPEN, 1);
    // A failed read of the key buffer also throws instead of returning a digit.
    error = CatchCmdError([&] { scanner->CmdGetPanelDigit(); });
    ASSERT_TRUE(error);
}

}  // namespace
