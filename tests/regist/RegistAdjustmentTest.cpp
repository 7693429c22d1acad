// The registration adjustment on the emulated registration chart: the
// corrections follow the unit's errors as the placement predicts, a large
// error warns and restores, device errors restore, debug files appear.
#include "DeviceDialogFixture.h"
#include "HostTool.h"
#include "Image.h"
#include "RegistAdjustment.h"
#include "TestHook.h"

#include "CommandBlocks.h"
#include "DebugLog.h"
#include "DevicePages.h"
#include "Localization.h"
#include "Message.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

const char kTemporaryValuesKept[] =
    "The scanner still holds the temporary values of the Regist Adjustment.\nRun the Regist Adjustment again.";
const BYTE kGetResist = 0x47;
const BYTE kSetResist = 0x48;
const int kR = 100;  // 300 dpi x "Resist Max" 200 / 600

std::vector<BYTE> Pair(int a, int b)
{
    return Bytes({(a >> 8) & 0xFF, a & 0xFF, (b >> 8) & 0xFF, b & 0xFF});
}

// Lines the placement puts before and after the sheet when (r, -r) is stored.
int Lead(int errorH) { return std::max(0, kR - errorH) * 300 / 600; }
int Trail(int errorO) { return std::max(0, kR - errorO) * 300 / 600; }

