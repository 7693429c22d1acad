// Direct reads: the per-position means of the emulated readout pattern, in
// the order the unpacking leaves them.
#include "ScanFixture.h"
#include "SenseCodes.h"

#include "WinApp.h"

#include <string>

namespace {

// One source sample of the readout pattern: side 0 front or 1 back, plane index, and readout index
// as passed to ReadoutPatternSample.
struct Position {
    int side, plane, readout;
};

// Where each value of the averaged line comes from.
std::vector<Position> PositionOrder(int pixels, int samples, bool duplex, int sensorMode)
{
    std::vector<Position> order;
    const int W = pixels;
    // Sensor mode 32 ignores duplex and yields one side with pixels interleaved and reversed; with
    // W = 3, j = 0 reads readout 2.
    if (sensorMode == 32) {
        for (int j = 0; j < W; ++j) {
            if (samples == 1) {
                order.push_back({0, 0, W - 1 - j});
            } else {
                // Triples read as red, blue, green.
                order.push_back({0, 0, W - 1 - j});
                order.push_back({0, 2, W - 1 - j});
                order.push_back({0, 1, W - 1 - j});
            }
        }
    } else if (duplex) {
        // Each plane: the front in page order, then the back.
        for (int p = 0; p < samples; ++p) {
            for (int j = 0; j < W; ++j)
                order.push_back({0, p, W - 1 - j});
            // Only the front is reversed; the back keeps readout order j.
            for (int j = 0; j < W; ++j)
                order.push_back({1, p, j});
        }
    } else {
        // The whole line reversed: the last plane first, each in page order.
        for (int p = samples - 1; p >= 0; --p)
            for (int j = 0; j < W; ++j)
                order.push_back({0, p, W - 1 - j});
    }
    return order;
}

// Sums in 64 bits, then rounds half up: sum 17 over 5 lines gives (17 + 2) / 5 = 3, and sum 18
// gives 20 / 5 = 4.
UINT MeanOverLines(const Position& at, int lines)
{
    unsigned long long sum = 0;
    for (int y = 0; y < lines; ++y)
        sum += txemu::ReadoutPatternSample(at.side, at.plane, at.readout, y);
    return (UINT)((sum + lines / 2) / lines);
}

void ExpectMeans(const CSumBuf& sum, const std::vector<Position>& order, int lines, const std::string& what)
{
    // The length must match before indexing; each position then uses ASSERT, so the first wrong
    // mean stops the check with its index.
    ASSERT_EQ((int)order.size(), sum.GetSize()) << what;
    // An averaged result reports a single line however many were read.
    EXPECT_EQ(1, sum.m_nLines) << what;
    for (size_t i = 0; i < order.size(); ++i)
        ASSERT_EQ(MeanOverLines(order[i], lines), sum[(int)i]) << what << " position " << i;
}

TEST_F(ScanReadingTest, DirectReadsGiveTheMeansOfTheReadoutPattern)
{
    emu.SetReadoutPattern(TRUE);
    struct Case {
        WORD dpi;
        int pixels, lines;
        WORD samples;
        BOOL duplex;
        BYTE mode;
        int flags;
    } cases[] = {
        {300, 40, 10, 1, FALSE, 16, 4}, {300, 40, 10, 1, TRUE, 16, 4}, {600, 40, 7, 3, FALSE, 16, 4},
        {600, 40, 7, 3, TRUE, 16, 0},   {300, 10, 5, 3, FALSE, 16, 0},  // plane lines padded
        {300, 10, 6, 1, TRUE, 16, 4},   {600, 20, 9, 1, FALSE, 32, 4}, {300, 10, 9, 3, FALSE, 32, 0},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.dpi) + " dpi, " + std::to_string(c.pixels) + " px, " +
                                 (c.samples == 3 ? "colour" : "grey") + (c.duplex ? " duplex" : " simplex") +
                                 " mode " + std::to_string(c.mode) + " flags " + std::to_string(c.flags);
        // Each case starts again from one pattern sheet, so every case reads a fresh page.
        LoadSheets(EMU_SHEET_PATTERN, 1);
        SetGeometry(c.dpi, c.pixels, c.lines, 12, c.samples, c.duplex, c.mode);
        emu.ClearLog();
        CSumBuf sum;
        std::unique_ptr<CCmdError> e =
            CatchCmdError([&] { EXPECT_EQ(0, scanner->ReadAveragedImage(sum, TRUE, c.flags)); });
        // gtest streams the message only when the assertion fails, so e->GetErrorMessage() runs
        // only when e is non-null.
        ASSERT_FALSE(e) << what << ": " << (const char*)e->GetErrorMessage();
        ExpectMeans(sum, PositionOrder(c.pixels, c.samples, c.duplex != FALSE, c.mode), c.lines, what);
        std::vector<ScannerCommand> scans = WithOpcode(0x1B);
        ASSERT_EQ(1u, scans.size());
        std::vector<BYTE> windows = DataOut(scans[0]);
        ASSERT_FALSE(windows.empty());
        // Flag bit 4 selects window 0xFD; without it window 0x00 is scanned.
        EXPECT_EQ(c.flags & 4 ? 0xFD : 0x00, windows[0]) << what;
        // The SCAN block carries one window byte per side scanned.
        EXPECT_EQ(c.duplex ? 2u : 1u, windows.size()) << what;
    }
}

