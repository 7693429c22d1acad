// The raw capture on the emulated scanner's readout pattern: its files read
// back with tiffinfo and ImageMagick, its 16-bit samples from the TIFF.
#include "FileHelpers.h"
#include "WorkFolderFixture.h"
#include "RawScanImages.h"

#include <psapi.h>

namespace {

const int kDpi = 100;
// 5104 readout pixels at 600 dpi scale to 850 at 100 dpi (510400 / 600, rounded down). kMaxLines
// is 8400 lines scaled the same way: 1400.
const int kPixels = 5104 * kDpi / 600;
const int kMaxLines = 8400 * kDpi / 600;

// The pattern at readout pixel k: (7k + 1000 plane + 2000 side + line) mod 4096.
WORD Pattern(int side, int plane, int column, int line)
{
    const int k = side == 0 ? kPixels - 1 - column : column;  // the front is read mirrored
    return (WORD)((7 * k + 1000 * plane + 2000 * side + line) % 4096);
}

// Runs each test in its own folder with eight pattern sheets and the readout pattern on, at 100
// dpi in sensor mode 16. Each test sets the image type, duplex and the profile switches.
class RawScanImagesTest : public WorkFolderTest {
protected:
    RawScanImagesTest() : WorkFolderTest("txrawscan") {}

    void SetUp() override
    {
        WorkFolderTest::SetUp();
        if (HasFatalFailure())
            return;
        // Removes files that an earlier run left in the working and temp folders, so the existence
        // checks see only this run's output.
        for (const char* f : {"nama.bmp", "shading.bmp", "shading.tif"})
            DeleteFileA(f);
        DeleteFileA(TempNama().c_str());
        emu.SetReadoutPattern(TRUE);
        std::vector<EmuSheet> sheets(8, EmuSheet{EMU_SHEET_PATTERN, 0});
        ASSERT_TRUE(emu.SetSheets(sheets.data(), (DWORD)sheets.size()));
        tagSETTING& s = scanner->m_Setting;
        s.wXResolution = s.wYResolution = kDpi;
        s.bySensorMode = 16;
    }
    static std::string TempNama()
    {
        char dir[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, dir);
        return std::string(dir) + "nama.tif";
    }
    // Writes an integer into the application's Scanner profile section, from which the capture
    // takes its length and switches.
    void Profile(const char* entry, int value) { ASSERT_TRUE(m_app->WriteProfileInt("Scanner", entry, value)); }

    std::unique_ptr<CCmdError> Capture()
    {
        return CatchCmdError([&] { scanner->SaveRawScanImages(folder.Win("shading.tif").c_str()); });
    }

    std::string Tool(const std::string& command)
    {
        HostToolResult r = RunHostTool(command);
        // A tool that cannot start yields "not run", which no expected value matches.
        return r.started ? r.output : "not run";
    }

};

} // namespace

TEST(RawLines, UnpackedPlanesInPageOrderSideBySide)
{
    // One plane line of two sides, two pixels each: readout samples front
    // f0 f1, back b0 b1 alternating f0 b0 f1 b1.
    const WORD f0 = 0x111, b0 = 0x222, f1 = 0x333, b1 = 0x444;
    // Two 12-bit samples take three bytes: the first uses byte 0 and the low nibble of byte 1, the
    // second the high nibble of byte 1 and all of byte 2. Samples alternate front and back.
    const BYTE packed[] = {(BYTE)f0, (BYTE)((f0 >> 8) | ((b0 & 0xF) << 4)), (BYTE)(b0 >> 4),
                           (BYTE)f1, (BYTE)((f1 >> 8) | ((b1 & 0xF) << 4)), (BYTE)(b1 >> 4)};
    std::vector<WORD> out;
    ASSERT_TRUE(UnpackRawLines(packed, sizeof packed, 1, 6, 1, 2, 2, out));
    // Split as two sides of two pixels, the front comes out reversed (f1 before f0) and the back
    // comes out in order.
    EXPECT_EQ(std::vector<WORD>({f1, f0, b0, b1}), out);
    ASSERT_TRUE(UnpackRawLines(packed, sizeof packed, 1, 6, 1, 1, 4, out));
    // Read as one side of four pixels, all four samples come out reversed.
    EXPECT_EQ(std::vector<WORD>({b1, f1, b0, f0}), out);
    // Two sides of three pixels need nine bytes, more than the six per line given.
    EXPECT_FALSE(UnpackRawLines(packed, sizeof packed, 1, 6, 1, 2, 3, out)) << "a line too short for its pixels";
    EXPECT_FALSE(UnpackRawLines(packed, 5, 1, 6, 1, 2, 2, out)) << "a page shorter than its lines";

    const WORD planes[] = {1, 2, 11, 12, 21, 22};
    std::vector<WORD> pixels;
    PlanesToPixels(planes, 1, 2, pixels);
    // Three planes of two pixels become per-pixel triples.
    EXPECT_EQ(std::vector<WORD>({1, 11, 21, 2, 12, 22}), pixels);
    std::vector<BYTE> bytes;
    SamplesTo8Bit({0x120, 0x340, 0xFFF}, TRUE, bytes);
    // Each sample keeps its top 8 of 12 bits (0x340 becomes 0x34), and with TRUE the order is also
    // reversed.
    EXPECT_EQ(std::vector<BYTE>({0xFF, 0x34, 0x12}), bytes);
    SamplesTo8Bit({0x120, 0x340, 0xFFF}, FALSE, bytes);
    EXPECT_EQ(std::vector<BYTE>({0x12, 0x34, 0xFF}), bytes);
}

