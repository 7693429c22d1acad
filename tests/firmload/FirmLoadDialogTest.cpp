// The firmware update through its real dialog onto the emulated scanner:
// an image made by srec_cat written region by region and read back, a
// corrupted file, a device that fails mid-write, a device that does not
// come back from its restart, and the administrator's automatic reset.
#include "CDialogTemplate.h"
#include "SenseCodes.h"
#include "CmdError.h"
#include "DebugLog.h"
#include "FileHelpers.h"
#include "FirmLoadDialog.h"
#include "FirmLoadImage.h"
#include "Localization.h"
#include "SRecordLines.h"
#include "ScannerFixture.h"
#include "ScannerTexts.h"
#include "TranslateDialog.h"
#include "UiDriver.h"
#include "UserRole.h"
#include "WaitDeviceArrival.h"
#include "WinApp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

const DWORD MainBase = 0x10000000;
const DWORD RegionSize = 0x10000;
const DWORD SubBase = 0x8000;     // sub-flash area 0
const DWORD SubSize = 0x8000;
const DWORD MainRegions = 3;      // the image covers regions 0 to 2
const DWORD WrittenTotal = MainRegions * RegionSize + SubSize;
// What a load that stopped after it began to change the flash says before
// the error that stopped it.
const std::string UnfinishedNote =
    "The firmware update did not finish. The scanner's firmware is incomplete.\nLoad the firmware again.\n";

std::string FixturePath(const char* name)
{
    char exe[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string path = exe;
    return path.substr(0, path.find_last_of("\\/") + 1) + name;
}

std::vector<BYTE> ReadBinary(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes a region holds after the image was written: the image's part,
// erased (0xFF) bytes after it.
std::vector<BYTE> Padded(const std::vector<BYTE>& image, size_t offset, size_t size)
{
    std::vector<BYTE> v(size, 0xFF);
    for (size_t i = 0; i < size && offset + i < image.size(); ++i)
        v[i] = image[offset + i];
    return v;
}

DWORD CdbAddress(const ScannerCommand& c)
{
    return (DWORD)c.entry.cdb[2] << 24 | (DWORD)c.entry.cdb[3] << 16 | (DWORD)c.entry.cdb[4] << 8 | c.entry.cdb[5];
}

class FirmLoadDialogTest : public ScannerTest {
protected:
    void SetUp() override
    {
        ScannerTest::SetUp();
        if (HasFatalFailure())
            return;
        AfxSetScanner(scanner.get());
        AfxSetUserRole(RoleService);
        // The device is back in its boot program at once, and the dialog
        // waits no restart delay: no load waits on the clock.
        emu.SetRestartTime(0);
        ASSERT_TRUE(emu.SetDeviceVersion(0, "MAIN", "099"));
        m_key = "TxFirmLoadTests\\" + std::to_string(GetCurrentProcessId());
        RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + m_key).c_str());
        m_app = new CWinApp("K480IITool");
        m_app->SetRegistryKey(m_key.c_str());
        UseFile(FixturePath("firmload.mot"));
    }

    void TearDown() override
    {
        CWaitDeviceArrival::SetDeviceNotificationFunctions(nullptr, nullptr);
        delete m_app;
        m_app = nullptr;
        RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + m_key).c_str());
        if (!m_tempFile.empty())
            DeleteFileA(m_tempFile.c_str());
        AfxSetUserRole(RoleNone);
        AfxSetScanner(nullptr);
        ScannerTest::TearDown();
    }

    // The file the open dialog offers: the one chosen last time.
    void UseFile(const std::string& path) { m_app->WriteProfileString("Firm Load", "LastFile", path.c_str()); }

    // Runs the dialog; the script accepts the offered file and then runs on.
    INT_PTR RunLoad(CFirmLoadDialog& dlg, const std::function<void(UiDriver&)>& afterOpen = nullptr)
    {
        CDialogTemplate dlgTemplate;
        if (!InitTranslatedTemplate(dlg, dlgTemplate, CFirmLoadDialog::IDD))
            return -2;
        dlg.SetRestartDelay(0);
        return RunModalScript([&] { return dlg.DoModal(); },
                              [&](UiDriver& ui) {
                                  // A load takes seconds, more on a busy machine: each step
                                  // and the wait for the end get minutes.
                                  ui.SetTimeout(120000);
                                  HWND hOpen = ui.WaitForDialog("Open");
                                  ui.Click(hOpen, IDOK);
                                  if (afterOpen)
                                      afterOpen(ui);
                              },
                              120000);
    }

    // The message box the load ends with: its caption and text; answered.
    static std::pair<std::string, std::string> AnswerBox(UiDriver& ui)
    {
        HWND hBox = ui.WaitForMessageBox();
        std::pair<std::string, std::string> box(ui.Caption(hBox), ui.MessageBoxText(hBox));
        ui.AnswerMessageBox(hBox, IDOK);
        return box;
    }

    std::vector<ScannerCommand> WithOpcode(BYTE opcode) const
    {
        std::vector<ScannerCommand> out;
        for (const ScannerCommand& c : Commands())
            if (c.Opcode() == opcode)
                out.push_back(c);
        return out;
    }

    // Vendor blocks FF 00 <code> (65 restart into the boot program, C7 reselect).
    size_t CountVendor(BYTE code) const
    {
        size_t n = 0;
        for (const std::vector<BYTE>& cdb : Cdbs())
            n += cdb.size() >= 3 && cdb[0] == 0xFF && cdb[2] == code;
        return n;
    }

    std::vector<BYTE> Flash(DWORD address, DWORD size)
    {
        std::vector<BYTE> v(size);
        EXPECT_TRUE(emu.GetFlash(address, v.data(), size));
        return v;
    }

    void ExpectImageInFlash()
    {
        const std::vector<BYTE> mainImage = ReadBinary(FixturePath("firmload_main.bin"));
        const std::vector<BYTE> subImage = ReadBinary(FixturePath("firmload_sub.bin"));
        ASSERT_EQ(0x24000u, mainImage.size());
        ASSERT_EQ(0x1000u, subImage.size());
        for (DWORD n = 0; n < MainRegions; ++n)
            EXPECT_TRUE(Padded(mainImage, n * RegionSize, RegionSize) == Flash(MainBase + n * RegionSize, RegionSize))
                << "main region " << n;
        EXPECT_TRUE(Padded(subImage, 0, SubSize) == Flash(SubBase, SubSize)) << "sub area 0";
    }

    // The device answers the tool.
    void ExpectReachable()
    {
        std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->CmdTestUnitReady(); });
        EXPECT_EQ(nullptr, e.get()) << (e ? (const char*)e->GetErrorMessage() : "");
    }

    // Writes the text as a file of this test and offers it.
    void UseText(const std::string& name, const std::string& text)
    {
        char temp[MAX_PATH] = "";
        GetTempPathA(MAX_PATH, temp);
        m_tempFile = std::string(temp) + name + "_" + std::to_string(GetCurrentProcessId()) + ".mot";
        std::ofstream out(m_tempFile, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        UseFile(m_tempFile);
    }

    // The debug log of one run: switched on before, read back after.
    void StartDebugLog()
    {
        char temp[MAX_PATH] = "";
        GetTempPathA(MAX_PATH, temp);
        m_logFile = std::string(temp) + "firmload_log_" + std::to_string(GetCurrentProcessId()) + ".log";
        SetDebugLogFile(m_logFile.c_str());
    }
    std::string StopDebugLog()
    {
        SetDebugLogFile("");
        const std::string text = ReadWholeFile(m_logFile);
        DeleteFileA(m_logFile.c_str());
        return text;
    }

    bool Erased(DWORD address, DWORD size) { return std::vector<BYTE>(size, 0xFF) == Flash(address, size); }

    // Index in the command log of the first vendor block FF 00 <code>, or -1.
    int FirstVendor(BYTE code) const
    {
        const std::vector<std::vector<BYTE>> cdbs = Cdbs();
        for (size_t i = 0; i < cdbs.size(); ++i)
            if (cdbs[i].size() >= 3 && cdbs[i][0] == 0xFF && cdbs[i][2] == code)
                return (int)i;
        return -1;
    }

    // Runs a load that must be refused before the device is touched: the
    // box "Failure Loading", no restart, erase or write, the device still
    // in its main firmware. Answers the debug log of the run.
    std::string ExpectRefusedLoad()
    {
        StartDebugLog();
        CFirmLoadDialog dlg;
        std::pair<std::string, std::string> box;
        const INT_PTR r = RunLoad(dlg, [&](UiDriver& ui) { box = AnswerBox(ui); });
        const std::string log = StopDebugLog();
        EXPECT_EQ(IDCANCEL, r);
        EXPECT_EQ("Pendrow", box.first);
        EXPECT_EQ("Failure Loading", box.second);
        EXPECT_EQ(0u, CountVendor(0x65));
        EXPECT_EQ(0u, WithOpcode(0x2C).size());
        EXPECT_EQ(0u, WithOpcode(0x2D).size());
        EXPECT_EQ(0, scanner->m_bBootMode);
        return log;
    }

    CWinApp* m_app = nullptr;
    std::string m_key;
    std::string m_tempFile;
    std::string m_logFile;
};

