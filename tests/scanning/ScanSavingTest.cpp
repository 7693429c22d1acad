// The test scan's page conversions, checks and averages, without a device.
#include "CmdError.h"
#include "FileHelpers.h"
#include "HostTool.h"
#include "PageSetting.h"
#include "ScanSaving.h"
#include "TestScan.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs call and takes ownership of a CCmdError thrown by pointer, so the unique_ptr deletes it;
// returns null when call returns normally, and any other exception type passes through to the
// test.
std::unique_ptr<CCmdError> Thrown(const std::function<void()>& call)
{
    try {
        call();
    } catch (CCmdError* e) {
        return std::unique_ptr<CCmdError>(e);
    }
    return nullptr;
}

// Builds an 8-bit page setting through EightBitPageSetting and then overrides only bShortPage,
// which defaults to FALSE, so tests can flip the short-page rule without repeating the other
// arguments.
tagSETTING Setting(int pixels, int samples, BOOL duplex, int lines, BOOL shortPage = FALSE)
{
    tagSETTING s = EightBitPageSetting(pixels, samples, duplex, lines, 100);
    s.bShortPage = shortPage;
    return s;
}

using SaveFn = void (*)(const char*, const BYTE*, INT_PTR, const tagSETTING&);

// Each test gets the SharedFolder "txscansave"; Path gives the Windows form of a file name inside
// it, which is what the save routines are handed.
class ScanSavingTest : public testing::Test {
protected:
    SharedFolder folder{"txscansave"};
    std::string Path(const char* name) { return folder.Win(name); }
};

} // namespace

TEST(ScanLines, DuplexGreyBytesSplitIntoTheTwoSides)
{
    const BYTE line[] = {10, 20, 11, 21, 12, 22};
    BYTE out[6] = {};
    // The duplex grey line alternates front and back bytes (10 front, 20 back, 11 front…), and
    // SplitSides puts the three fronts first, then the three backs.
    SplitSides(out, line, 3);
    EXPECT_EQ(std::vector<BYTE>({10, 11, 12, 20, 21, 22}), std::vector<BYTE>(out, out + 6));
}

TEST(ScanLines, PlanesBecomeBmpPixelsBlueGreenRed)
{
    // Planes of 3 bytes for 2 pixels (one byte of padding each).
    const BYTE line[] = {1, 2, 0xEE, 11, 12, 0xEE, 21, 22, 0xEE};
    BYTE out[6] = {};
    // With 2 pixels and a plane stride of 3, the padding byte 0xEE is skipped; pixel 0 takes byte
    // 0 of each plane in reverse plane order (21, 11, 1), which gives BMP's blue-green-red order.
    InterleavePlanes(out, line, 2, 3);
    EXPECT_EQ(std::vector<BYTE>({21, 11, 1, 22, 12, 2}), std::vector<BYTE>(out, out + 6));

    // Duplex colour: each plane line alternates front and back.
    const BYTE duplex[] = {1, 101, 2, 102, 11, 111, 12, 112, 21, 121, 22, 122};
    BYTE both[12] = {};
    // Front plane bytes are 1,2 / 11,12 / 21,22 and back are 101,102 / 111,112 / 121,122; all
    // front pixels come out first as reversed triples, then all back pixels.
    SplitSidesColor(both, duplex, 2);
    EXPECT_EQ(std::vector<BYTE>({21, 11, 1, 22, 12, 2, 121, 111, 101, 122, 112, 102}),
              std::vector<BYTE>(both, both + 12));
}