TEST_F(RawScanImagesTest, GreyAndColourSimplexAndDuplexLayouts)
{
    const struct {
        WORD imageType;
        BOOL duplex;
    } rows[] = {{1, FALSE}, {1, TRUE}, {3, FALSE}, {3, TRUE}};
    Profile("Scan Length", 4);
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "samples " << r.imageType << " duplex " << r.duplex);
        scanner->m_Setting.wImageType = r.imageType;
        scanner->m_Setting.bDuplex = r.duplex;
        std::unique_ptr<CCmdError> e = Capture();
        ASSERT_EQ(nullptr, e.get()) << e->GetErrorMessage();
        // The sides sit next to each other: 850 pixels wide in simplex, 1700 in duplex.
        const int sides = r.duplex ? 2 : 1, samples = r.imageType, width = sides * kPixels;
        EXPECT_EQ(0, scanner->m_Setting.bShortPage) << "4 lines are not the whole length";

        const std::string info = Tool("tiffinfo " + folder.Unix("shading.tif"));
        EXPECT_NE(std::string::npos, info.find("Image Width: " + std::to_string(width) + " Image Length: 4"))
            << info;
        EXPECT_NE(std::string::npos, info.find("Bits/Sample: 16")) << info;
        EXPECT_NE(std::string::npos, info.find("Samples/Pixel: " + std::to_string(samples))) << info;
        EXPECT_NE(std::string::npos, info.find(samples == 3 ? "RGB color" : "min-is-black")) << info;

        std::string tiff = ReadWholeFile(folder.Win("shading.tif"));
        // A 256-byte header, then 16-bit samples. Colour duplex comes to 256 + 4 × 1700 × 3 × 2 =
        // 41056 bytes.
        ASSERT_EQ(256u + 4u * width * samples * 2, tiff.size());
        // Samples are stored pixel by pixel with their planes together. x / kPixels picks the
        // side, so the front fills the left half.
        const WORD* px = (const WORD*)(tiff.data() + 256);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < width; x += 7)
                for (int p = 0; p < samples; ++p)
                    ASSERT_EQ(Pattern(x / kPixels, p, x % kPixels, y), px[(y * width + x) * samples + p])
                        << "line " << y << " column " << x << " plane " << p;

        EXPECT_EQ(std::to_string(width) + " 4 8",
                  Tool("identify -format '%w %h %z' " + folder.Unix("shading.bmp")));
        // The BMP's pixel 5 of line 1 in red, green, blue.
        std::string expected;
        if (samples == 1) {
            // The BMP keeps the top 8 bits: for the example above, 1813 >> 4 = 113, so grey shows
            // as srgb(113,113,113).
            const int g = Pattern(0, 0, 5, 1) >> 4;
            expected = "srgb(" + std::to_string(g) + "," + std::to_string(g) + "," + std::to_string(g) + ")";
        } else {
            expected = "srgb(" + std::to_string(Pattern(0, 0, 5, 1) >> 4) + "," +
                       std::to_string(Pattern(0, 1, 5, 1) >> 4) + "," + std::to_string(Pattern(0, 2, 5, 1) >> 4) +
                       ")";
        }
        std::string shown = Tool("identify -format '%[pixel:p{5,1}]' " + folder.Unix("shading.bmp"));
        // ImageMagick may report a grey BMP as gray(...), and that form is accepted too.
        if (samples == 1 && shown.rfind("gray(", 0) == 0)
            expected = "gray(" + std::to_string(Pattern(0, 0, 5, 1) >> 4) + ")";
        EXPECT_EQ(expected, shown);
    }
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("nama.bmp")) << "GetRawImage is 0 by default";
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(TempNama().c_str()));
}

