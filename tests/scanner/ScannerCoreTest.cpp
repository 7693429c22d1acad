// The scanner object against the emulated scanner: choosing a transport,
// identifying and initialising the device, hardware-error details.
#include "ScannerFixture.h"
#include "SenseCodes.h"

#include "DevicePages.h"
#include "EmuAspiControl.h"
#include "Localization.h"
#include "Message.h"

#include <cstring>

namespace {

// Each block is compared byte for byte against what the scanner sent, so a change to any byte,
// such as an allocation length, fails the test that uses it. INQUIRY asks for 0x24 = 36 bytes; the
// page-F0 INQUIRY sets the EVPD bit and asks for 0x1E = 30 bytes.
const std::vector<BYTE> kTestUnitReady = Bytes({0x00, 0, 0, 0, 0, 0});
const std::vector<BYTE> kInquiry = Bytes({0x12, 0, 0, 0, 0x24, 0});
const std::vector<BYTE> kInquiryF0 = Bytes({0x12, 0x01, 0xF0, 0, 0x1E, 0});
const std::vector<BYTE> kRequestSense = Bytes({0x03, 0, 0, 0, 0x0E, 0});
const std::vector<BYTE> kReceiveDiagnostic = Bytes({0x1C, 0, 0, 0, 0x08, 0});
const std::vector<BYTE> kModeSelect = Bytes({0x15, 0x10, 0, 0, 0x0C, 0});
const std::vector<BYTE> kReadLightData = Bytes({0xFF, 0, 0x1E, 0, 0, 0, 0, 0, 0xB0, 0});

// True when all n bytes are zero, and also when n is 0. It checks the setting block past its size
// field.
bool IsZero(const void* p, size_t n)
{
    const BYTE* b = static_cast<const BYTE*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i])
            return false;
    return true;
}

TEST_F(ScannerUnprobedTest, StillImageScannerIsChosenWithoutTryingTheOthers)
{
    // ASPI is loaded and reset first, so a log count of zero afterwards proves the probe stopped
    // at the still-image transport without calling ASPI.
    CEmuAspiControl aspi;
    ASSERT_TRUE(aspi.Load());
    aspi.Reset();

    ASSERT_TRUE(Probe());
    EXPECT_EQ(CScanner::UseSti, scanner->m_nUseIF);
    EXPECT_STREQ("STI\\TARVO TX-K480II", scanner->m_strDeviceName);
    EXPECT_EQ(0u, aspi.GetLogCount()) << "ASPI was tried";
    // The accepted list holds exactly the three names the probe was given.
    EXPECT_EQ(3u, scanner->m_listAcceptedNames.size());
}

TEST_F(ScannerUnprobedTest, NoScannerAnywhereAnswersFalseOnTheRemovableDrive)
{
    CEmuAspiControl aspi;
    ASSERT_TRUE(aspi.Load());
    aspi.Reset();
    // With ASPI reporting missing adapters and the still-image device absent, every transport
    // fails. The probe settles on the removable-drive transport, sends no command and builds no
    // flash map.
    aspi.SetMissingAdapters(0xFFFFFFFF);
    emu.SetPresent(FALSE);

    EXPECT_FALSE(Probe());
    EXPECT_EQ(CScanner::UseRemovable, scanner->m_nUseIF);
    EXPECT_TRUE(scanner->m_strDeviceName.IsEmpty());
    EXPECT_GT(aspi.GetLogCount(), 0u) << "ASPI was not tried";
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(nullptr, scanner->GetFlashMap()) << "initialised without a device";
}

