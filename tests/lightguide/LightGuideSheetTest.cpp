// The sheet method on the emulated scanner: the command order of a good
// run, both data files and the flash, and the faults that end it (empty
// feeder, saturation, a jammed eject, no width) without a file or flash
// write and with the sheet out of the path.
#include "LightGuideFixture.h"
#include "SenseCodes.h"

#include "LightGuideData.h"

#include <time.h>

namespace {

const DWORD DataAddress = 0x10080000;

bool IsFeed(const ScannerCommand& c)
{
    return c.Opcode() == 0x31 && (c.entry.cdb[1] & 7) == 5;
}

TEST_F(LightGuideTest, SheetMethodOnAGoodUnitWritesBothFilesAndTheFlash)
{
    const DWORD before = (DWORD)time(nullptr);
    std::unique_ptr<CCmdError> e = Run(0);
    ASSERT_EQ(nullptr, e.get()) << Text(e);
    const DWORD after = (DWORD)time(nullptr);

    // Order: scan-mode page, feed, idle reads, near reads per mode, eject,
    // far reads, flash.
    const std::vector<ScannerCommand> cmds = Commands();
    size_t feed = 0, feeds = 0, e9 = 0, e9s = 0, firstFlash = 0;
    std::vector<std::pair<size_t, BYTE>> scans;  // index, window byte
    for (size_t i = 0; i < cmds.size(); ++i) {
        const ScannerCommand& c = cmds[i];
        if (IsFeed(c) && feeds++ == 0)
            feed = i;
        if (c.Opcode() == 0xE9 && e9s++ == 0)
            e9 = i;
        if (c.Opcode() == 0x1B)
            scans.push_back({i, DataOut(c).at(0)});
        if (!firstFlash && (c.Opcode() == 0x2C || c.Opcode() == 0x2D))
            firstFlash = i;
    }
    EXPECT_EQ(1u, feeds);
    EXPECT_EQ(1u, e9s);
    ASSERT_GT(e9, feed);
    ASSERT_GT(firstFlash, e9);
    size_t define = 0;
    while (define < feed && !(cmds[define].Opcode() == 0xD6 || cmds[define].Opcode() == 0x15))
        ++define;
    EXPECT_LT(define, feed) << "the scan-mode page goes before the feed";

    // The first four reads after the feed are the idle adjustment lines.
    ASSERT_GE(scans.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_GT(scans[k].first, feed);
        EXPECT_EQ(0xFD, scans[k].second) << "idle read " << k;
    }
    size_t nearLines = 0, farReads = 0;
    for (const auto& s : scans) {
        if (s.first < e9) {
            nearLines += s.second == 0xFD;
        } else {
            EXPECT_EQ(0xFE, s.second) << "the far pass reads calibration lines only";
            EXPECT_LT(s.first, firstFlash);
            ++farReads;
        }
    }
    EXPECT_EQ(4u + 3 * 2, nearLines);
    EXPECT_EQ(3u * 20, farReads);
    EXPECT_EQ(Bytes({0x2C, 0, 0x10, 0x08, 0, 0, 0, 0, 0, 0}), cmds[firstFlash].Cdb());
    EXPECT_FALSE(SheetInPath());

    // The files: 12 blocks in entry order, front before back.
    const std::string dat = ReadWholeFile(TempFile("Dokotai.dat"));
    const std::string raw = ReadWholeFile(TempFile("DokotaiRaw.dat"));
    const StoredFile smoothed = ParseDokotaiFile(dat);
    const StoredFile unsmoothed = ParseDokotaiFile(raw);
    ASSERT_TRUE(smoothed.ok);
    ASSERT_TRUE(unsmoothed.ok);
    EXPECT_GE(smoothed.time, before);
    EXPECT_LE(smoothed.time, after);
    EXPECT_EQ(smoothed.time, unsmoothed.time);
    EXPECT_EQ(0u, smoothed.zero);
    EXPECT_EQ(12u, smoothed.count);
    EXPECT_EQ(12u, unsmoothed.count);
    ASSERT_EQ(12u, smoothed.blocks.size());
    ASSERT_EQ(12u, unsmoothed.blocks.size());
    for (size_t b = 0; b < 12; ++b) {
        const int dpi = b < 6 ? 300 : 600;
        const int mode = (int)(b / 2) % 3;
        const DokotaiMode& m = GetDokotaiMode(mode);
        const DokotaiBlockHead& h = smoothed.blocks[b].head;
        const DokotaiBlockHead& r = unsmoothed.blocks[b].head;
        const DWORD w = (DWORD)WidthAt(dpi);
        const DWORD values = w * (m.wImageType == 3 ? 3 : 1);
        SCOPED_TRACE("block " + std::to_string(b));
        EXPECT_EQ(34, h.wHeadLength);
        EXPECT_EQ(b % 2, h.wSide);
        EXPECT_EQ(m.wImageType, h.wImageType);
        EXPECT_EQ(16, h.wBits);
        EXPECT_EQ(4096u, h.dwScale);
        EXPECT_EQ(w, h.dwPixels);
        EXPECT_EQ(w * 2, h.dwLineBytes);
        EXPECT_EQ(values * 2, h.dwDataBytes);
        EXPECT_EQ(dpi, h.wResolution);
        EXPECT_EQ(1, h.wOne);
        EXPECT_EQ(1u, h.dwSmoothed);
        EXPECT_EQ(mode == 2 ? 1 : 0, h.byEmphasis);
        EXPECT_EQ(0, h.byDropout);
        DokotaiBlockHead same = h;
        same.dwSmoothed = 0;
        EXPECT_EQ(0, memcmp(&same, &r, sizeof r)) << "the raw heads differ only in the flag";

        // A good unit's ratio, higher at the line's ends than in its middle.
        for (const StoredBlock* s : {&smoothed.blocks[b], &unsmoothed.blocks[b]}) {
            ASSERT_EQ(values, s->values.size());
            WORD lo = 0xFFFF, hi = 0;
            for (WORD v : s->values) {
                lo = v < lo ? v : lo;
                hi = v > hi ? v : hi;
            }
            EXPECT_GE(lo, 6500);
            EXPECT_LE(hi, 9800);
            EXPECT_LT(s->values[w / 2] + 500, s->values[3]) << "the middle against the line's start";
        }
    }

    // The flash holds Dokotai.dat; no shading log without the key.
    std::vector<BYTE> flash(dat.size());
    ASSERT_TRUE(emu.GetFlash(DataAddress, flash.data(), (DWORD)flash.size()));
    EXPECT_TRUE(std::equal(flash.begin(), flash.end(), (const BYTE*)dat.data()));
    EXPECT_TRUE(FilesStartingWith("Shad").empty());
}

TEST_F(LightGuideTest, AnEmptyFeederIsTriedOnceAndThenTheRetriesGiven)
{
    const struct {
        int retries;  // INT_MIN: the default
        size_t feeds;
    } cases[] = {{INT_MIN, 4}, {0, 1}, {-2, 1}, {1, 2}};
    emu.SetFeederSheets(0);
    for (const auto& c : cases) {
        if (c.retries != INT_MIN)
            SetGeneral("DokotaiRetryFeed", c.retries);
        emu.ClearLog();
        std::unique_ptr<CCmdError> e = Run(0);
        ASSERT_NE(nullptr, e.get());
        EXPECT_EQ("No paper", Text(e));
        size_t feeds = 0;
        for (const ScannerCommand& cmd : Commands())
            feeds += IsFeed(cmd);
        EXPECT_EQ(c.feeds, feeds) << "retries " << c.retries;
        EXPECT_EQ(0u, CountOpcode(0x1B)) << "nothing read";
        EXPECT_FALSE(Exists("Dokotai.dat"));
        EXPECT_FALSE(Exists("DokotaiRaw.dat"));
    }
}

TEST_F(LightGuideTest, ABrightAdjustmentLineIsASaturationErrorAndTheSheetGoesOut)
{
    SetGeneral("DokotaiWriteLog", 1);
    SetGeneral("KarayomiScan", 0);
    ASSERT_TRUE(SetEmuBrightWindow(2));
    std::unique_ptr<CCmdError> e = Run(0);
    ASSERT_NE(nullptr, e.get());
    EXPECT_EQ("Saturation error! Call voska", Text(e));
    EXPECT_FALSE(SheetInPath());
    EXPECT_EQ(1u, CountOpcode(0xE9)) << "ejected after the error";
    EXPECT_EQ(0u, FlashCommands());
    EXPECT_FALSE(Exists("Dokotai.dat"));
    // The log of the read came before the check; nothing after it.
    EXPECT_TRUE(Exists("ShadNear_Gray_300dpi_0.log"));
    EXPECT_EQ((size_t)WidthAt(300) * 2, LineCount("ShadNear_Gray_300dpi_0.log"));
    EXPECT_FALSE(Exists("ShadNear_Gray_300dpi_1.log"));
    EXPECT_FALSE(Exists("ShadNear_Gray_300dpi.log"));
    // No idle read with KarayomiScan 0: the first read is the adjustment's.
    const std::vector<std::vector<BYTE>> windows = ScanWindows();
    ASSERT_FALSE(windows.empty());
    EXPECT_NE(0xFD, windows.front().at(0));
}

TEST_F(LightGuideTest, AJammedEjectEndsBeforeTheFarPassAndTriesTheEjectOnce)
{
    emu.InjectSense(0xE9, SENSE_PAPER_JAM, 1);
    std::unique_ptr<CCmdError> e = Run(0);
    ASSERT_NE(nullptr, e.get());
    EXPECT_EQ("Paper jammed in scanner; clear paper and continue.", std::string(e->GetErrorMessage()));
    const std::vector<ScannerCommand> cmds = Commands();
    size_t firstE9 = cmds.size(), e9s = 0, scansAfter = 0;
    for (size_t i = 0; i < cmds.size(); ++i) {
        if (cmds[i].Opcode() == 0xE9 && e9s++ == 0)
            firstE9 = i;
        if (i > firstE9 && cmds[i].Opcode() == 0x1B)
            ++scansAfter;
    }
    EXPECT_EQ(2u, e9s) << "the failed eject and the one after the error";
    EXPECT_EQ(0u, scansAfter) << "no far read";
    EXPECT_EQ(0u, FlashCommands());
    EXPECT_FALSE(SheetInPath());
    EXPECT_FALSE(Exists("Dokotai.dat"));
}

// A scanner that knows no width at 600 dpi, as the boot program answers.
class CNoWidthAt600 : public CScannerParvane {
public:
    int GetMaxWidth() const override
    {
        return m_Setting.wXResolution == 600 ? 0 : CScannerParvane::GetMaxWidth();
    }
};

TEST_F(LightGuideTest, NoWidthIsErrorEightWithoutAFile)
{
    scanner->UnloadDevice();
    scanner.reset(new CNoWidthAt600);
    ASSERT_TRUE(Probe());
    scanner->m_Settings.Load("Scanner");
    SetGeneral("KarayomiScan", 0);
    emu.ClearLog();
    std::unique_ptr<CCmdError> e = Run(0);
    ASSERT_NE(nullptr, e.get());
    EXPECT_EQ(8, e->GetErrorNumber());
    EXPECT_EQ(0u, FlashCommands());
    EXPECT_FALSE(SheetInPath());
    EXPECT_FALSE(Exists("Dokotai.dat"));
}

} // namespace