std::string TempPath(const char* name)
{
    char dir[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + name;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Loads a translation table from its text (the .LOC file's UTF-16 form).
void LoadTranslations(const wchar_t* table)
{
    std::string bytes = "\xFF\xFE";
    for (const wchar_t* p = table; *p; ++p) {
        bytes += (char)(*p & 0xFF);
        bytes += (char)((*p >> 8) & 0xFF);
    }
    GetLocText().Clear();
    ASSERT_TRUE(GetLocText().LoadFromMemory(bytes.data(), bytes.size()));
}

// The text in code page 932, converted by the system itself.
std::string Cp932(const wchar_t* text)
{
    char out[64] = {};
    WideCharToMultiByte(932, 0, text, -1, out, sizeof out, nullptr, nullptr);
    return std::string(out);
}

class RegistAdjustmentTest : public DeviceDialogTest {
protected:
    void SetUp() override
    {
        DeviceDialogTest::SetUp();
        if (HasFatalFailure())
            return;
        scanner->m_Settings.Load("Scanner");
        EmuSheet chart = {EMU_SHEET_REGIST_CHART, 0};
        ASSERT_TRUE(emu.SetSheets(&chart, 1));
        // The good unit.
        SetStoredResist(20, -10);
        ASSERT_TRUE(emu.SetRegistErrors(0, 0));
        for (const char* f : {"DebugAdjust.bmp", "DebugAdjustL.txt", "DebugAdjustR.txt"})
            DeleteFileA(TempPath(f).c_str());
        emu.ClearLog();
    }

    void SetStoredResist(int a, int b)
    {
        std::vector<BYTE> v = Pair(a, b);
        ASSERT_TRUE(emu.SetVendorItem("resist", v.data(), (DWORD)v.size()));
    }

    std::vector<std::vector<BYTE>> ResistWrites() const { return VendorDataOut(kSetResist, 4); }
    size_t CountVendor(BYTE code) const
    {
        size_t n = 0;
        for (const ScannerCommand& c : Commands())
            n += c.Opcode() == 0xFF && c.entry.cdb[2] == code;
        return n;
    }

    // Runs the adjustment on this thread; a box it shows is answered by
    // OK and its caption and text kept.
    std::unique_ptr<CCmdError> Run(std::string* pCaption = nullptr, std::string* pText = nullptr)
    {
        std::unique_ptr<CCmdError> error;
        bool boxSeen = false;
        RunModalScript(
            [&] {
                error = CatchCmdError([&] { scanner->RegistAdjustment(); });
                return (INT_PTR)0;
            },
            [&](UiDriver& ui) {
                // Only a failing measurement shows a box: wait for either.
                ui.WaitFor([&] { return ui.UiFinished() || !CTestHook::GetWorkerBoxThreads().empty(); }, 120000);
                if (ui.UiFinished())
                    return;
                HWND box = ui.WaitForMessageBox();
                boxSeen = true;
                if (pCaption)
                    *pCaption = ui.Caption(box);
                if (pText)
                    *pText = ui.MessageBoxText(box);
                ui.AnswerMessageBox(box, IDOK);
            },
            120000);
        if (!pText) {
            EXPECT_FALSE(boxSeen) << "no warning expected";
        }
        return error;
    }

    // The unit's serial number as its counter page holds it.
    void SetSerial(const char* serial)
    {
        std::vector<BYTE> page = Page(CounterPage::DataType, CounterPage::Qualifier);
        ASSERT_EQ((size_t)CounterPage::Size, page.size());
        CounterPage::SetSerialNumber(page.data(), serial, strlen(serial));
        SetPage(CounterPage::DataType, CounterPage::Qualifier, page);
    }

    // The scanner takes the temporary values and leaves the bus, as when it
    // is unplugged there: the stored pair cannot go back and stays owed.
    // With bBack it is plugged back, the log emptied.
    void LeaveOwingThePair(bool bBack = true)
    {
        emu.LeaveAfter(EMU_VENDOR_COMMAND(kSetResist), 1);
        std::unique_ptr<CCmdError> error = Run();
        ASSERT_NE(nullptr, error.get());
        ASSERT_TRUE(scanner->OwesResistData());
        ASSERT_EQ(Pair(kR, -kR), emu.VendorItem("resist"));
        if (bBack)
            emu.SetPresent(TRUE);
        emu.ClearLog();
    }

    // SCAN blocks of the sheet (not the reference windows).
    size_t SheetScans() const
    {
        size_t n = 0;
        for (const ScannerCommand& c : Commands())
            if (c.Opcode() == 0x1B) {
                std::vector<BYTE> ids = DataOut(c);
                n += !ids.empty() && ids[0] < TxCdb::ScanWindowSpecialFirst;
            }
        return n;
    }
};

TEST_F(RegistAdjustmentTest, CorrectionsFollowTheUnitsErrors)
{
    struct Case {
        int errorH, errorO;
    } cases[] = {{0, 0}, {10, -6}, {-20, 30}, {-60, 4}, {40, -50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "H* " << c.errorH << " O* " << c.errorO);
        EmuSheet chart = {EMU_SHEET_REGIST_CHART, 0};
        ASSERT_TRUE(emu.SetSheets(&chart, 1));
        SetStoredResist(20, -10);
        ASSERT_TRUE(emu.SetRegistErrors(c.errorH, c.errorO));
        emu.ClearLog();

        ASSERT_EQ(nullptr, Run().get());
        // The top edge is the first chart line; the trailing search
        // answers four lines short of the empty path after the sheet.
        const int H = kR - Lead(c.errorH) * 600 / 300;
        const int off = kR - (Trail(c.errorO) - 4) * 600 / 300;
        EXPECT_EQ(c.errorH, H);
        EXPECT_EQ(c.errorO + 8, off);
        std::vector<std::vector<BYTE>> writes = ResistWrites();
        ASSERT_EQ(2u, writes.size());
        EXPECT_EQ(Pair(kR, -kR), writes[0]);
        EXPECT_EQ(Pair(off, -H), writes[1]);
        EXPECT_EQ(Pair(off, -H), emu.VendorItem("resist"));
        EXPECT_EQ(1u, CountVendor(kGetResist)) << "the stored pair read once";
        EXPECT_EQ(1u, SheetScans()) << "one page";
    }
}

TEST_F(RegistAdjustmentTest, GoodUnitReadsOneThreaded8BitPage)
{
    const std::string log = TempPath(("regist-" + std::to_string(GetCurrentProcessId()) + ".log").c_str());
    SetDebugLogFile(log.c_str());
    std::unique_ptr<CCmdError> error = Run();
    SetDebugLogFile("");
    ASSERT_EQ(nullptr, error.get());
    const std::string logged = ReadAll(log);
    DeleteFileA(log.c_str());
    EXPECT_NE(std::string::npos, logged.find("Regist Adjustment\r\n"));
    EXPECT_NE(std::string::npos, logged.find("SearchTopEdge found an edge 48(diff = 210).\r\n"));
    // The trailing edge: dark at i - 2, light at i + 2.
    EXPECT_NE(std::string::npos, logged.find("SearchTopEdge found an edge " + std::to_string(Lead(0) + 3507 + 1) +
                                             "(diff = 210).\r\n"));
    EXPECT_EQ(Pair(8, 0), emu.VendorItem("resist"));
    // The sheet's SET WINDOW blocks: 300 dpi, 8-bit grey.
    std::vector<std::vector<BYTE>> windows;
    for (const ScannerCommand& c : Commands())
        if (c.Opcode() == 0x24)
            windows.push_back(DataOut(c));
    ASSERT_GE(windows.size(), 2u);
    const std::vector<BYTE>& w = windows.back();
    ASSERT_EQ(sizeof(TxCdb::SetWindowData), w.size());
    EXPECT_EQ(8, w[TxCdb::SwBitsPerPixel]);
    EXPECT_EQ(2, w[TxCdb::SwImageComposition]);
    EXPECT_EQ(300, DevicePage::GetWord(w.data(), TxCdb::SwXResolution));
    EXPECT_EQ(300, DevicePage::GetWord(w.data(), TxCdb::SwYResolution));
    EXPECT_EQ(1u, SheetScans());
    EXPECT_EQ(1, scanner->m_Setting.bShortPage) << "the page ends at the sheet";
}

TEST_F(RegistAdjustmentTest, ReadRegistImageEndsThePageAfterTheSheet)
{
    struct Case {
        int a, b, errorH, errorO;
    } cases[] = {{100, -100, 0, 0}, {40, -60, 10, -20}, {-10, 10, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.errorH << " " << c.errorO);
        EmuSheet chart = {EMU_SHEET_REGIST_CHART, 0};
        ASSERT_TRUE(emu.SetSheets(&chart, 1));
        SetStoredResist(c.a, c.b);
        ASSERT_TRUE(emu.SetRegistErrors(c.errorH, c.errorO));
        tagSETTING& s = scanner->m_Setting;
        s.wXResolution = s.wYResolution = 300;
        s.bySensorMode = 16;
        s.bDuplex = 0;
        s.bShortPage = 1;
        CImage image;
        ASSERT_TRUE(scanner->ReadRegistImage(image));
        const int lead = std::max(0, -c.b - c.errorH) * 300 / 600;
        const int sheet = 14031 * 300 / 1200;
        const int trail = std::max(0, c.a - c.errorO) * 300 / 600;
        EXPECT_EQ(lead + sheet + trail, image.nHeight);
        EXPECT_EQ(scanner->GetMaxWidth(), image.nWidth);
        EXPECT_EQ(8, image.nBitsPerSample);
        CMemoryBlock column;
        ASSERT_TRUE(image.GetColumn(column, image.nWidth / 2));
        ASSERT_EQ((SIZE_T)image.nHeight, column.GetSize());
        for (int y = 0; y < image.nHeight; ++y) {
            const int expected = y >= lead && y < lead + sheet ? 20 : 230;
            ASSERT_EQ(expected, column.GetData()[y]) << "line " << y;
        }
    }
}

TEST_F(RegistAdjustmentTest, LargeErrorsWarnAndRestoreTheOldData)
{
    struct Case {
        int errorH, errorO;
        const char* text;
    } cases[] = {
        {80, 0, "Regist Adjustment may have failed.\nOnRegist : -80 OffRegist : 8\n"},
        {0, 62, "Regist Adjustment may have failed.\nOnRegist : 0 OffRegist : 70\n"},
        {-70, 0, "Regist Adjustment may have failed.\nOnRegist : 70 OffRegist : 8\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EmuSheet chart = {EMU_SHEET_REGIST_CHART, 0};
        ASSERT_TRUE(emu.SetSheets(&chart, 1));
        SetStoredResist(20, -10);
        ASSERT_TRUE(emu.SetRegistErrors(c.errorH, c.errorO));
        emu.ClearLog();
        std::string caption, text;
        std::unique_ptr<CCmdError> error = Run(&caption, &text);
        ASSERT_NE(nullptr, error.get());
        EXPECT_STREQ("Unknown Error.", error->GetText());
        EXPECT_EQ("K480Tool", caption);
        EXPECT_EQ(c.text, text);
        std::vector<std::vector<BYTE>> writes = ResistWrites();
        ASSERT_EQ(3u, writes.size()) << "(r, -r), the corrections, the old pair";
        EXPECT_EQ(Pair(kR, -kR), writes[0]);
        EXPECT_EQ(Pair(20, -10), writes[2]);
        EXPECT_EQ(Pair(20, -10), emu.VendorItem("resist"));
    }
}

TEST_F(RegistAdjustmentTest, ChartWithoutEdgesWarns)
{
    // No sheet in the window's reach: the path alone has no edge.
    ASSERT_TRUE(emu.SetRegistErrors(0, 0));
    SetStoredResist(20, -10);
    EmuSheet pattern = {EMU_SHEET_CHART, 0};
    ASSERT_TRUE(emu.SetSheets(&pattern, 1));
    std::string text;
    std::unique_ptr<CCmdError> error = Run(nullptr, &text);
    ASSERT_NE(nullptr, error.get());
    EXPECT_STREQ("Unknown Error.", error->GetText());
    EXPECT_EQ("Regist Adjustment may have failed.\nOnRegist : -100 OffRegist : 100\n", text);
    EXPECT_EQ(Pair(20, -10), emu.VendorItem("resist"));
}

TEST_F(RegistAdjustmentTest, DeviceErrorsAfterTheReadRestoreTheOldData)
{
    // The (r, -r) write itself fails.
    emu.InjectSense(EMU_VENDOR_COMMAND(kSetResist), 0x05, 0x24, 0x00, 1);
    std::unique_ptr<CCmdError> error = Run();
    ASSERT_NE(nullptr, error.get());
    EXPECT_EQ(0x05, error->GetSenseKey());
    std::vector<std::vector<BYTE>> writes = ResistWrites();
    ASSERT_EQ(2u, writes.size());
    EXPECT_EQ(Pair(kR, -kR), writes[0]);
    EXPECT_EQ(Pair(20, -10), writes[1]);
    EXPECT_EQ(Pair(20, -10), emu.VendorItem("resist"));

    // The corrections' write fails after the page was read.
    EmuSheet chart = {EMU_SHEET_REGIST_CHART, 0};
    ASSERT_TRUE(emu.SetSheets(&chart, 1));
    emu.ClearLog();
    emu.InjectSenseAfter(EMU_VENDOR_COMMAND(kSetResist), 1, 0x03, 0x11, 0x00, 1);
    error = Run();
    ASSERT_NE(nullptr, error.get());
    EXPECT_EQ(0x03, error->GetSenseKey());
    EXPECT_EQ(0x11, error->GetASC());
    writes = ResistWrites();
    ASSERT_EQ(3u, writes.size());
    EXPECT_EQ(Pair(8, 0), writes[1]);
    EXPECT_EQ(Pair(20, -10), writes[2]);
    EXPECT_EQ(Pair(20, -10), emu.VendorItem("resist"));
    EXPECT_EQ(1u, SheetScans());
    EXPECT_FALSE(scanner->IsReaderRunning()) << "the scan threads are stopped";

    // The restoring write fails as well: the user learns that the scanner
    // may still hold the temporary values, and the pair stays owed. Here
    // the scanner never took them: the next adjustment finds the stored
    // pair on it and writes nothing.
    ASSERT_TRUE(emu.SetSheets(&chart, 1));
    emu.ClearLog();
    emu.InjectSense(EMU_VENDOR_COMMAND(kSetResist), 0x05, 0x26, 0x00, 2);
    error = Run();
    ASSERT_NE(nullptr, error.get());
    EXPECT_NE(std::string::npos, std::string(error->GetErrorMessage()).find(kTemporaryValuesKept))
        << (const char*)error->GetErrorMessage();
    EXPECT_EQ(2u, ResistWrites().size());
    EXPECT_EQ(Pair(20, -10), emu.VendorItem("resist"));
    EXPECT_TRUE(scanner->OwesResistData());
    emu.ClearLog();
    scanner->RunAdjustment([] {});
    EXPECT_EQ(0u, ResistWrites().size());
    EXPECT_FALSE(scanner->OwesResistData());
    EXPECT_EQ(Pair(20, -10), emu.VendorItem("resist"));

    // Before the stored pair was read nothing is written back.
    ASSERT_TRUE(emu.SetSheets(&chart, 1));
    emu.ClearLog();
    emu.InjectSense(EMU_VENDOR_COMMAND(kGetResist), 0x05, 0x24, 0x00, 1);
    error = Run();
    ASSERT_NE(nullptr, error.get());
    EXPECT_EQ(0u, ResistWrites().size());
}

TEST_F(RegistAdjustmentTest, DebugFilesWithDebugRegistAdjust)
{
    ASSERT_EQ(nullptr, Run().get());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(TempPath("DebugAdjust.bmp").c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(TempPath("DebugAdjustL.txt").c_str()));

    ASSERT_TRUE(m_app->WriteProfileInt("Scanner", "DebugRegistAdjust", 1));
    EmuSheet chart = {EMU_SHEET_REGIST_CHART, 0};
    ASSERT_TRUE(emu.SetSheets(&chart, 1));
    SetStoredResist(20, -10);
    ASSERT_EQ(nullptr, Run().get());

    const int lines = Lead(0) + 14031 * 300 / 1200 + Trail(0);
    for (const char* name : {"DebugAdjustL.txt", "DebugAdjustR.txt"}) {
        SCOPED_TRACE(name);
        std::string expected;
        for (int y = 0; y < lines; ++y)
            expected += y >= Lead(0) && y < lines - Trail(0) ? "20\n" : "230\n";
        EXPECT_EQ(expected, ReadAll(TempPath(name)));
    }
    SharedFolder shared("txregist");
    ASSERT_TRUE(CopyFileA(TempPath("DebugAdjust.bmp").c_str(), shared.Win("DebugAdjust.bmp").c_str(), FALSE));
    HostToolResult r = RunHostTool("identify -format '%w %h %z' " + shared.Unix("DebugAdjust.bmp"));
    ASSERT_TRUE(r.started);
    EXPECT_EQ(std::to_string(scanner->GetMaxWidth()) + " " + std::to_string(lines) + " 8", r.output);
    // The sheet is dark and the path light, as in the columns.
    r = RunHostTool("identify -format '%[pixel:p{10," + std::to_string(lines / 2) + "}] %[pixel:p{10,1}]' " +
                    shared.Unix("DebugAdjust.bmp"));
    EXPECT_TRUE(r.output == "gray(20) gray(230)" || r.output == "srgb(20,20,20) srgb(230,230,230)") << r.output;
    DeleteFileA(shared.Win("DebugAdjust.bmp").c_str());
    RemoveDirectoryA(shared.winPath.c_str());
    for (const char* f : {"DebugAdjust.bmp", "DebugAdjustL.txt", "DebugAdjustR.txt"})
        DeleteFileA(TempPath(f).c_str());
}

}  // namespace

// A Japanese interface (code page 932): the registration's progress texts
// come translated like those of every other adjustment.
TEST_F(RegistAdjustmentTest, ProgressTextsArriveTranslated)
{
    const wchar_t table[] = L"1033=English\r\n1041=Japanese\r\n\r\n"
                            L"English=Regist Adjustment\r\nJapanese=\x30EC\x30B8\x30B9\x30C8\x8ABF\x6574\r\n\r\n"
                            L"English=Saving Regist Data...\r\nJapanese=\x30EC\x30B8\x30B9\x30C8\x4FDD\x5B58\x4E2D...\r\n";
    LoadTranslations(table);
    const UINT savedLanguage = GetCurrentLanguage();
    SetCurrentLanguage(1041);
    while (CMessage* m = scanner->PeekProgress())
        delete m;
    const std::string log = TempPath(("regist-jp-" + std::to_string(GetCurrentProcessId()) + ".log").c_str());
    DeleteFileA(log.c_str());
    SetDebugLogFile(log.c_str());
    std::unique_ptr<CCmdError> error = Run();
    SetDebugLogFile("");
    std::vector<std::string> texts;
    while (CMessage* m = scanner->PeekProgress()) {
        std::unique_ptr<CMessage> owned(m);
        if (CMessageString* text = dynamic_cast<CMessageString*>(m))
            texts.push_back((const char*)*text);
    }
    SetCurrentLanguage(savedLanguage);
    GetLocText().Clear();
    ASSERT_EQ(nullptr, error.get());

    const std::string saving = Cp932(L"\x30EC\x30B8\x30B9\x30C8\x4FDD\x5B58\x4E2D...");
    const std::string regist = Cp932(L"\x30EC\x30B8\x30B9\x30C8\x8ABF\x6574");
    ASSERT_EQ(14u + 3u, saving.size()) << "seven double-byte characters and the dots";
    // The page's threads empty the queue: the text after the scan is left.
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(saving, texts.back());
    const std::string logged = ReadAll(log);
    DeleteFileA(log.c_str());
    EXPECT_NE(std::string::npos, logged.find(regist)) << logged;
    EXPECT_NE(std::string::npos, logged.find(saving)) << logged;
    EXPECT_EQ(std::string::npos, logged.find("Saving Regist Data...")) << logged;
}

// A column position outside the page (a stored "DocRegistSensorXPos" or
// "CardRegistSensorXPos" beyond the sheet's half width): no column can be
// taken, the adjustment fails with "Not enough memory." and the stored
// resist data is written back.
TEST_F(RegistAdjustmentTest, AColumnOutsideThePageIsNotEnoughMemoryAndRestores)
{
    const struct {
        const char* which;
        int doc, card;
    } cases[] = {{"doc", 400000, 53700}, {"card", 7000, 400000}, {"card negative", 7000, -400000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.which);
        EmuSheet chart = {EMU_SHEET_REGIST_CHART, 0};
        ASSERT_TRUE(emu.SetSheets(&chart, 1));
        SetStoredResist(20, -10);
        scanner->m_Settings.m_DocRegistSensorXPos = c.doc;
        scanner->m_Settings.m_CardRegistSensorXPos = c.card;
        emu.ClearLog();
        std::unique_ptr<CCmdError> error = Run();
        ASSERT_NE(nullptr, error.get());
        EXPECT_STREQ("Not enough memory.", (const char*)error->GetErrorMessage());
        const std::vector<std::vector<BYTE>> writes = ResistWrites();
        ASSERT_EQ(2u, writes.size());
        EXPECT_EQ(Pair(kR, -kR), writes[0]);
        EXPECT_EQ(Pair(20, -10), writes[1]) << "the stored pair back";
        EXPECT_EQ(Pair(20, -10), emu.VendorItem("resist"));
    }
    scanner->m_Settings.m_DocRegistSensorXPos = 7000;
    scanner->m_Settings.m_CardRegistSensorXPos = 53700;
}

// The scanner leaves right after it took the temporary values (as when it
// is unplugged there): the old pair cannot go back. The user is told, in
// the interface's language, that the scanner still holds the temporary
// values; the next run gives the old pair back before it reads the stored
// one, and measures as usual.
TEST_F(RegistAdjustmentTest, AScannerGoneAfterTheTemporaryValuesGetsTheOldPairAtTheNextRun)
{
    const wchar_t table[] = L"1033=English\r\n1041=Japanese\r\n\r\n"
                            L"English=The scanner still holds the temporary values of the Regist Adjustment."
                            L"\\nRun the Regist Adjustment again.\r\n"
                            L"Japanese=\x4E00\x6642\x5024\\n\x518D\x5B9F\x884C\r\n\r\n";
    LoadTranslations(table);
    const UINT savedLanguage = GetCurrentLanguage();
    SetCurrentLanguage(1041);
    emu.LeaveAfter(EMU_VENDOR_COMMAND(kSetResist), 1);
    std::unique_ptr<CCmdError> error = Run();
    SetCurrentLanguage(savedLanguage);
    GetLocText().Clear();

    ASSERT_NE(nullptr, error.get());
    // The device's own error first, then what the scanner is left with.
    const std::string expected = Cp932(L"\x4E00\x6642\x5024\n\x518D\x5B9F\x884C");
    const std::string shown = (const char*)error->GetErrorMessage();
    ASSERT_GT(shown.size(), expected.size() + 3);
    EXPECT_EQ(expected, shown.substr(shown.size() - expected.size())) << shown;
    EXPECT_EQ(Pair(kR, -kR), emu.VendorItem("resist")) << "the temporary values stay on the scanner";
    EXPECT_TRUE(scanner->OwesResistData());
    // The temporary values, then the old pair tried in vain.
    EXPECT_EQ((std::vector<std::vector<BYTE>>{Pair(kR, -kR), Pair(20, -10)}), ResistWrites());

    // Plugged back: the next run gives the old pair back first.
    emu.SetPresent(TRUE);
    EmuSheet chart = {EMU_SHEET_REGIST_CHART, 0};
    ASSERT_TRUE(emu.SetSheets(&chart, 1));
    emu.ClearLog();
    ASSERT_EQ(nullptr, Run().get());
    const std::vector<std::vector<BYTE>> writes = ResistWrites();
    ASSERT_EQ(3u, writes.size());
    EXPECT_EQ(Pair(20, -10), writes[0]) << "the owed pair, before the stored one is read";
    EXPECT_EQ(Pair(kR, -kR), writes[1]);
    EXPECT_EQ(Pair(8, 0), writes[2]);
    EXPECT_EQ(Pair(8, 0), emu.VendorItem("resist"));
    EXPECT_FALSE(scanner->OwesResistData());
    // The pair on the scanner was read before the owed one went back over
    // it, and the run read the stored pair only after that.
    std::vector<int> reads;
    int firstWrite = -1;
    const std::vector<ScannerCommand> commands = Commands();
    for (size_t i = 0; i < commands.size(); ++i) {
        const ScannerCommand& c = commands[i];
        if (c.Opcode() == 0xFF && c.entry.cdb[2] == kSetResist && firstWrite < 0)
            firstWrite = (int)i;
        if (c.Opcode() == 0xFF && c.entry.cdb[2] == kGetResist)
            reads.push_back((int)i);
    }
    ASSERT_EQ(2u, reads.size());
    EXPECT_LT(reads[0], firstWrite);
    EXPECT_LT(firstWrite, reads[1]);
}

// The scanner is back after it took the temporary values. The next
// adjustment reads what it holds first and writes the owed pair back only
// over the run's own temporary values on the unit that took them; any
// other pair, a pair written since, or another unit drops the debt with a
// line in the debug log, and nothing is written. Settled once, it is gone.
TEST_F(RegistAdjustmentTest, TheOwedPairGoesBackOnlyOverTheRunsTemporaryValues)
{
    const struct {
        const char* name;
        std::function<void()> meanwhile;  // what happened while the debt was owed
        std::vector<BYTE> held;           // the pair on the scanner afterwards
        bool writesBack;
        const char* logged;
    } cases[] = {
        {"still the temporary values", [] {}, Pair(20, -10), true, "the stored pair 20 -10 is back"},
        {"another pair (set elsewhere, or another unit)", [&] { SetStoredResist(33, -44); }, Pair(33, -44), false,
         "the stored pair 20 -10 is no longer owed: the scanner holds another pair, 33 -44"},
        {"another serial number", [&] { SetSerial("TXK-OTHER"); }, Pair(kR, -kR), false,
         "the stored pair 20 -10 is no longer owed: serial number TXK-OTHER answers, not TXK-0001"},
        {"a pair written since", [&] { scanner->CmdSetResistData(8, 0); }, Pair(8, 0), false,
         "the stored pair 20 -10 is no longer owed: a pair was written since"},
        {"the stored pair again", [&] { SetStoredResist(20, -10); }, Pair(20, -10), false,
         "the stored pair 20 -10 is no longer owed: the scanner holds it again"},
    };
    const std::string log = TempPath(("owed-" + std::to_string(GetCurrentProcessId()) + ".log").c_str());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmuSheet chart = {EMU_SHEET_REGIST_CHART, 0};
        ASSERT_TRUE(emu.SetSheets(&chart, 1));
        SetStoredResist(20, -10);
        SetSerial("TXK-0001");
        LeaveOwingThePair();
        c.meanwhile();
        emu.ClearLog();
        DeleteFileA(log.c_str());
        SetDebugLogFile(log.c_str());
        std::unique_ptr<CCmdError> error = CatchCmdError([&] { scanner->RunAdjustment([] {}); });
        SetDebugLogFile("");
        ASSERT_EQ(nullptr, error.get()) << (const char*)error->GetErrorMessage();
        const std::string logged = ReadAll(log);
        EXPECT_NE(std::string::npos, logged.find(std::string("Regist Adjustment: ") + c.logged)) << logged;
        EXPECT_EQ(c.writesBack ? std::vector<std::vector<BYTE>>{Pair(20, -10)} : std::vector<std::vector<BYTE>>{},
                  ResistWrites());
        EXPECT_EQ(c.held, emu.VendorItem("resist"));
        EXPECT_FALSE(scanner->OwesResistData());

        emu.ClearLog();
        scanner->RunAdjustment([] {});
        EXPECT_TRUE(Commands().empty()) << "settled once: the next adjustment sends nothing for it";
    }
    DeleteFileA(log.c_str());
}

// A restore that fails keeps the device's own error, its sense with it, and
// names the temporary values beside it; so does a failed write of the owed
// pair. A scanner still away keeps the debt.
TEST_F(RegistAdjustmentTest, AFailedRestoreKeepsTheDevicesErrorBesideTheTemporaryValues)
{
    const std::string kept = std::string(" - ") + kTemporaryValuesKept;
    const struct {
        const char* name;
        std::function<void()> fault;
        std::function<std::unique_ptr<CCmdError>()> run;
        int key, asc;
        std::string message;
    } cases[] = {
        {"the temporary values refused, then the restore",
         [&] { emu.InjectSense(EMU_VENDOR_COMMAND(kSetResist), 0x05, 0x26, 0x00, 2); }, [&] { return Run(); }, 0x05,
         0x26, "Invalid field in parameter list." + kept},
        {"the corrections refused, then the restore with another sense",
         [&] {
             emu.InjectSenseAfter(EMU_VENDOR_COMMAND(kSetResist), 1, 0x03, 0x11, 0x00, 1);
             emu.InjectSense(EMU_VENDOR_COMMAND(kSetResist), 0x04, 0x44, 0x00, 1);
         },
         [&] { return Run(); }, 0x03, 0x11, "Unknown error. 3-17-0" + kept},
        {"the owed pair refused by the scanner that is back",
         [&] {
             LeaveOwingThePair();
             emu.InjectSense(EMU_VENDOR_COMMAND(kSetResist), 0x05, 0x24, 0x00, 1);
         },
         [&] { return CatchCmdError([&] { scanner->RunAdjustment([] {}); }); }, 0x05, 0x24, "Invalid cdb" + kept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmuSheet chart = {EMU_SHEET_REGIST_CHART, 0};
        ASSERT_TRUE(emu.SetSheets(&chart, 1));
        SetStoredResist(20, -10);
        emu.ClearLog();
        c.fault();
        std::unique_ptr<CCmdError> error = c.run();
        ASSERT_NE(nullptr, error.get());
        EXPECT_TRUE(error->HasSense());
        EXPECT_EQ(c.key, error->GetSenseKey());
        EXPECT_EQ(c.asc, error->GetASC());
        EXPECT_EQ(c.message, std::string(error->GetErrorMessage()));
        EXPECT_TRUE(scanner->OwesResistData());
        emu.ClearFaults();
        // Whatever the scanner holds now, the next adjustment settles it.
        scanner->RunAdjustment([] {});
        EXPECT_FALSE(scanner->OwesResistData());
        EXPECT_EQ(Pair(20, -10), emu.VendorItem("resist"));
    }

    // Still away: nothing can be read, the debt stays, the user is told.
    LeaveOwingThePair(false);
    std::unique_ptr<CCmdError> error = CatchCmdError([&] { scanner->RunAdjustment([] {}); });
    ASSERT_NE(nullptr, error.get());
    const std::string shown = (const char*)error->GetErrorMessage();
    EXPECT_NE(std::string::npos, shown.find(kept)) << shown;
    EXPECT_TRUE(scanner->OwesResistData());
    emu.SetPresent(TRUE);
    scanner->RunAdjustment([] {});
    EXPECT_FALSE(scanner->OwesResistData());
    EXPECT_EQ(Pair(20, -10), emu.VendorItem("resist"));
}