TEST_F(FirmLoadDialogTest, ImageIsWrittenRegionByRegionAndReadBackEqual)
{
    CFirmLoadDialog dlg;
    const INT_PTR r = RunLoad(dlg);

    EXPECT_EQ(IDOK, r);
    EXPECT_EQ(1, dlg.GetWriterResult());
    ExpectImageInFlash();

    // The device version while the main firmware answers, then into the boot
    // program, then one erase per region that holds data.
    const std::vector<std::vector<BYTE>> cdbs = Cdbs();
    ASSERT_GE(cdbs.size(), 2u);
    ASSERT_GE(cdbs[0].size(), 3u);
    ASSERT_GE(cdbs[1].size(), 3u);
    EXPECT_EQ(Bytes({0xFF, 0x00, 0xCF}), std::vector<BYTE>(cdbs[0].begin(), cdbs[0].begin() + 3));
    EXPECT_EQ(Bytes({0xFF, 0x00, 0x65}), std::vector<BYTE>(cdbs[1].begin(), cdbs[1].begin() + 3));
    std::vector<DWORD> erased;
    for (const ScannerCommand& c : WithOpcode(0x2C))
        erased.push_back(CdbAddress(c));
    EXPECT_EQ((std::vector<DWORD>{MainBase, MainBase + RegionSize, MainBase + 2 * RegionSize, SubBase}), erased);

    // Every piece written was read back, none twice.
    std::multiset<DWORD> written, read;
    for (const ScannerCommand& c : WithOpcode(0x2D)) {
        EXPECT_TRUE(c.entry.good);
        written.insert(CdbAddress(c));
    }
    for (const ScannerCommand& c : WithOpcode(0x2E))
        read.insert(CdbAddress(c));
    EXPECT_EQ(WrittenTotal / 1024, written.size());
    EXPECT_TRUE(written == read);
    EXPECT_EQ((INT_PTR)WrittenTotal, dlg.GetWrittenTotal());
    EXPECT_EQ((INT_PTR)WrittenTotal, dlg.GetComparedTotal());

    // The device runs its boot program and the tool reaches it; the file is
    // offered next time.
    EXPECT_EQ(1, scanner->m_bBootMode);
    ExpectReachable();
    EXPECT_STREQ(FixturePath("firmload.mot").c_str(), m_app->GetProfileString("Firm Load", "LastFile", ""));
}

