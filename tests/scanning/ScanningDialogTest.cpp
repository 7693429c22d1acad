// The scan-progress dialog through its real window on the emulated scanner.
#include "DevicePages.h"
#include "FileHelpers.h"
#include "ScanningDlg.h"
#include "WorkFolderFixture.h"

#include <sstream>

namespace {

const char kCaption[] = "Scanning...";
const int kDpi = 100;
// The emulated unit's window at 100 dpi: 5104 and 8400 at 600 dpi.
const int kPixels = 5104 * kDpi / 600;
const int kLines = 8400 * kDpi / 600;

std::string Trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s;
}

// The system's text of the error that creating the file gives.
std::string SystemTextOfCreating(const std::string& path)
{
    CHandle h(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD error = GetLastError();
    if (h.IsValid())
        return "created";
    char text[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, sizeof text,
                   nullptr);
    return Trimmed(text);
}

// The values of a text dump, one a line.
std::vector<long> TextValues(const std::string& text)
{
    std::vector<long> v;
    std::istringstream in(text);
    long x;
    while (in >> x)
        v.push_back(x);
    return v;
}

class ScanningDialogTest : public WorkFolderTest {
protected:
    ScanningDialogTest() : WorkFolderTest("txscanning") {}

    void SetUp() override
    {
        WorkFolderTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* f : kTextFiles)
            DeleteFileA(f);
        DeleteFileA(Bmp().c_str());
        std::vector<EmuSheet> sheets(5, EmuSheet{EMU_SHEET_CHART, 0});
        ASSERT_TRUE(emu.SetSheets(sheets.data(), (DWORD)sheets.size()));
    }

    std::string Bmp() const { return folder.Win("page.bmp"); }

    void Prepare(CScanningDlg& dlg, BOOL simplex, int gray, int shading)
    {
        dlg.m_nResolution = kDpi;
        dlg.m_bSimplex = simplex;
        dlg.m_nGray = gray;
        dlg.m_nShadingOption = shading;
        dlg.m_strFileName = Bmp().c_str();
    }

    INT_PTR Run(CScanningDlg& dlg, const std::function<void(UiDriver&, HWND)>& script, DWORD timeoutMs = 120000)
    {
        return RunTranslatedDialog(
            dlg, CScanningDlg::IDD,
            [&](UiDriver& ui) {
                HWND h = ui.WaitForDialog(kCaption);
                script(ui, h);
            },
            timeoutMs);
    }

    // The run answering the shading sheet's two prompts; atFirst looks at
    // the dialog while the first one waits.
    INT_PTR RunWithSheetPrompts(CScanningDlg& dlg, const std::function<void(UiDriver&, HWND)>& atFirst = nullptr)
    {
        return Run(dlg, [&](UiDriver& ui, HWND h) {
            ui.WaitForMessageBox();
            if (atFirst)
                atFirst(ui, h);
            Answer(ui, "set front shade sheet", "set front shade sheet");
            Answer(ui, "remove shading Sheet", "remove shading sheet");
            ui.WaitUntilClosed(h);
        });
    }

    // Window bytes of the SCAN blocks sent, in order.
    std::vector<BYTE> ScanWindows() const
    {
        std::vector<BYTE> out;
        for (const ScannerCommand& c : Commands())
            if (c.Opcode() == 0x1B) {
                std::vector<BYTE> d = DataOut(c);
                if (!d.empty())
                    out.push_back(d[0]);
            }
        return out;
    }
    size_t CountWindow(BYTE window) const
    {
        size_t n = 0;
        for (BYTE b : ScanWindows())
            n += b == window;
        return n;
    }

    // Answers the worker's next box after checking its text and caption.
    static void Answer(UiDriver& ui, const char* text, const char* caption)
    {
        HWND box = ui.WaitForMessageBox();
        EXPECT_EQ(text, ui.MessageBoxText(box));
        EXPECT_EQ(caption, ui.Caption(box));
        ui.AnswerMessageBox(box, IDOK);
    }

    // Differing pixels between the BMP and the chart as the mode shows it
    // (each side: thirds red, green, blue; grey: 200, 20, 20).
    std::string CompareWithChart(BOOL simplex, BOOL grey)
    {
        int width[3] = {};
        for (int x = 0; x < kPixels; ++x)
            ++width[x * 3 / kPixels];
        const char* colours[3] = {"rgb(200,20,20)", "rgb(20,200,20)", "rgb(20,20,200)"};
        const char* greys[3] = {"rgb(200,200,200)", "rgb(20,20,20)", "rgb(20,20,20)"};
        std::string parts;
        for (int side = 0; side < (simplex ? 1 : 2); ++side)
            for (int i = 0; i < 3; ++i)
                parts += " -size " + std::to_string(width[i]) + "x" + std::to_string(kLines) + " xc:'" +
                         (grey ? greys[i] : colours[i]) + "'";
        const std::string expected = folder.Unix("expected.png");
        HostToolResult made = RunHostTool("convert" + parts + " +append " + expected);
        if (!made.started || made.exitCode != 0)
            return "convert failed: " + made.output;
        HostToolResult r = RunHostTool("compare -metric AE " + folder.Unix("page.bmp") + " " + expected +
                                       " null:");
        return r.started ? Trimmed(r.output) : "compare did not run";
    }

    static constexpr const char* kTextFiles[] = {"whtie.txt",  "black.txt",   "temaeshiro.txt", "temaekuro.txt",
                                                 "okushiro,txt", "okukuro.txt", "afterokushiro.txt"};
};

} // namespace