// "AdjustScanLine" that no page holds (a negative count read as unsigned,
// none, or more than the page's length) ends the light adjustment with the
// read's error before its first adjustment line is scanned, and the sheet
// goes out.
TEST_F(LightGuideTest, AnAdjustScanLineNoPageHoldsEndsTheAdjustmentBeforeItsReads)
{
    SetGeneral("KarayomiScan", 1);
    CSetting atDpi(*scanner);
    atDpi.SetResolution(300, 300);
    const int cases[] = {(int)0xFFFFFFFB, 0, atDpi.GetMaxLines() + 1, 0x7FFFFFFF};
    for (int lines : cases) {
        SCOPED_TRACE(lines);
        m_app->WriteProfileInt("Scanner", "AdjustScanLine", lines);
        emu.SetFeederSheets(1);
        emu.ClearLog();
        std::unique_ptr<CCmdError> e = Run(0);
        EXPECT_EQ("Cannot read image", Text(e));
        for (const std::vector<BYTE>& w : ScanWindows())
            EXPECT_NE(0xFD, w.at(0)) << "no adjustment line scanned";
        EXPECT_LE(CountOpcode(0x28), 2u) << "no image read";
        EXPECT_FALSE(SheetInPath());
        EXPECT_EQ(0u, FlashCommands());
        EXPECT_FALSE(Exists("Dokotai.dat"));
    }
}