TEST_F(FirmLoadDialogTest, CorruptedFileWritesNothingAndSaysSo)
{
    // One data character changed in a record of the second region.
    std::ifstream in(FixturePath("firmload.mot"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_GT(lines.size(), 4000u);
    std::string& victim = lines[3000];
    ASSERT_EQ("S3", victim.substr(0, 2));
    victim[14] = victim[14] == 'A' ? 'B' : 'A';
    char temp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, temp);
    m_tempFile = std::string(temp) + "firmload_corrupt_" + std::to_string(GetCurrentProcessId()) + ".mot";
    {
        std::ofstream out(m_tempFile);
        for (const std::string& line : lines)
            out << line << "\n";
    }
    UseFile(m_tempFile);

    CFirmLoadDialog dlg;
    std::pair<std::string, std::string> box;
    const INT_PTR r = RunLoad(dlg, [&](UiDriver& ui) { box = AnswerBox(ui); });

    EXPECT_EQ(IDCANCEL, r);
    EXPECT_EQ("Pendrow", box.first);
    EXPECT_EQ("Failure Loading", box.second);
    EXPECT_EQ(0u, WithOpcode(0x2C).size());
    EXPECT_EQ(0u, WithOpcode(0x2D).size());
    EXPECT_TRUE(std::vector<BYTE>(RegionSize, 0xFF) == Flash(MainBase, RegionSize));
    // A damaged file does not even restart the device: it still runs its
    // main firmware, and the tool reaches it.
    EXPECT_EQ(0u, CountVendor(0x65));
    EXPECT_EQ(0, scanner->m_bBootMode);
    ExpectReachable();
}

TEST_F(FirmLoadDialogTest, DeviceFailingMidWriteLeavesAMessageAndCanBeLoadedAgain)
{
    const BYTE sense[14] = {0x70, 0, 0x03, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0x0C, 0x00};
    const std::string expected = (const char*)CCmdError(sense, 14).GetErrorMessage();

    CFirmLoadDialog dlg;
    std::pair<std::string, std::string> box;
    // Ten pieces go through, the eleventh fails.
    emu.InjectSenseAfter(0x2D, 10, SENSE_WRITE_ERROR, 1);
    StartDebugLog();
    const INT_PTR r = RunLoad(dlg, [&](UiDriver& ui) { box = AnswerBox(ui); });
    // The writer held its log open for its loop and let it go on the error.
    EXPECT_FALSE(FileHeldOpen(m_logFile));
    const std::string log = StopDebugLog();
    size_t lines = 0;
    for (size_t at = 0; (at = log.find(" : Address : ", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(11u, lines) << "a line for every piece tried, the failing one included";

    EXPECT_EQ(IDCANCEL, r);
    EXPECT_EQ(0, dlg.GetWriterResult());
    EXPECT_EQ(UnfinishedNote + expected, box.second);
    // The write stopped at the failing piece: nothing after it, no read-back.
    const std::vector<ScannerCommand> pieces = WithOpcode(0x2D);
    ASSERT_FALSE(pieces.empty());
    EXPECT_FALSE(pieces.back().entry.good);
    EXPECT_EQ(11u, pieces.size());
    EXPECT_LT(pieces.size(), (size_t)(WrittenTotal / 1024));
    EXPECT_EQ(0u, WithOpcode(0x2E).size());

    // The tool still reaches the device, and a second load completes it.
    ExpectReachable();
    EXPECT_EQ(1, scanner->m_bBootMode);
    emu.ClearLog();
    CFirmLoadDialog again;
    EXPECT_EQ(IDOK, RunLoad(again));
    ExpectImageInFlash();
    EXPECT_EQ(0u, CountVendor(0x65)) << "already in the boot program: no second restart";
}

TEST_F(FirmLoadDialogTest, AStuckFlashBitIsADataCompareErrorAtItsPiece)
{
    ASSERT_NE(nullptr, emu.SetFlashStuckBits) << "the stand-in lacks stuck flash bits";
    const std::vector<BYTE> mainImage = ReadBinary(FixturePath("firmload_main.bin"));
    ASSERT_EQ(0x24000u, mainImage.size());
    // A byte of the second piece of the second region whose bit 4 the
    // image clears: the flash keeps it set.
    const DWORD piece = RegionSize + 0x400;
    DWORD offset = piece;
    while (offset < piece + 0x400 && (mainImage[offset] & 0x10))
        ++offset;
    ASSERT_LT(offset, piece + 0x400);
    ASSERT_TRUE(emu.SetFlashStuckBits(MainBase + offset, 0x10));

    CFirmLoadDialog dlg;
    std::pair<std::string, std::string> box;
    std::string shownCompared;
    const INT_PTR r = RunLoad(dlg, [&](UiDriver& ui) {
        HWND hBox = ui.WaitForMessageBox();
        shownCompared = ui.Text(dlg.m_hWnd, IDC_FIRMLOAD_COMPARE_COUNT);
        box = {ui.Caption(hBox), ui.MessageBoxText(hBox)};
        ui.AnswerMessageBox(hBox, IDOK);
    });
    emu.SetFlashStuckBits(0, 0);

    EXPECT_EQ(IDCANCEL, r);
    EXPECT_EQ(0, dlg.GetWriterResult());
    EXPECT_EQ(UnfinishedNote + (const char*)TranslateString("Data Compare Error"), box.second);
    EXPECT_EQ((INT_PTR)WrittenTotal, dlg.GetWrittenTotal()) << "every piece is written before the compare";
    EXPECT_EQ((INT_PTR)piece, dlg.GetComparedTotal()) << "the compare stops at the stuck piece";
    EXPECT_EQ((const char*)FormatFirmLoadCount(piece, WrittenTotal), shownCompared);
    // The stuck piece was the last one read back.
    const std::vector<ScannerCommand> reads = WithOpcode(0x2E);
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(MainBase + piece, CdbAddress(reads.back()));
    EXPECT_EQ(0x10, Flash(MainBase + offset, 1)[0] & 0x10);
    EXPECT_EQ(0, mainImage[offset] & 0x10);
}

TEST_F(FirmLoadDialogTest, DeviceThatDoesNotComeBackStopsTheLoadBeforeAnyWrite)
{
    emu.HoldAway(TRUE); // the load waits for the boot program in vain
    CFirmLoadDialog dlg;
    std::pair<std::string, std::string> box;
    const INT_PTR r = RunLoad(dlg, [&](UiDriver& ui) { box = AnswerBox(ui); });

    EXPECT_EQ(IDCANCEL, r);
    EXPECT_EQ("No Devices Found.", box.second);
    EXPECT_EQ(0u, WithOpcode(0x2C).size());
    EXPECT_EQ(0u, WithOpcode(0x2D).size());
}

TEST_F(FirmLoadDialogTest, AdministratorsAutoResetBringsTheNewFirmwareBack)
{
    AfxSetUserRole(RoleAdmin);
    m_app->WriteProfileInt("Firm Load", "AutoReset", 1);
    ASSERT_NE(nullptr, emu.RegisterArrivalWindow);
    CWaitDeviceArrival::SetDeviceNotificationFunctions(
        reinterpret_cast<PFN_REGISTERDEVICENOTIFICATIONA>(emu.RegisterArrivalWindow),
        reinterpret_cast<PFN_UNREGISTERDEVICENOTIFICATION>(emu.UnregisterArrivalWindow));

    CFirmLoadDialog dlg;
    bool shown = false, checked = false;
    const INT_PTR r = RunLoad(dlg, [&](UiDriver& ui) {
        HWND h = ui.WaitForDialog("Firm Load");
        HWND hBox = ui.Control(h, IDC_FIRMLOAD_AUTORESET);
        shown = ui.IsVisible(hBox) && ui.IsEnabled(hBox);
        checked = ui.IsChecked(h, IDC_FIRMLOAD_AUTORESET);
        // Once the writing runs (the writer lingers seconds after it), the
        // final reselect takes the device away long enough for its return
        // to reach the arrival wait as an arrival.
        ASSERT_TRUE(ui.WaitFor([&] { return !WithOpcode(0x2D).empty(); }, 60000));
        emu.SetRestartTime(500);
    });

    EXPECT_EQ(IDOK, r);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(checked);
    ExpectImageInFlash();
    // Reselected, found again in its main firmware, and reserved.
    EXPECT_EQ(1u, CountVendor(0xC7));
    EXPECT_EQ(0, scanner->m_bBootMode);
    EXPECT_EQ(CScanner::UseSti, scanner->m_nUseIF);
    DWORD unit = 0;
    BOOL reserved = FALSE;
    emu.GetUnitState(&unit, &reserved);
    EXPECT_TRUE(reserved);
    EXPECT_EQ(1u, m_app->GetProfileInt("Firm Load", "AutoReset", 0));
    ExpectReachable();
}

// The restart into the new firmware fails: the reselect is refused (the
// scanner stays in its boot program), or the scanner stays away until the
// user cancels the overdue wait. Either is told as All Adjustment tells it,
// nothing claims success, RESERVE UNIT is not sent, and no identity text
// shows the old main firmware's version while the boot program runs.
TEST_F(FirmLoadDialogTest, AFailedAutoResetIsToldAndTheOldVersionNotShown)
{
    const std::string mainRevision = std::string((const char*)scanner->m_strFirmwareRevision);
    ASSERT_FALSE(mainRevision.empty());
    ASSERT_NE(std::string::npos, std::string((const char*)scanner->m_strProduct).find(mainRevision));
    const CString withoutRevision = InquiryTextWithoutRevision(scanner->m_strProduct);
    const struct {
        const char* what;
        bool staysAway;  // else the reselect is refused
    } cases[] = {{"reselect refused", false}, {"scanner stays away", true}};
    AfxSetUserRole(RoleAdmin);
    m_app->WriteProfileInt("Firm Load", "AutoReset", 1);
    m_app->WriteProfileInt("General", "DeviceWaitCancelAfter", 1);
    ASSERT_NE(nullptr, emu.RegisterArrivalWindow);
    CWaitDeviceArrival::SetDeviceNotificationFunctions(
        reinterpret_cast<PFN_REGISTERDEVICENOTIFICATIONA>(emu.RegisterArrivalWindow),
        reinterpret_cast<PFN_UNREGISTERDEVICENOTIFICATION>(emu.UnregisterArrivalWindow));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each run starts from the main firmware.
        ASSERT_TRUE(emu.SetIdentity("TARVO", "TX-K480II", mainRevision.c_str()));
        ASSERT_TRUE(scanner->SelectInterface(0));
        ASSERT_EQ(0, scanner->m_bBootMode);
        emu.ClearLog();
        if (!c.staysAway)
            emu.InjectSense(EMU_VENDOR_COMMAND(0xC7), 5, 0x20, 0, 1);
        CFirmLoadDialog dlg;
        std::pair<std::string, std::string> box;
        const INT_PTR r = RunLoad(dlg, [&](UiDriver& ui) {
            if (c.staysAway) {
                ASSERT_TRUE(ui.WaitFor([&] { return !WithOpcode(0x2D).empty(); }, 60000));
                emu.HoldAway(TRUE);
                HWND hWait = ui.WaitForWindow([&](HWND w) { return ::GetDlgItem(w, IDC_WAIT_TEXT) != nullptr; },
                                              "the wait for the new firmware");
                ASSERT_TRUE(ui.WaitFor([&] { return ui.IsVisible(ui.Control(hWait, IDCANCEL)); }, 30000));
                ui.Click(hWait, IDCANCEL);
            }
            box = AnswerBox(ui);
        });
        emu.HoldAway(FALSE);
        EXPECT_EQ(IDOK, r) << "the image itself was written";
        ExpectImageInFlash();
        EXPECT_EQ("Scanner Reconnect : Error", box.second);
        EXPECT_TRUE(dlg.ScannerReturnFailed());
        EXPECT_EQ(1u, CountVendor(0xC7));
        EXPECT_EQ(0u, WithOpcode(0x16).size()) << "no RESERVE UNIT";
        EXPECT_EQ(1, scanner->m_bBootMode);
        EXPECT_EQ(std::string::npos, std::string((const char*)scanner->m_strProduct).find(mainRevision))
            << (const char*)scanner->m_strProduct;
        EXPECT_STREQ((const char*)withoutRevision, (const char*)scanner->m_strProduct);
        EXPECT_TRUE(scanner->m_strFirmwareRevision.IsEmpty());
    }
}

TEST_F(FirmLoadDialogTest, OtherRolesNeitherSeeNorGetTheAutoReset)
{
    m_app->WriteProfileInt("Firm Load", "AutoReset", 1);
    CFirmLoadDialog dlg;
    bool shown = true;
    const INT_PTR r = RunLoad(dlg, [&](UiDriver& ui) {
        HWND h = ui.WaitForDialog("Firm Load");
        shown = ui.IsVisible(ui.Control(h, IDC_FIRMLOAD_AUTORESET));
    });

    EXPECT_EQ(IDOK, r);
    EXPECT_FALSE(shown);
    // No reselect: the device stays in its boot program.
    EXPECT_EQ(1, scanner->m_bBootMode);
    EXPECT_EQ(0u, CountVendor(0xC7));
}

TEST_F(FirmLoadDialogTest, RefusedRestartShowsTheDeviceErrorAndWritesNothing)
{
    // The version read (FF CF) and the restart (FF 65) both fail.
    emu.InjectSense(0xFF, SENSE_INVALID_FIELD_IN_CDB, 2);
    const BYTE sense[14] = {0x70, 0, 0x05, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0x24, 0x00};
    const std::string expected = (const char*)CCmdError(sense, 14).GetErrorMessage();

    CFirmLoadDialog dlg;
    std::pair<std::string, std::string> box;
    const INT_PTR r = RunLoad(dlg, [&](UiDriver& ui) { box = AnswerBox(ui); });

    EXPECT_EQ(IDOK, r);
    EXPECT_EQ(expected, box.second);
    EXPECT_EQ(0, dlg.GetWriterResult());
    EXPECT_EQ(0u, WithOpcode(0x2C).size());
    EXPECT_EQ(0u, WithOpcode(0x2D).size());
    EXPECT_EQ(0, scanner->m_bBootMode);
    ExpectReachable();
}

// ---- damaged files ------------------------------------------------------

std::vector<std::string> FixtureLines(const char* name)
{
    std::ifstream in(FixturePath(name), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

const size_t Victim = 2000;  // line 2001, a data record of the second main region

struct DamagedFile {
    const char* what;
    std::function<std::string(std::vector<std::string>)> damage;
    int line;  // > 0: that line; else counted back from the last (0 the last)
    // The file damaged: the image with a start address (count and end record
    // last), or in srec_cat's default form (count record last).
    const char* file = "firmload.mot";
};

void PrintTo(const DamagedFile& c, std::ostream* os)
{
    *os << c.what;
}

class FirmLoadDamagedFileTest : public FirmLoadDialogTest, public testing::WithParamInterface<DamagedFile> {};

TEST_P(FirmLoadDamagedFileTest, FailsWithItsLineNumberAndLeavesTheFlashAlone)
{
    const DamagedFile& c = GetParam();
    std::vector<std::string> lines = FixtureLines(c.file);
    ASSERT_GT(lines.size(), 4000u);
    ASSERT_EQ("S3", lines[Victim].substr(0, 2));
    const bool withEnd = strcmp(c.file, "firmload.mot") == 0;
    ASSERT_EQ(lines.size() - (withEnd ? 2 : 1), CountRecordIndex(lines));
    ASSERT_EQ(withEnd ? "S7" : "S5", lines.back().substr(0, 2));
    const int line = c.line > 0 ? c.line : (int)lines.size() + c.line;
    UseText("firmload_damaged", c.damage(lines));

    const std::string log = ExpectRefusedLoad();
    EXPECT_NE(std::string::npos, log.find(", line " + std::to_string(line) + ": ")) << log;
    // The flash holds what it held.
    for (DWORD n = 0; n < MainRegions + 2; ++n)
        EXPECT_TRUE(Erased(MainBase + n * RegionSize, RegionSize)) << "main region " << n;
    EXPECT_TRUE(Erased(SubBase, SubSize));
    ExpectReachable();
}

INSTANTIATE_TEST_SUITE_P(
    Files, FirmLoadDamagedFileTest,
    testing::Values(
        DamagedFile{"bad_hex", [](auto l) { l[Victim][20] = 'G'; return JoinLines(l); }, 2001},
        DamagedFile{"bad_address_digit", [](auto l) { l[Victim][7] = 'G'; return JoinLines(l); }, 2001},
        DamagedFile{"wrong_checksum",
                    [](auto l) {
                        l[Victim].back() = l[Victim].back() == '0' ? '1' : '0';
                        return JoinLines(l);
                    },
                    2001},
        DamagedFile{"count_too_large", [](auto l) { l[Victim][3] += 1; return JoinLines(l); }, 2001},
        DamagedFile{"count_too_small", [](auto l) { l[Victim][3] -= 1; return JoinLines(l); }, 2001},
        DamagedFile{"unknown_record_type", [](auto l) { l[Victim][1] = '4'; return JoinLines(l); }, 2001},
        DamagedFile{"s5_count_off_by_one",
                    [](auto l) {
                        l[l.size() - 2] = RecordLine('5', 2, (DWORD)(l.size() - 3) + 1);
                        return JoinLines(l);
                    },
                    -1},
        // Cut at a line end: every line left is sound, only the missing end
        // or count record tells; the log names the line count. (Cut before
        // its end record the file ends in its count record and loads, as a
        // file in srec_cat's default form does.)
        DamagedFile{"cut_before_the_count",
                    [](auto l) { return JoinLines(std::vector<std::string>(l.begin(), l.end() - 2)); }, -2},
        DamagedFile{"cut_in_the_second_region",
                    [](auto l) { return JoinLines(std::vector<std::string>(l.begin(), l.begin() + Victim + 1)); },
                    2001},
        DamagedFile{"cut_after_the_first_record",
                    [](auto l) { return JoinLines(std::vector<std::string>(l.begin(), l.begin() + 2)); }, 2},
        DamagedFile{"end_record_amid_the_data",
                    [](auto l) {
                        l.insert(l.begin() + Victim, l.back());
                        l.pop_back();
                        return JoinLines(l);
                    },
                    2002},
        DamagedFile{"cut_inside_a_line",
                    [](auto l) {
                        return JoinLines(std::vector<std::string>(l.begin(), l.begin() + Victim)) + l[Victim].substr(0, 13);
                    },
                    2001},
        DamagedFile{"cr_only_line_ends", [](auto l) { return JoinLines(l, "\r"); }, 1},
        DamagedFile{"nul_mid_file",
                    [](auto l) {
                        l[Victim].insert(16, 1, '\0');
                        return JoinLines(l);
                    },
                    2001},
        DamagedFile{"ctrl_z_mid_file",
                    [](auto l) {
                        l[Victim].insert(0, 1, '\x1A');
                        return JoinLines(l);
                    },
                    2001},
        DamagedFile{"binary_garbage",
                    [](auto l) {
                        std::string junk;
                        for (int i = 0; i < 200; ++i)
                            junk += (char)((i * 73 + 11) & 0xFF);
                        l[Victim] = junk;
                        return JoinLines(l);
                    },
                    2001},
        // srec_cat's default form: its count record alone ends the file.
        DamagedFile{"default_form_count_one_too_high", [](auto l) { return JoinLines(CountRecordOffBy(l, 1)); }, 0,
                    "fw_default_s3.mot"},
        DamagedFile{"default_form_count_one_too_low", [](auto l) { return JoinLines(CountRecordOffBy(l, -1)); }, 0,
                    "fw_default_s3.mot"},
        DamagedFile{"default_form_cut_before_the_count",
                    [](auto l) { return JoinLines(std::vector<std::string>(l.begin(), l.end() - 1)); }, -1,
                    "fw_default_s3.mot"},
        DamagedFile{"default_form_data_record_after_the_count",
                    [](auto l) { return JoinLines(DataRecordAfterTheCount(l)); }, 0, "fw_default_s3.mot"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(FirmLoadDialogTest, FileWithNoDataForAnyRegionFailsBeforeTheRestart)
{
    UseFile(FixturePath("fw_nodata.mot"));
    const std::string log = ExpectRefusedLoad();
    EXPECT_NE(std::string::npos, log.find("no data for any flash region")) << log;
}

// ---- sound files ----------------------------------------------------------

struct SoundFile {
    const char* mot;
    const char* bin;   // srec_cat's image of the file over [lo, hi)
    DWORD lo, hi;
    const char* version;
};

void PrintTo(const SoundFile& c, std::ostream* os)
{
    *os << c.mot << " (" << c.version << ")";
}

class FirmLoadSoundFileTest : public FirmLoadDialogTest, public testing::WithParamInterface<SoundFile> {};

// The dialog keeping what its status and count lines show as it closes: the
// closing is not waited for, so no look at the live window could be sure to
// come before it.
class ClosingTextsDialog : public CFirmLoadDialog {
public:
    std::string writeStatus, writeCount, compareStatus, compareCount;

protected:
    void OnDestroy() override
    {
        writeStatus = ControlText(IDC_FIRMLOAD_WRITE_STATUS);
        writeCount = ControlText(IDC_FIRMLOAD_WRITE_COUNT);
        compareStatus = ControlText(IDC_FIRMLOAD_COMPARE_STATUS);
        compareCount = ControlText(IDC_FIRMLOAD_COMPARE_COUNT);
        CFirmLoadDialog::OnDestroy();
    }

private:
    std::string ControlText(int id) const
    {
        char text[256] = "";
        ::GetDlgItemTextA(m_hWnd, id, text, sizeof text);
        return text;
    }
};

TEST_P(FirmLoadSoundFileTest, FlashEqualsTheImageSrecCatMadeOfTheFile)
{
    const SoundFile& c = GetParam();
    ASSERT_TRUE(emu.SetDeviceVersion(0, "MAIN", c.version));
    const std::vector<BYTE> image = ReadBinary(FixturePath(c.bin));
    ASSERT_EQ((size_t)(c.hi - c.lo), image.size());
    if (strstr(c.mot, "_default_")) {
        const std::vector<std::string> lines = FixtureLines(c.mot);
        ASSERT_EQ(lines.size() - 1, CountRecordIndex(lines)) << "srec_cat's default form ends in its count";
    }
    UseFile(FixturePath(c.mot));

    ClosingTextsDialog dlg;
    EXPECT_EQ(IDOK, RunLoad(dlg));
    EXPECT_EQ(1, dlg.GetWriterResult());
    EXPECT_TRUE(image == Flash(c.lo, c.hi - c.lo));
    // The dialog ends on both phases done, every byte written and compared.
    const std::string total = (const char*)FormatFirmLoadCount(dlg.GetWrittenTotal(), dlg.GetWrittenTotal());
    EXPECT_EQ("Write data completed.", dlg.writeStatus);
    EXPECT_EQ("Compare data completed.", dlg.compareStatus);
    EXPECT_EQ(total, dlg.writeCount);
    EXPECT_EQ(total, dlg.compareCount);
    EXPECT_EQ(dlg.GetWrittenTotal(), dlg.GetComparedTotal());
    // Nothing else was written.
    if (c.lo != MainBase) {
        EXPECT_TRUE(Erased(MainBase, RegionSize));
    }
    if (c.lo != SubBase) {
        EXPECT_TRUE(Erased(SubBase, SubSize));
    }
    if (c.lo != 0x104000) {
        EXPECT_TRUE(Erased(0x104000, 0xC000));
    }
    // The version was read before the restart.
    EXPECT_GE(FirstVendor(0xCF), 0);
    EXPECT_LT(FirstVendor(0xCF), FirstVendor(0x65));
}

INSTANTIATE_TEST_SUITE_P(
    Files, FirmLoadSoundFileTest,
    testing::Values(SoundFile{"fw_s3_lf.mot", "fw_s3_lf.bin", MainBase, MainBase + 2 * RegionSize, "1.07.001"},
                    SoundFile{"fw_s3_crlf_noeol.mot", "fw_s3_crlf_noeol.bin", MainBase, MainBase + 2 * RegionSize,
                              "1.07.001"},
                    SoundFile{"fw_s3_shuffled.mot", "fw_s3_shuffled.bin", MainBase, MainBase + 2 * RegionSize,
                              "1.07.001"},
                    SoundFile{"fw_s3_repeat.mot", "fw_s3_repeat.bin", MainBase, MainBase + 2 * RegionSize,
                              "1.07.001"},
                    SoundFile{"fw_s3_overlap.mot", "fw_s3_overlap.bin", MainBase, MainBase + 2 * RegionSize,
                              "1.07.001"},
                    SoundFile{"fw_s1.mot", "fw_s1.bin", SubBase, SubBase + SubSize, "1.07.001"},
                    // Both sub areas in the file (S2): the main firmware's version picks one.
                    SoundFile{"fw_subs.mot", "fw_subs_area1.bin", 0x104000, 0x110000, "2.00.000"},
                    SoundFile{"fw_subs.mot", "fw_subs_area0.bin", SubBase, SubBase + SubSize, "1.07.001"},
                    // srec_cat's default form: the count record last, no end record.
                    SoundFile{"fw_default_s3.mot", "fw_default_s3.bin", MainBase + 2 * RegionSize,
                              MainBase + 5 * RegionSize, "1.07.001"},
                    SoundFile{"fw_default_s2.mot", "fw_default_s2.bin", 0x104000, 0x110000, "2.00.000"},
                    SoundFile{"fw_default_s1.mot", "fw_default_s1.bin", SubBase, SubBase + SubSize, "1.07.001"}),
    [](const auto& info) {
        std::string name = std::string(info.param.mot).substr(3);
        name = name.substr(0, name.size() - 4) + "_" + info.param.version;
        for (char& ch : name)
            if (!isalnum((unsigned char)ch))
                ch = '_';
        return name;
    });

// ---- a load cut short ----------------------------------------------------

// Where the scanner leaves the bus, as when it is unplugged: right after the
// n-th block of an operation code ran. Every cut lands in main region 0,
// the first one written.
struct CutPoint {
    const char* what;
    int opcode;       // 2C erase, 2D write
    DWORD after;
    DWORD piecesKept; // 1 KiB pieces of region 0 written before the cut
};

void PrintTo(const CutPoint& c, std::ostream* os)
{
    *os << c.what;
}

class FirmLoadCutShortTest : public FirmLoadDialogTest, public testing::WithParamInterface<CutPoint> {
protected:
    void TearDown() override
    {
        SetCurrentLanguage(m_savedLanguage);
        GetLocText().Clear();
        FirmLoadDialogTest::TearDown();
    }

    // The note in German, so that what the box shows can only have come
    // through the translation table (its English line is the program's).
    void LoadGermanNote()
    {
        const std::wstring table = L"1033=English\r\n1031=German\r\n\r\n"
                                   L"English=The firmware update did not finish. The scanner's firmware is incomplete."
                                   L"\\nLoad the firmware again.\r\n"
                                   L"German=" + std::wstring(kGermanNote) + L"\r\n\r\n";
        std::string bytes = "\xFF\xFE";
        for (wchar_t ch : table) {
            bytes += (char)(ch & 0xFF);
            bytes += (char)((ch >> 8) & 0xFF);
        }
        GetLocText().Clear();
        ASSERT_TRUE(GetLocText().LoadFromMemory(bytes.data(), bytes.size()));
        SetCurrentLanguage(1031);
    }

    // What the scanner runs after it was switched off and on, as the tool
    // finds it: 1 in its boot program.
    int PowerCycle()
    {
        emu.SetPresent(FALSE);
        emu.SetPresent(TRUE);
        std::unique_ptr<CCmdError> e = CatchCmdError([&] { EXPECT_TRUE(scanner->SelectInterface(0)); });
        EXPECT_EQ(nullptr, e.get()) << (e ? (const char*)e->GetErrorMessage() : "");
        const CString revision = scanner->m_strFirmwareRevision;
        EXPECT_EQ(4, revision.GetLength());
        EXPECT_EQ(scanner->m_bBootMode != 0, revision.GetLength() == 4 && revision[3] == 'B') << (const char*)revision;
        return scanner->m_bBootMode;
    }

    static constexpr const wchar_t* kGermanNote =
        L"Das Firmware-Update wurde nicht beendet. Die Firmware des Scanners ist unvollstaendig."
        L"\\nLaden Sie die Firmware erneut.";
    UINT m_savedLanguage = GetCurrentLanguage();
};

// The scanner leaves the bus in the middle of an update. The person is told
// that the update did not finish, that the scanner's firmware is incomplete
// and to load it again; the region holds part of the image and erased
// bytes, and the scanner switched off and on stays in its boot program. The
// next Firm Load completes from there, and then the new firmware starts.
TEST_P(FirmLoadCutShortTest, TheNextLoadCompletesAndTheNewFirmwareStarts)
{
    const CutPoint& c = GetParam();
    const std::vector<BYTE> mainImage = ReadBinary(FixturePath("firmload_main.bin"));
    ASSERT_EQ(0x24000u, mainImage.size());
    LoadGermanNote();
    emu.LeaveAfter(c.opcode, c.after);

    CFirmLoadDialog cut;
    std::pair<std::string, std::string> box;
    EXPECT_EQ(IDCANCEL, RunLoad(cut, [&](UiDriver& ui) { box = AnswerBox(ui); }));
    EXPECT_EQ(0, cut.GetWriterResult());
    EXPECT_TRUE(cut.FlashChanged());
    // The note through the table, then the error that stopped the writer.
    const std::string expectedNote =
        "Das Firmware-Update wurde nicht beendet. Die Firmware des Scanners ist unvollstaendig.\n"
        "Laden Sie die Firmware erneut.";
    ASSERT_GT(box.second.size(), expectedNote.size() + 1) << box.second;
    EXPECT_EQ(expectedNote + "\n", box.second.substr(0, expectedNote.size() + 1)) << box.second;
    EXPECT_EQ((const char*)TranslateString("Unknown error."), box.second.substr(expectedNote.size() + 1));

    // The device got exactly the blocks before the cut, then left: region 0
    // part new, part erased.
    EXPECT_EQ(1u, WithOpcode(0x2C).size()) << "region 0's erase only";
    size_t goodWrites = 0;
    for (const ScannerCommand& w : WithOpcode(0x2D))
        goodWrites += w.entry.good;
    EXPECT_EQ(c.piecesKept, goodWrites);
    EXPECT_TRUE(Padded(std::vector<BYTE>(mainImage.begin(), mainImage.begin() + c.piecesKept * 1024), 0, RegionSize) ==
                Flash(MainBase, RegionSize));
    EXPECT_EQ(0u, WithOpcode(0x2E).size());

    // Plugged back in, it does not start the incomplete firmware.
    EXPECT_EQ(1, PowerCycle()) << "the boot program runs";

    emu.ClearLog();
    ClosingTextsDialog again;
    EXPECT_EQ(IDOK, RunLoad(again));
    EXPECT_EQ(1, again.GetWriterResult());
    EXPECT_EQ("Compare data completed.", again.compareStatus);
    EXPECT_EQ((INT_PTR)WrittenTotal, again.GetComparedTotal());
    EXPECT_EQ(0u, CountVendor(0x65)) << "already in the boot program: no restart";
    ExpectImageInFlash();

    // Switched off and on, it runs the new main firmware.
    EXPECT_EQ(0, PowerCycle()) << "the main firmware runs";
    EXPECT_EQ(1, scanner->m_bMainFirmware);
    ExpectImageInFlash();
    ExpectReachable();
}

INSTANTIATE_TEST_SUITE_P(Cuts, FirmLoadCutShortTest,
                         testing::Values(CutPoint{"after_the_erase", 0x2C, 1, 0},
                                         CutPoint{"after_write_1", 0x2D, 1, 1},
                                         CutPoint{"after_write_63", 0x2D, 63, 63}),
                         [](const auto& info) { return std::string(info.param.what); });

// ---- stored scan settings -----------------------------------------------

const char* const ScanKeys[] = {"XResolution",     "YResolution",         "Window Width Default",
                                "Window Length Default", "Scanning Side", "Compo Default Value",
                                "RGB Defalut Value"};

TEST_F(FirmLoadDialogTest, UpdateEndingInBootModeKeepsTheStoredScanSettings)
{
    const int stored[] = {300, 200, 2000, 3000, 0, 5, 32};
    for (size_t i = 0; i < 7; ++i)
        m_app->WriteProfileInt("Scanner", ScanKeys[i], stored[i]);
    scanner->StartScanner();
    ASSERT_TRUE(Probe());  // the block from the stored settings
    ASSERT_EQ(300, scanner->GetSetting()->wXResolution);
    ASSERT_EQ(0, scanner->m_bBootMode);

    CFirmLoadDialog dlg;
    ASSERT_EQ(IDOK, RunLoad(dlg));
    ASSERT_EQ(1, scanner->m_bBootMode);
    scanner->StoreSettings();  // the main dialog closes

    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ((UINT)stored[i], m_app->GetProfileInt("Scanner", ScanKeys[i], 12345)) << ScanKeys[i];
}

TEST_F(FirmLoadDialogTest, NormalSessionStoresTheUsersScanSettings)
{
    scanner->StartScanner();
    ASSERT_TRUE(Probe());
    scanner->SetDpi(400);
    scanner->GetSetting()->bDuplex = 0;
    scanner->StoreSettings();
    EXPECT_EQ(400u, m_app->GetProfileInt("Scanner", "XResolution", 0));
    EXPECT_EQ(400u, m_app->GetProfileInt("Scanner", "YResolution", 0));
    EXPECT_EQ(0u, m_app->GetProfileInt("Scanner", "Scanning Side", 7));
}

} // namespace