TEST_F(ScanningDialogTest, EveryModeSavesTheChartInItsColours)
{
    const struct {
        BOOL simplex;
        int gray;
        const char* side;
        const char* colour;
        int bmpWidth;
        int bitsPerPixel;
    } rows[] = {
        {TRUE, 1, "Simplex", "Gray", kPixels, 8},
        {TRUE, 0, "Simplex", "Color", kPixels, 24},
        {FALSE, 1, "Duplex", "Gray", 2 * kPixels, 8},
        {FALSE, 0, "Duplex", "Color", 2 * kPixels, 24},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.side) + " " + r.colour);
        DeleteFileA(Bmp().c_str());
        emu.ClearLog();
        CScanningDlg dlg;
        Prepare(dlg, r.simplex, r.gray, CScanningDlg::ShadingNone);
        INT_PTR result = Run(dlg, [&](UiDriver& ui, HWND h) { ui.WaitUntilClosed(h); });
        EXPECT_EQ(IDOK, result);
        EXPECT_STREQ(r.side, dlg.m_strSide);
        EXPECT_STREQ(r.colour, dlg.m_strColor);
        EXPECT_EQ(0, dlg.m_ScanData.GetCount());
        // One page scan of the sides asked for, no calibration read.
        EXPECT_EQ(std::vector<BYTE>{0}, ScanWindows());
        EXPECT_EQ(0u, CountWindow(0xFE) + CountWindow(0xFF));
        const tagSETTING& s = scanner->m_Setting;
        EXPECT_EQ(1, s.bCallerStarted);
        EXPECT_EQ(3, s.byFilter);
        EXPECT_EQ(8, s.wBitsPerSample);
        EXPECT_EQ(r.gray ? 1 : 3, s.wImageType);

        HostToolResult id = RunHostTool("identify -format '%w %h %z' " + folder.Unix("page.bmp"));
        ASSERT_TRUE(id.started);
        EXPECT_EQ(std::to_string(r.bmpWidth) + " " + std::to_string(kLines) + " 8", id.output);
        std::string bmp = ReadWholeFile(Bmp());
        ASSERT_GT(bmp.size(), 30u);
        EXPECT_EQ(r.bitsPerPixel, *(const WORD*)(bmp.data() + 28));
        EXPECT_EQ("0", CompareWithChart(r.simplex, r.gray == 1));
    }
}