TEST_F(ScanReadingTest, DirectReadSendsTheSetUpOnlyWhenAsked)
{
    SetGeometry(300, 40, 4, 12, 1, FALSE);
    scanner->m_Setting.bShortPage = 1;
    CSumBuf sum;
    // Passing TRUE sends the full set-up before the read.
    scanner->ReadAveragedImage(sum, TRUE, 4);
    // Even when the setting allowed a short page, the read clears it.
    EXPECT_EQ(0, scanner->m_Setting.bShortPage) << "a calibration line is never short";
    std::vector<BYTE> opcodes;
    // Opcodes 0x03 and 0x28 are left out so only set-up and SCAN commands are compared.
    for (const ScannerCommand& c : Commands())
        if (c.Opcode() != 0x03 && c.Opcode() != 0x28)
            opcodes.push_back(c.Opcode());
    // Scan mode, filter mode, add mode, two windows, adjustment data, SCAN.
    const size_t setUp = opcodes.size();
    emu.ClearLog();
    // FALSE skips the set-up and sends only the per-read commands.
    scanner->ReadAveragedImage(sum, FALSE, 4);
    std::vector<BYTE> again;
    for (const ScannerCommand& c : Commands())
        if (c.Opcode() != 0x03 && c.Opcode() != 0x28)
            again.push_back(c.Opcode());
    ASSERT_EQ(2u, again.size()) << "adjustment data and SCAN";
    EXPECT_EQ(0x1B, again[1]);
    // The second read's two commands equal the end of the first, so the set-up is the prefix
    // before them.
    EXPECT_EQ(again, std::vector<BYTE>(opcodes.end() - 2, opcodes.end()));
    // Five set-up commands plus adjustment data and SCAN.
    EXPECT_EQ(setUp, 2u + 5u);
    // 0x24 appears once per window, and two windows are sent.
    EXPECT_EQ(2u, std::count(opcodes.begin(), opcodes.end(), (BYTE)0x24));
}

TEST_F(ScanReadingTest, LessThanALineCannotBeRead)
{
    struct Case {
        const char* name;
        std::function<void()> fault;
    } cases[] = {
        {"page one byte short of its only line", [&] { emu.CutPage(1); }},
        {"no byte at all", [&] { emu.InjectIncorrectLength(0x100000); }},
    };
    for (const Case& c : cases) {
        // A one-line page, so any shortfall leaves no whole line.
        SetGeometry(300, 40, 1, 12, 1, FALSE);
        c.fault();
        CSumBuf sum;
        std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->ReadAveragedImage(sum, TRUE, 4); });
        ASSERT_TRUE(e) << c.name;
        EXPECT_STREQ("Cannot read image", (const char*)e->GetErrorMessage()) << c.name;
    }
}

TEST_F(ScanReadingTest, DeviceErrorOfTheDirectReadPassesUnchanged)
{
    SetGeometry(300, 40, 10, 12, 1, FALSE);
    emu.FailImageRead(0, SENSE_INTERNAL_FAILURE);
    CSumBuf sum;
    std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->ReadAveragedImage(sum, TRUE, 4); });
    ASSERT_TRUE(e);
    // The device's sense code survives; it is not replaced by the generic "Cannot read image".
    EXPECT_TRUE(e->IsSense(SENSE_INTERNAL_FAILURE));
}

TEST_F(ScanReadingTest, AdjustScanLineReadsSixtyFourFullWidthLinesOfWindowFD)
{
    emu.SetReadoutPattern(TRUE);
    tagSETTING& s = scanner->m_Setting;
    s.wXResolution = 300;
    s.wYResolution = 150;
    s.bySensorMode = 16;
    s.byFilter = 3;
    s.bWindowOption = 1;
    // Non-zero options are set here so that clearing them is visible below.
    s.byColorOption[0] = 2;
    s.wImageType = 1;
    CSumBuf sum;
    // The call overwrites the setting: full width, Y resolution 300, 64 lines, 12 bits, and
    // filter, window option and colour option reset to 0.
    scanner->ReadAdjustScanLine(sum);
    const int pixels = scanner->GetMaxPixels();
    ASSERT_GT(pixels, 0);
    EXPECT_EQ(pixels, s.nPixelsPerLine);
    EXPECT_EQ(300, s.wYResolution);
    EXPECT_EQ(64, s.nLines);
    EXPECT_EQ(12, s.wBitsPerSample);
    EXPECT_EQ(0, s.byFilter);
    EXPECT_EQ(0, s.bWindowOption);
    EXPECT_EQ(0, s.byColorOption[0]);
    // Sensor mode 16 is read as grey duplex even though bDuplex was not set beforehand.
    ExpectMeans(sum, PositionOrder(pixels, 1, true, 16), 64, "adjustment line");
    std::vector<ScannerCommand> scans = WithOpcode(0x1B);
    ASSERT_EQ(1u, scans.size());
    // Both sides use window 0xFD.
    EXPECT_EQ(Bytes({0xFD, 0xFD}), DataOut(scans[0]));

    // Sensor mode 32: simplex.
    s.bySensorMode = 32;
    emu.ClearLog();
    scanner->ReadAdjustScanLine(sum);
    // Sensor mode 32 clears bDuplex and sends a single 0xFD window.
    EXPECT_EQ(0, s.bDuplex);
    ExpectMeans(sum, PositionOrder(pixels, 1, false, 32), 64, "adjustment line, mode 32");
    EXPECT_EQ(Bytes({0xFD}), DataOut(WithOpcode(0x1B)[0]));
}

