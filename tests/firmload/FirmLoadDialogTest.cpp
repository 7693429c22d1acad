// The firmware update through its real dialog onto the emulated scanner:
// an image made by srec_cat written region by region and read back, a
// corrupted file, a device that fails mid-write, a device that does not
// come back from its restart, and the administrator's automatic reset.
#include "CDialogTemplate.h"
#include "CmdError.h"
#include "FirmLoadDialog.h"
#include "ScannerFixture.h"
#include "TranslateDialog.h"
#include "UiDriver.h"
#include "UserRole.h"
#include "WaitDeviceArrival.h"
#include "WinApp.h"

#include <gtest/gtest.h>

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
        emu.SetRestartTime(500);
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

    CWinApp* m_app = nullptr;
    std::string m_key;
    std::string m_tempFile;
};

TEST_F(FirmLoadDialogTest, ImageIsWrittenRegionByRegionAndReadBackEqual)
{
    CFirmLoadDialog dlg;
    const INT_PTR r = RunLoad(dlg);

    EXPECT_EQ(IDOK, r);
    EXPECT_EQ(1, dlg.GetWriterResult());
    ExpectImageInFlash();

    // Into the boot program first, then one erase per region that holds data.
    const std::vector<std::vector<BYTE>> cdbs = Cdbs();
    ASSERT_FALSE(cdbs.empty());
    ASSERT_GE(cdbs[0].size(), 3u);
    EXPECT_EQ(Bytes({0xFF, 0x00, 0x65}), std::vector<BYTE>(cdbs[0].begin(), cdbs[0].begin() + 3));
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
    // The restart into the boot program happened; the tool found it again.
    ExpectReachable();
}

TEST_F(FirmLoadDialogTest, DeviceFailingMidWriteLeavesAMessageAndCanBeLoadedAgain)
{
    const BYTE sense[14] = {0x70, 0, 0x03, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0x0C, 0x00};
    const std::string expected = (const char*)CCmdError(sense, 14).GetErrorMessage();

    CFirmLoadDialog dlg;
    std::pair<std::string, std::string> box;
    const INT_PTR r = RunLoad(dlg, [&](UiDriver& ui) {
        // Once some pieces went through, the next piece fails.
        DWORD scanned = 0, pieces = 0;
        ASSERT_TRUE(ui.WaitFor(
            [&] {
                for (DWORD n = emu.GetLogCount(); scanned < n; ++scanned) {
                    EmuLogEntry e;
                    if (emu.GetLogEntry(scanned, &e) && e.kind == EMU_LOG_ESCAPE && e.escapeCode == 1 &&
                        e.cdb[0] == 0x2D)
                        ++pieces;
                }
                return pieces >= 10;
            },
            ui.Timeout()));
        emu.InjectSense(0x2D, 0x03, 0x0C, 0x00, 1);
        box = AnswerBox(ui);
    });

    EXPECT_EQ(IDCANCEL, r);
    EXPECT_EQ(0, dlg.GetWriterResult());
    EXPECT_EQ(expected, box.second);
    // The write stopped at the failing piece: nothing after it, no read-back.
    const std::vector<ScannerCommand> pieces = WithOpcode(0x2D);
    ASSERT_FALSE(pieces.empty());
    EXPECT_FALSE(pieces.back().entry.good);
    EXPECT_GE(pieces.size(), 11u);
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

} // namespace