TEST_F(ScanningDialogTest, ShadingOptionsReadTheirCalibrationLinesAndWriteTheirFiles)
{
    const int calibrationSize = 2 * 3 * kPixels;  // both sides, three planes
    // 11: white and black, then the sheet comes out and the page is scanned.
    {
        CScanningDlg dlg;
        Prepare(dlg, TRUE, 0, CScanningDlg::ShadingScan);
        INT_PTR result = Run(dlg, [&](UiDriver& ui, HWND h) {
            HWND box = ui.WaitForMessageBox();
            EXPECT_FALSE(ui.IsEnabled(ui.Control(h, IDC_SCANNING_CLOSE))) << "closed while the worker runs";
            EXPECT_EQ("Simplex", ui.Text(h, IDC_SCANNING_SIDE));
            EXPECT_EQ("Color", ui.Text(h, IDC_SCANNING_COLOR));
            EXPECT_EQ("100", ui.Text(h, IDC_SCANNING_RESOLUTION));
            // Enter and Escape while the worker runs change nothing.
            SendMessageA(h, WM_COMMAND, IDOK, 0);
            SendMessageA(h, WM_COMMAND, IDCANCEL, 0);
            EXPECT_TRUE(ui.IsVisible(h));
            EXPECT_EQ("remove shading sheet", ui.MessageBoxText(box));
            EXPECT_EQ("remove shading sheet", ui.Caption(box));
            EXPECT_EQ(40u, CountWindow(0xFE));
            EXPECT_EQ(40u, CountWindow(0xFF));
            EXPECT_EQ(0u, CountWindow(0)) << "no page before the sheet is out";
            ui.AnswerMessageBox(box, IDOK);
            ui.WaitUntilClosed(h);
        });
        EXPECT_EQ(IDOK, result);
        EXPECT_EQ(1u, CountWindow(0));
        std::vector<long> white = TextValues(ReadWholeFile(std::string("whtie.txt")));
        std::vector<long> black = TextValues(ReadWholeFile(std::string("black.txt")));
        ASSERT_EQ((size_t)calibrationSize, white.size());
        ASSERT_EQ((size_t)calibrationSize, black.size());
        // The lamps lit give every position more than the dark level, and
        // both lie on the 12-bit scale.
        for (size_t i = 0; i < white.size(); ++i) {
            ASSERT_GT(white[i], black[i] + 100) << i;
            ASSERT_LE(white[i], 4095) << i;
            ASSERT_GE(black[i], 0) << i;
        }
        EXPECT_EQ(dlg.m_White.GetSize(), calibrationSize);
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(Bmp().c_str()));
    }
    // 22: four averages and the corrected far white; no page at all. Without
    // sample noise the near and far reads of the same lamp are equal.
    {
        emu.ClearLog();
        emu.SetImagingNoise(FALSE);
        DeleteFileA(Bmp().c_str());
        CScanningDlg dlg;
        Prepare(dlg, TRUE, 1, CScanningDlg::ShadingDataOnly);
        INT_PTR result = RunWithSheetPrompts(dlg);
        EXPECT_EQ(IDOK, result);
        EXPECT_EQ(80u, CountWindow(0xFE));
        EXPECT_EQ(80u, CountWindow(0xFF));
        EXPECT_EQ(0u, CountWindow(0));
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(Bmp().c_str()));
        // The option leaves the sample count as the colour scan before it set it.
        const int greySize = 2 * 3 * kPixels;
        for (const char* f : {"temaeshiro.txt", "temaekuro.txt", "okushiro,txt", "okukuro.txt", "afterokushiro.txt"})
            EXPECT_EQ((size_t)greySize, TextValues(ReadWholeFile(std::string(f))).size()) << f;
        // Near and far whites read the same lamp here: the correction keeps them.
        EXPECT_EQ(TextValues(ReadWholeFile(std::string("temaeshiro.txt"))),
                  TextValues(ReadWholeFile(std::string("afterokushiro.txt"))));
    }
    // 33: lines with and without the sheet, nothing of them saved.
    {
        emu.ClearLog();
        for (const char* f : kTextFiles)
            DeleteFileA(f);
        CScanningDlg dlg;
        Prepare(dlg, FALSE, 1, CScanningDlg::ShadingSheetLines);
        INT_PTR result = RunWithSheetPrompts(dlg, [&](UiDriver& ui, HWND h) {
            EXPECT_EQ("Duplex", ui.Text(h, IDC_SCANNING_SIDE));
            EXPECT_EQ("Gray", ui.Text(h, IDC_SCANNING_COLOR));
        });
        EXPECT_EQ(IDOK, result);
        EXPECT_EQ(80u, CountWindow(0xFE));
        EXPECT_EQ(80u, CountWindow(0xFF));
        for (const char* f : kTextFiles)
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(f)) << f;
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(Bmp().c_str()));
    }
    // 44: the fixed analog values reach the device, then white and black.
    {
        emu.ClearLog();
        CScanningDlg dlg;
        Prepare(dlg, TRUE, 1, CScanningDlg::ShadingFixedAnalog);
        INT_PTR result = Run(dlg, [&](UiDriver& ui, HWND h) { ui.WaitUntilClosed(h); });
        EXPECT_EQ(IDOK, result);
        EXPECT_EQ(40u, CountWindow(0xFE));
        EXPECT_EQ(40u, CountWindow(0xFF));
        std::vector<BYTE> page = emu.VendorItem("adjustData");
        ASSERT_GE(page.size(), AnalogPage::Size);
        for (size_t side : {AnalogPage::FrontGain, AnalogPage::BackGain}) {
            EXPECT_EQ(Bytes({0, 0, 0}), std::vector<BYTE>(page.begin() + side, page.begin() + side + 3));
            EXPECT_EQ(Bytes({157, 132, 85}), std::vector<BYTE>(page.begin() + side + 4, page.begin() + side + 7));
            EXPECT_EQ(Bytes({0x01, 0x22, 0x01, 0x97, 0x00, 0xE8}),
                      std::vector<BYTE>(page.begin() + side + 8, page.begin() + side + 14));
        }
        EXPECT_EQ(dlg.m_Black.GetSize(), 2 * kPixels);
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("black.txt"));
    }
}