TEST_F(ScannerUnprobedTest, MainFirmwareIsIdentifiedAndSetUp)
{
    // The six blocks below are the whole probe of main firmware, in order: readiness, identity,
    // two page-F0 reads, light data and MODE SELECT.
    scanner->StartScanner();
    ASSERT_TRUE(Probe());

    EXPECT_STREQ("TARVO   TX-K480II       1.00", scanner->m_strProduct);
    EXPECT_STREQ("1.00", scanner->m_strFirmwareRevision);
    EXPECT_EQ(0, scanner->m_bBootMode);
    EXPECT_EQ(1, scanner->m_bMainFirmware);
    EXPECT_NE(nullptr, scanner->GetFlashMap());
    EXPECT_NE(nullptr, scanner->GetSubFlashMap());

    std::vector<ScannerCommand> cmds = Commands();
    ASSERT_EQ(6u, cmds.size());
    EXPECT_EQ(kTestUnitReady, cmds[0].Cdb());
    EXPECT_EQ(kInquiry, cmds[1].Cdb());
    EXPECT_EQ(kInquiryF0, cmds[2].Cdb());  // the boot-mode test
    EXPECT_EQ(kInquiryF0, cmds[3].Cdb());  // the device information
    EXPECT_EQ(kReadLightData, cmds[4].Cdb());
    EXPECT_EQ(kModeSelect, cmds[5].Cdb());
    // The MODE SELECT parameter data must match exactly; the emulator then reports the unit state
    // checked below.
    EXPECT_EQ(Bytes({0, 0, 0, 0, 0x03, 0x06, 0, 0, 0x04, 0xB0, 0, 0}), DataOut(cmds[5]));
    for (const ScannerCommand& c : cmds)
        EXPECT_TRUE(c.entry.good) << (int)c.Opcode();
    DWORD unit = 0;
    emu.GetUnitState(&unit, nullptr);
    EXPECT_EQ(1200u, unit);

    const tagSETTING& s = *scanner->GetSetting();
    // The setting block keeps its fixed size of 604 whatever the firmware mode.
    EXPECT_EQ(604, s.wSize);
    // Page F0.
    EXPECT_EQ(600, s.wBaseXResolution);
    EXPECT_EQ(600, s.wBaseYResolution);
    EXPECT_EQ(5104u, s.dwMaxWidth);
    // The persisted defaults.
    EXPECT_EQ(scanner->m_Settings.m_XResolution.value, s.wXResolution);
    EXPECT_EQ(scanner->m_Settings.m_YResolution.value, s.wYResolution);
    EXPECT_EQ(scanner->m_Settings.m_WindowWidthDefault.value, s.nPixelsPerLine);
    // Bytes per line is the pixel count rounded up to even: 5103 gives 5104, and 5104 stays 5104.
    EXPECT_EQ((s.nPixelsPerLine + 1) & ~1, s.nBytesPerLine);
    EXPECT_EQ(scanner->m_Settings.m_WindowLengthDefault.value, s.nLines);
    EXPECT_EQ(scanner->m_Settings.m_ScanningSide.value, s.bDuplex);
    EXPECT_EQ(scanner->m_Settings.m_CompoDefaultValue.value, s.nComposition);
    EXPECT_EQ(12, s.wBitsPerSample);
    EXPECT_EQ(1, s.wImageType);
    EXPECT_EQ(16, s.bySensorMode);
}

// Boot mode found from the device: only the identification is sent and the
// setting block stays zero apart from its size.
struct BootCase {
    const char* what;
    const char* revision;
    bool deviceInfoPage;
    int mainFirmware;
};

// Each case sets the revision string and whether the device answers page F0, then expects boot
// mode. The main-firmware flag follows the revision: "1.0B" gives 0 and "1.00" gives 1.
class ScannerBootTest : public ScannerUnprobedTest, public testing::WithParamInterface<BootCase> {};

TEST_P(ScannerBootTest, StopsAfterTheFlashMaps)
{
    const BootCase& c = GetParam();
    ASSERT_TRUE(emu.SetIdentity("TARVO", "TX-K480II", c.revision));
    emu.SetDeviceInfoPage(c.deviceInfoPage ? TRUE : FALSE);
    scanner->StartScanner();
    ASSERT_TRUE(Probe());

    EXPECT_EQ(1, scanner->m_bBootMode);
    EXPECT_EQ(c.mainFirmware, scanner->m_bMainFirmware);
    EXPECT_STREQ(c.revision, scanner->m_strFirmwareRevision);
    EXPECT_NE(nullptr, scanner->GetFlashMap());
    EXPECT_NE(nullptr, scanner->GetSubFlashMap());

    const tagSETTING& s = *scanner->GetSetting();
    EXPECT_EQ(604, s.wSize);
    EXPECT_TRUE(IsZero(reinterpret_cast<const BYTE*>(&s) + 2, sizeof s - 2));

    // In boot mode the page-F0 INQUIRY fails and is followed by REQUEST SENSE, and nothing more is
    // sent: no light data and no MODE SELECT.
    EXPECT_EQ((std::vector<std::vector<BYTE>>{kTestUnitReady, kInquiry, kInquiryF0, kRequestSense}), Cdbs());
    std::vector<ScannerCommand> cmds = Commands();
    ASSERT_EQ(4u, cmds.size());
    EXPECT_FALSE(cmds[2].entry.good);
    // Sense key 5 with ASC 0x20 is the SCSI illegal-request, invalid-opcode answer, which is how
    // the device's refusal of page F0 shows here.
    EXPECT_EQ(5, cmds[2].entry.senseKey);
    EXPECT_EQ(0x20, cmds[2].entry.asc);
}

INSTANTIATE_TEST_SUITE_P(Revisions, ScannerBootTest,
                         testing::Values(BootCase{"revision ending in B", "1.0B", true, 0},
                                         BootCase{"main firmware refusing page F0", "1.00", false, 1}));