TEST_F(ScanSavingTest, EachRoutineRefusesTheOtherModesSetting)
{
    const struct {
        SaveFn fn;
        int samples;
        BOOL duplex;
    } rows[] = {{SaveSimplexGray, 1, FALSE}, {SaveSimplexColor, 3, FALSE}, {SaveDuplexGray, 1, TRUE},
                {SaveDuplexColor, 3, TRUE}};
    // Crosses all four routines with all four mode settings; only the 4 matching pairs may save,
    // and the other 12 must throw "invalid".
    for (const auto& r : rows) {
        for (const auto& other : rows) {
            tagSETTING s = Setting(4, other.samples, other.duplex, 2);
            // Two whole lines of bytes at the setting's own line length keep the buffer length
            // valid, so only the mode decides the outcome.
            std::vector<BYTE> page((size_t)s.nBytesPerLine * 2, 50);
            const std::string path = Path("mode.bmp");
            // The earlier pass's file is removed so the attribute check shows what this call alone
            // wrote.
            DeleteFileA(path.c_str());
            auto e = Thrown([&] { r.fn(path.c_str(), page.data(), (INT_PTR)page.size(), s); });
            // Compares row addresses, so only the same row counts as a match.
            if (&r == &other) {
                EXPECT_EQ(nullptr, e.get()) << r.samples << r.duplex;
                EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));
            } else {
                ASSERT_NE(nullptr, e.get());
                EXPECT_STREQ("invalid", e->GetText());
                EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str())) << "nothing saved";
            }
        }
    }
}

TEST_F(ScanSavingTest, LengthChecks)
{
    const struct {
        INT_PTR bytes;    // in lines of 10 bytes, plus extra
        BOOL shortPage;
        const char* error;  // null: saved
        int height;
    } rows[] = {
        {35, FALSE, "image buffer length from scanner is invalid", 0},
        {35, TRUE, "image buffer length from scanner is invalid", 0},
        {30, FALSE, "image buffer length from scanner is invalid", 0},  // 3 of 4 lines
        {30, TRUE, nullptr, 3},                                           // a short page
        {40, FALSE, nullptr, 4},
        {0, TRUE, "no memory", 0},                                        // nothing arrived
        {0, FALSE, "image buffer length from scanner is invalid", 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.bytes << " " << r.shortPage);
        // Ten grey pixels give 10-byte lines and a four-line page of 40 bytes: 35 is a partial
        // line, and 30 is three whole lines, accepted only when a short page is allowed.
        tagSETTING s = Setting(10, 1, FALSE, 4, r.shortPage);
        // One byte beyond r.bytes so page.data() points at a real buffer even when the stated
        // length is 0.
        std::vector<BYTE> page((size_t)r.bytes + 1, 7);
        const std::string path = Path("len.bmp");
        DeleteFileA(path.c_str());
        auto e = Thrown([&] { SaveSimplexGray(path.c_str(), page.data(), r.bytes, s); });
        if (r.error) {
            ASSERT_NE(nullptr, e.get());
            EXPECT_STREQ(r.error, e->GetText());
            continue;
        }
        ASSERT_EQ(nullptr, e.get());
        std::string bmp = ReadWholeFile(path);
        ASSERT_GE(bmp.size(), 26u);
        // In a BMP file the width sits at byte 18 and the height at byte 22, so the saved height
        // must equal the whole lines received.
        EXPECT_EQ(r.height, *(const LONG*)(bmp.data() + 22));
        EXPECT_EQ(10, *(const LONG*)(bmp.data() + 18));
    }
}

TEST_F(ScanSavingTest, AFileThatCannotBeWrittenGivesTheSystemsText)
{
    tagSETTING s = Setting(4, 1, FALSE, 1);
    std::vector<BYTE> page((size_t)s.nBytesPerLine, 1);
    // A folder where the file should be.
    const std::string path = Path("occupied");
    // A directory at the path makes file creation fail, and the same CreateFileA call below
    // reproduces the system error to compare with.
    CreateDirectoryA(path.c_str(), nullptr);
    auto e = Thrown([&] { SaveSimplexGray(path.c_str(), page.data(), (INT_PTR)page.size(), s); });
    ASSERT_NE(nullptr, e.get());
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const DWORD error = GetLastError();
    ASSERT_EQ(INVALID_HANDLE_VALUE, h);
    char expected[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, expected,
                   sizeof expected, nullptr);
    std::string text = expected;
    // System message text ends with a line break, which the thrown text does not have, so trailing
    // CR, LF and spaces are cut before comparing.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    EXPECT_EQ(text, std::string(e->GetText()));
}