TEST_F(ScanningDialogTest, AFailureLeavesTheBoxOpenWithItsTextAndOnlyCloseEndsIt)
{
    // A folder where the file should be: it cannot be created.
    const std::string occupied = folder.Win("occupied");
    CreateDirectoryA(occupied.c_str(), nullptr);
    const struct {
        const char* what;
        int gray;
        DWORD cutBytes;
        std::string fileName;
        std::string status;
        size_t pageScans;
    } rows[] = {
        {"page not whole lines", 1, 5, Bmp(), "image buffer length from scanner is invalid", 1},
        {"file error", 1, 0, occupied, SystemTextOfCreating(occupied), 1},
        // The scan goes on after the bad mode; the colour routine refuses
        // the grey setting left from before.
        {"bad colour mode", 2, 0, Bmp(), "invalid", 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        emu.ClearLog();
        if (r.cutBytes)
            emu.CutPage(r.cutBytes);
        CScanningDlg dlg;
        Prepare(dlg, TRUE, r.gray, CScanningDlg::ShadingNone);
        dlg.m_strFileName = r.fileName.c_str();
        INT_PTR result = Run(dlg, [&](UiDriver& ui, HWND h) {
            HWND close = ui.Control(h, IDC_SCANNING_CLOSE);
            ASSERT_TRUE(ui.WaitFor([&] { return ui.IsEnabled(close); }, 60000));
            EXPECT_EQ(r.status, ui.Text(h, IDC_SCANNING_STATUS));
            // Enter and Escape do nothing.
            ui.PressKey(h, VK_RETURN);
            ui.PressKey(h, VK_ESCAPE);
            SendMessageA(h, WM_COMMAND, IDOK, 0);
            SendMessageA(h, WM_COMMAND, IDCANCEL, 0);
            ui.Sync();
            EXPECT_TRUE(IsWindow(h) && ui.IsVisible(h));
            ui.Click(h, IDC_SCANNING_CLOSE);
        });
        EXPECT_EQ(IDOK, result);
        EXPECT_EQ(r.pageScans, CountWindow(0));
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(Bmp().c_str()));
    }
}