TEST_F(ScannerUnprobedTest, KnownModeSkipsTheIdentification)
{
    scanner->m_listAcceptedNames = EmulatedScannerNames();
    // InitNoInquiry skips identification. Adding InitBootMode also skips setup, so only TEST UNIT
    // READY goes out, yet the flash map is still built.
    ASSERT_TRUE(scanner->SelectInterface(CScanner::InitNoInquiry | CScanner::InitBootMode));
    EXPECT_EQ(1, scanner->m_bBootMode);
    EXPECT_EQ((std::vector<std::vector<BYTE>>{kTestUnitReady}), Cdbs());
    EXPECT_EQ(604, scanner->GetSetting()->wSize);
    EXPECT_NE(nullptr, scanner->GetFlashMap());

    // The log is cleared so the next comparison sees only the second call. Without InitBootMode
    // that call runs the main-firmware setup, still minus the plain INQUIRY.
    emu.ClearLog();
    ASSERT_TRUE(scanner->SelectInterface(CScanner::InitNoInquiry));
    EXPECT_EQ(0, scanner->m_bBootMode);
    EXPECT_EQ((std::vector<std::vector<BYTE>>{kTestUnitReady, kInquiryF0, kReadLightData, kModeSelect}), Cdbs());
}

TEST_F(ScannerUnprobedTest, FailingInquiryReachesTheCaller)
{
    // A single injected sense on INQUIRY propagates out of Probe as a CCmdError instead of being
    // turned into a FALSE result. The transport has already been chosen by then.
    emu.InjectSense(0x12, SENSE_BECOMING_READY, 1);
    std::unique_ptr<CCmdError> error = CatchCmdError([&] { Probe(); });
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->IsSense(SENSE_BECOMING_READY));
    EXPECT_EQ(CScanner::UseSti, scanner->m_nUseIF);
}

TEST_F(ScannerTest, AcceptedNamesByIndexAndGrowingWithEachProbe)
{
    const std::vector<CString> names = EmulatedScannerNames();
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(names[(size_t)i], scanner->GetAcceptedName(i));
    // Out-of-range indexes on either side return an empty string instead of failing.
    EXPECT_STREQ("", scanner->GetAcceptedName(3));
    EXPECT_STREQ("", scanner->GetAcceptedName(-1));

    ASSERT_TRUE(Probe());
    // Each probe appends its names to the existing list without removing duplicates, so after a
    // second probe index 3 is names[0] again.
    EXPECT_EQ(6u, scanner->m_listAcceptedNames.size());
    EXPECT_STREQ(names[0], scanner->GetAcceptedName(3));
}

// Sense 4/80/04 gains the detail the device's diagnostic code names.
struct HardwareCase {
    DWORD code;
    const char* english;  // translated for the expectation; null: the text itself
    const char* text;
};

class ScannerHardwareErrorTest : public ScannerTest, public testing::WithParamInterface<HardwareCase> {};

TEST_P(ScannerHardwareErrorTest, DetailFromReceiveDiagnostic)
{
    const HardwareCase& c = GetParam();
    const CString expected = c.english ? TranslateString(c.english) : CString(c.text);
    // The fault is injected on opcode 0x28 for a single use. The failing command is followed by
    // REQUEST SENSE and then RECEIVE DIAGNOSTIC, and the code that comes back chooses the detail.
    emu.InjectHardwareFault(0x28, c.code, 1);

    std::unique_ptr<CCmdError> error = CatchCmdError([&] { scanner->GetTotalCount(); });
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->IsSense(SENSE_HARDWARE_DIAGNOSTIC));
    EXPECT_STREQ(expected, error->GetDetail());
    // An empty detail (code 0) leaves the message without the suffix, so the prefix check is
    // skipped. An unknown code appears as its hex digits.
    if (!expected.IsEmpty()) {
        EXPECT_STREQ(CString("Scanner hardware problem. - ") + expected, error->GetErrorMessage());
    }
    EXPECT_EQ((std::vector<std::vector<BYTE>>{Bytes({0x28, 0, 0x8C, 0, 0, 0, 0, 0, 0x80, 0}), kRequestSense,
                                              kReceiveDiagnostic}),
              Cdbs());
}

INSTANTIATE_TEST_SUITE_P(Codes, ScannerHardwareErrorTest,
                         testing::Values(HardwareCase{0xE20, "Main Motor Error", nullptr},
                                         HardwareCase{0xE30, "Pickup Motor Error", nullptr},
                                         HardwareCase{0xE35, "FlatBet Motor Error", nullptr},
                                         HardwareCase{0xE44, "USS Non Response Error", nullptr},
                                         HardwareCase{0x1234, nullptr, "1234"},
                                         HardwareCase{0, nullptr, ""}));