TEST_F(ScanSavingTest, DuplexColourBmpShowsBothSidesInTheirColours)
{
    // Two pixels per side, one line: front red then green, back blue then
    // white; every plane line alternates front and back.
    tagSETTING s = Setting(2, 3, TRUE, 1);
    // 2 pixels × 2 sides × 3 planes = 12 bytes per line.
    ASSERT_EQ(12, s.nBytesPerLine);
    // Plane lines of 4 bytes, front/back alternating: front pixel 0 takes 200,0,0 and pixel 1
    // takes 0,200,0; back pixel 0 takes 0,0,200 and pixel 1 takes 255,255,255.
    const BYTE page[] = {200, 0, 0, 255,  0, 0, 200, 255,  0, 200, 0, 255};
    const std::string path = Path("duplex.bmp");
    ASSERT_EQ(nullptr, Thrown([&] { SaveDuplexColor(path.c_str(), page, sizeof page, s); }).get());
    // The host's identify reads the saved file; duplex doubles the width to 4, front pixels at x
    // 0–1 and back at x 2–3.
    HostToolResult r = RunHostTool("identify -format '%w %h %[pixel:p{0,0}] %[pixel:p{1,0}] "
                                   "%[pixel:p{2,0}] %[pixel:p{3,0}]' " + folder.Unix("duplex.bmp"));
    ASSERT_TRUE(r.started);
    EXPECT_EQ("4 1 srgb(200,0,0) srgb(0,200,0) srgb(0,0,200) srgb(255,255,255)", r.output);
}

TEST(CalibrationAverages, FortyLinesAddedAndDividedTruncating)
{
    CSumBuf average;
    int call = 0;
    // Position 0 sums to 79 (39 ones and a 40), position 1 to 80.
    AverageLines(average, 40, [&](CSumBuf& line) {
        line.SetSize(2);
        line[0] = call == 0 ? 40 : 1;
        line[1] = 2;
        // Each supplied line counts as one line of the sum.
        line.m_nLines = 1;
        ++call;
    });
    EXPECT_EQ(40, call);
    ASSERT_EQ(2, average.GetSize());
    EXPECT_EQ(1u, average[0]);
    EXPECT_EQ(2u, average[1]);
}

TEST(CalibrationAverages, FarWhiteTakesTheNearWhitesLevel)
{
    // The limit holds only 3 entries, so position 3 lies outside what is corrected.
    CSumBuf farWhite(4), nearWhite(4), limit(3);
    const UINT f[] = {1000, 0, 3000, 77}, n[] = {1200, 500, 2999, 5};
    for (int i = 0; i < 4; ++i) {
        farWhite[i] = f[i];
        nearWhite[i] = n[i];
    }
    // Non-zero far values within the limit's size take the near value (1000→1200, 3000→2999),
    // whether that is higher or lower.
    CorrectFarWhite(farWhite, nearWhite, limit);
    EXPECT_EQ(1200u, farWhite[0]);
    EXPECT_EQ(0u, farWhite[1]) << "a zero far value stays 0";
    EXPECT_EQ(2999u, farWhite[2]);
    EXPECT_EQ(77u, farWhite[3]) << "beyond the limit's size nothing changes";
}

TEST(FixedAnalogValues, BothSidesRedGreenBlue)
{
    tagSETTING s = {};
    // Gains are filled with 9 first, so a 0 afterwards proves the routine wrote each one.
    memset(&s.setGain, 9, sizeof s.setGain);
    SetFixedAnalogValues(s);
    const BYTE gains[] = {s.setGain.FrontPara1, s.setGain.FrontPara2, s.setGain.FrontPara3,
                          s.setGain.BackPara1, s.setGain.BackPara2, s.setGain.BackPara3};
    for (BYTE g : gains)
        EXPECT_EQ(0, g);
    EXPECT_EQ(157, s.setOffset.FrontPara1);
    EXPECT_EQ(132, s.setOffset.FrontPara2);
    EXPECT_EQ(85, s.setOffset.FrontPara3);
    EXPECT_EQ(157, s.setOffset.BackPara1);
    EXPECT_EQ(132, s.setOffset.BackPara2);
    EXPECT_EQ(85, s.setOffset.BackPara3);
    // Front and back LED settings must both carry the same three levels.
    for (const tagLEDSET& led : {s.setLEDFront, s.setLEDBack}) {
        EXPECT_EQ(290, led.Red);
        EXPECT_EQ(407, led.Green);
        EXPECT_EQ(232, led.Blue);
    }
}