// The profile's "AdjustScanLine" sizes the read: a count the scanner cannot
// deliver fails with the read's own error before anything is sent; the
// limits themselves are read.
TEST_F(ScanReadingTest, AdjustScanLineOutsideOneToThePageLengthIsRefusedBeforeTheScan)
{
    // A key named with the process id keeps parallel runs apart; it is removed before and after
    // the cases, so no old value remains.
    const std::string key = "TxScanReadingTests\\AdjustScanLine." + std::to_string(GetCurrentProcessId());
    RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + key).c_str());
    CWinApp app("K480IITool");
    app.SetRegistryKey(key.c_str());
    emu.SetReadoutPattern(TRUE);
    tagSETTING& s = scanner->m_Setting;
    s.wXResolution = 100;
    s.wYResolution = 100;
    s.bySensorMode = 16;
    s.wImageType = 1;
    CSetting atDpi(*scanner);
    atDpi.SetResolution(100, 100);
    const int maxLines = atDpi.GetMaxLines();
    // A maximum above 64 lets the case at maxLines differ from the default 64 lines of the
    // previous test.
    ASSERT_GT(maxLines, 64);
    const struct {
        int lines;
        bool read;
    } cases[] = {
        {-5, false}, {0, false}, {maxLines + 1, false}, {0x7FFFFFFF, false}, {(int)0x80000000, false},
        {1, true},   {maxLines, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        app.WriteProfileInt("Scanner", "AdjustScanLine", c.lines);
        emu.ClearLog();
        CSumBuf sum;
        std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->ReadAdjustScanLine(sum); });
        if (c.read) {
            ASSERT_EQ(nullptr, e.get());
            EXPECT_EQ(c.lines, s.nLines);
            ExpectMeans(sum, PositionOrder(scanner->GetMaxPixels(), 1, true, 16), c.lines, "adjustment line");
            EXPECT_EQ(1u, WithOpcode(0x1B).size());
        } else {
            ASSERT_NE(nullptr, e.get());
            EXPECT_STREQ("Cannot read image", e->GetText());
            // A refused count fails before any command reaches the device.
            EXPECT_TRUE(Commands().empty()) << "nothing sent";
        }
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + key).c_str());
}

// A device that goes on sending past any page: the direct read stops after
// the page's length and one block, with the read's error, rather than
// filling the memory.
TEST_F(ScanReadingTest, ADirectReadPastThePageLengthEndsWithinABoundOfReads)
{
    tagSETTING& s = scanner->m_Setting;
    s.wXResolution = 100;
    s.wYResolution = 100;
    s.bySensorMode = 16;
    s.bDuplex = 1;
    s.wImageType = 1;
    s.wBitsPerSample = 12;
    scanner->SetPixelsPerLine(scanner->GetMaxPixels());
    s.nBytesPerLine = scanner->GetBytesPerLine(s.nPixelsPerLine);
    // The window asks for more lines than any page: the device delivers them.
    s.nLines = -5;
    // Computed in 64 bits so maxLines × bytes per line cannot overflow int.
    const long long pageBytes = (long long)scanner->GetMaxLines() * s.nBytesPerLine;
    // Equals floor(pageBytes / block) + 2: with 1000 page bytes and 256-byte blocks, 1256 / 256 =
    // 4, plus 1 gives 5.
    const size_t bound = (size_t)((pageBytes + CScanner::ImageBlockSize) / CScanner::ImageBlockSize) + 1;
    emu.ClearLog();
    CSumBuf sum;
    std::unique_ptr<CCmdError> e = CatchCmdError([&] { scanner->ReadAveragedImage(sum, TRUE, 4); });
    ASSERT_NE(nullptr, e.get());
    EXPECT_STREQ("Cannot read image", e->GetText());
    size_t reads = 0;
    for (const ScannerCommand& c : Commands())
        reads += c.Opcode() == 0x28;
    // At least the page's worth of reads plus one block must occur, and never more than the bound.
    EXPECT_GE(reads, bound - 1) << "the page's length was read";
    EXPECT_LE(reads, bound);
}

} // namespace