TEST_F(RawScanImagesTest, RawAndShadingImagesByTheirSwitches)
{
    // Two lines of grey duplex keep each capture small.
    Profile("Scan Length", 2);
    scanner->m_Setting.wImageType = 1;
    scanner->m_Setting.bDuplex = TRUE;
    const struct {
        int raw, shading;
    } rows[] = {{1, 1}, {1, 0}, {0, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.raw << r.shading);
        // Each row starts with none of the four files present.
        for (const char* f : {"nama.bmp", "shading.bmp", "shading.tif"})
            DeleteFileA(f);
        DeleteFileA(TempNama().c_str());
        Profile("GetRawImage", r.raw);
        Profile("GetShadingImage", r.shading);
        ASSERT_EQ(nullptr, Capture().get());
        EXPECT_EQ(r.raw != 0, GetFileAttributesA("nama.bmp") != INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(r.raw != 0, GetFileAttributesA(TempNama().c_str()) != INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(r.shading != 0, GetFileAttributesA("shading.bmp") != INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(r.shading != 0, GetFileAttributesA("shading.tif") != INVALID_FILE_ATTRIBUTES);
        if (r.raw) {
            // 256 + 2 lines × 2 sides × 850 pixels × 2 bytes = 7056.
            EXPECT_EQ(ReadWholeFile(TempNama()).size(), 256u + 2u * 2 * kPixels * 2) << "two lines of both sides";
        }
    }
    // Leaves the switches as the other tests expect them: no raw image, shading image on.
    Profile("GetRawImage", 0);
    Profile("GetShadingImage", 1);
}

TEST_F(RawScanImagesTest, AWholeLengthScanLetsThePageEndWithTheSheet)
{
    scanner->m_Setting.wImageType = 1;
    scanner->m_Setting.bDuplex = FALSE;
    // A length of 0 and a length past kMaxLines both scan the whole 1400 lines and mark the page
    // short.
    for (int length : {0, kMaxLines + 1}) {
        SCOPED_TRACE(length);
        Profile("Scan Length", length);
        ASSERT_EQ(nullptr, Capture().get());
        EXPECT_EQ(kMaxLines, scanner->m_Setting.nLines);
        // The page ends with the sheet, so the BMP is 1169 lines tall (14031 × 100 / 1200, rounded
        // down), not 1400.
        EXPECT_EQ(1, scanner->m_Setting.bShortPage);
        // An A4 sheet: 14031 / 1200 inch.
        EXPECT_EQ(std::to_string(kPixels) + " " + std::to_string(14031 * kDpi / 1200),
                  Tool("identify -format '%w %h' " + folder.Unix("shading.bmp")));
    }
}

TEST_F(RawScanImagesTest, SensorModeThirtyTwoIsNotLineOrder)
{
    // Mode 32 is refused before anything is sent: a message box with the text "not line order" and
    // no caption appears, and the capture returns without error.
    scanner->m_Setting.bySensorMode = 32;
    emu.ClearLog();
    std::string text, caption;
    // RunModalScript runs the capture while the script waits for the box and answers it with OK,
    // all within 20 seconds.
    RunModalScript(
        [&] {
            EXPECT_EQ(nullptr, Capture().get());
            return (INT_PTR)0;
        },
        [&](UiDriver& ui) {
            HWND box = ui.WaitForMessageBox();
            text = ui.MessageBoxText(box);
            caption = ui.Caption(box);
            ui.AnswerMessageBox(box, IDOK);
        },
        20000);
    EXPECT_EQ("not line order", text);
    EXPECT_EQ("", caption);
    EXPECT_EQ(0u, CountOpcode(0x1B)) << "nothing scanned";
    // bDuplex reads 0 afterwards, and no shading BMP is written.
    EXPECT_EQ(0, scanner->m_Setting.bDuplex);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("shading.bmp"));
}

TEST_F(RawScanImagesTest, AFullLengthColourDuplexPageAt600DpiStaysUnderItsMemoryBound)
{
    // A sheet as long as the path: 8400 lines at 600 dpi.
    std::vector<EmuSheet> sheets(1, EmuSheet{EMU_SHEET_PATTERN, 16800});
    ASSERT_TRUE(emu.SetSheets(sheets.data(), 1));
    tagSETTING& s = scanner->m_Setting;
    // 600 dpi colour duplex is the largest layout: 2 × 5104 pixels of three 16-bit samples each.
    s.wXResolution = s.wYResolution = 600;
    s.wImageType = 3;
    s.bDuplex = TRUE;
    // Scan length 0 captures the whole sheet.
    Profile("Scan Length", 0);
    ASSERT_EQ(nullptr, Capture().get());

    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters));
    // The largest committed and resident amounts the process reached.
    const SIZE_T peak = counters.PeakPagefileUsage > counters.PeakWorkingSetSize ? counters.PeakPagefileUsage
                                                                                 : counters.PeakWorkingSetSize;
    ASSERT_GT(peak, (SIZE_T)0) << "no memory figures";
    // Records the peak in MiB, then holds it under 1280 MiB.
    RecordProperty("PeakMiB", (int)(peak >> 20));
    EXPECT_LT(peak, (SIZE_T)1280 << 20) << "peak " << (peak >> 20) << " MiB";
    const int width = 2 * 5104;
    EXPECT_EQ(std::to_string(width) + " 8400 8",
              Tool("identify -format '%w %h %z' " + folder.Unix("shading.bmp")));
    WIN32_FILE_ATTRIBUTE_DATA tif = {};
    ASSERT_TRUE(GetFileAttributesExA(folder.Win("shading.tif").c_str(), GetFileExInfoStandard, &tif));
    // Six bytes per pixel (three 16-bit samples): 256 + 8400 × 10208 × 6 = 514483456 bytes.
    EXPECT_EQ(256ull + 8400ull * width * 6, ((ULONGLONG)tif.nFileSizeHigh << 32) | tif.nFileSizeLow);
    // Removes the two large files so they do not stay in the work folder.
    DeleteFileA(folder.Win("shading.tif").c_str());
    DeleteFileA(folder.Win("shading.bmp").c_str());
}