TEST_F(ScannerTest, OtherErrorsPassUnchanged)
{
    emu.InjectSense(0x28, SENSE_INTERNAL_FAILURE, 1);
    std::unique_ptr<CCmdError> error = CatchCmdError([&] { scanner->GetTotalCount(); });
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->IsSense(SENSE_INTERNAL_FAILURE));
    EXPECT_TRUE(error->GetDetail().IsEmpty());
    // Only the hardware-diagnostic sense triggers RECEIVE DIAGNOSTIC; any other sense is rethrown
    // without sending it.
    EXPECT_EQ(0u, CountOpcode(0x1C));
}

TEST_F(ScannerTest, FailingDiagnosticIsNotDiagnosedAgain)
{
    // The diagnostic command itself fails with the same hardware sense. The scanner must not
    // diagnose that failure, or it would recurse; exactly one 0x1C is sent and the detail stays
    // empty.
    emu.InjectHardwareFault(0x28, 0xE20, 1);
    emu.InjectSense(0x1C, SENSE_HARDWARE_DIAGNOSTIC, 1);

    std::unique_ptr<CCmdError> error = CatchCmdError([&] { scanner->GetTotalCount(); });
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->IsSense(SENSE_HARDWARE_DIAGNOSTIC));
    EXPECT_TRUE(error->GetDetail().IsEmpty());
    EXPECT_EQ(1u, CountOpcode(0x1C));

    // The flag is down again: the next hardware error is diagnosed.
    emu.InjectHardwareFault(0x28, 0xE35, 1);
    error = CatchCmdError([&] { scanner->GetTotalCount(); });
    ASSERT_TRUE(error);
    EXPECT_STREQ(TranslateString("FlatBet Motor Error"), error->GetDetail());
}

// Asked before any device is loaded (a loaded one is present by definition).
TEST_F(ScannerUnprobedTest, DevicePresenceReplacesTheAcceptedNames)
{
    scanner->m_listAcceptedNames = EmulatedScannerNames();
    // A match returns 1 and replaces the accepted list with just the name asked for. A miss
    // returns 0 and leaves the list empty.
    EXPECT_EQ(1, scanner->IsDevicePresent({CString("STI\\TARVO TX-K480II")}));
    EXPECT_EQ(1u, scanner->m_listAcceptedNames.size());

    EXPECT_EQ(0, scanner->IsDevicePresent({CString("STI\\OTHER SCANNER")}));
    EXPECT_TRUE(scanner->m_listAcceptedNames.empty());
}

TEST_F(ScannerTest, ProgressTextsAreQueuedInOrder)
{
    // The queue starts empty, and PeekProgress returns null when nothing is waiting. Each message
    // it returns belongs to the caller, hence the unique_ptr.
    EXPECT_EQ(nullptr, scanner->PeekProgress());
    scanner->PostProgress("Motor Check Start.");
    // A null text is still queued, and it comes back as an empty string.
    scanner->PostProgress(nullptr);

    std::unique_ptr<CMessage> first(scanner->PeekProgress());
    std::unique_ptr<CMessage> second(scanner->PeekProgress());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(nullptr, scanner->PeekProgress());
    ASSERT_EQ(11, first->GetType());
    EXPECT_STREQ("Motor Check Start.", *dynamic_cast<CMessageString*>(first.get()));
    ASSERT_EQ(11, second->GetType());
    EXPECT_STREQ("", *dynamic_cast<CMessageString*>(second.get()));
}

TEST_F(ScannerTest, FirmwarePartNumberFromTheInquiry)
{
    // With the fixture's identity, both the default and "MAIN" parts end in question marks. After
    // probing as the other model, the empty-string part is complete.
    EXPECT_STREQ("QJ7-????", scanner->GetFirmwarePartNumber());
    EXPECT_STREQ("QK2-????", scanner->GetFirmwarePartNumber("MAIN"));
    ASSERT_TRUE(emu.SetIdentity("TARVO", "TX-7740C", "1.00"));
    ASSERT_TRUE(Probe());
    EXPECT_STREQ("QJ7-2273", scanner->GetFirmwarePartNumber(""));
}

TEST(ScannerRegistration, AfxGetScannerAnswersTheRegisteredOne)
{
    // A plain test without a fixture, so nothing is registered at the start. The scanner's
    // destructor must clear its own registration, which the last check relies on.
    EXPECT_EQ(nullptr, AfxGetScanner());
    {
        CScannerParvane scanner;
        AfxSetScanner(&scanner);
        EXPECT_EQ(&scanner, AfxGetScanner());
    }
    EXPECT_EQ(nullptr, AfxGetScanner()) << "a destroyed scanner stayed registered";
}

}  // namespace
