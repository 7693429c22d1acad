// The plate method as the main dialog runs it: the routine as the worker of
// a wait box on the application's scanner, the operator's two prompts
// answered through their real boxes under a Japanese locale, then the
// entries, the logs and both files. Also the sheet method through the same
// box.
#include "LightGuideFixture.h"

#include "LightGuideData.h"
#include "OwnedMessageBox.h"
#include "UiDriver.h"
#include "WaitDialog.h"

namespace {

class LightGuidePlateTest : public LightGuideTest {
protected:
    void SetUp() override
    {
        LightGuideTest::SetUp();
        if (HasFatalFailure())
            return;
        AfxSetScanner(scanner.get());
    }
    void TearDown() override
    {
        AfxSetScanner(nullptr);
        LightGuideTest::TearDown();
    }

    std::vector<UINT> LogValues(const std::string& name) const
    {
        std::vector<UINT> out;
        const std::string text = ReadWholeFile(TempFile(name));
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (!line.empty() && line != "\r")
                out.push_back((UINT)std::stoul(line));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return out;
    }

    // The routine in a wait box; script answers what it shows.
    int RunInWaitBox(int nSelector, const std::function<void(UiDriver&)>& script)
    {
        CWaitDialog dlg;
        dlg.SetMessage("Wait!", TRUE);
        return (int)RunModalScript([&] { return (INT_PTR)dlg.Run(WriteDokotaiData, &nSelector); }, script, 60000);
    }

    // The next prompt of the worker, which comes after a whole pass of
    // reads: that pass takes what a loaded machine gives it, so the wait
    // fails only once the worker has stopped reading for a whole step
    // time-out, not after a fixed time.
    HWND WaitForPromptAfterReads(UiDriver& ui) const
    {
        for (;;) {
            const size_t before = CountOpcode(0x1B);
            try {
                return ui.WaitForMessageBox();
            } catch (const UiStepFailed&) {
                if (ui.UiFinished() || CountOpcode(0x1B) == before)
                    throw;
            }
        }
    }
};

TEST_F(LightGuidePlateTest, PlateMethodPromptsTwiceAndWritesTwelveEntries)
{
    std::string first, second;
    size_t readsAtFirst = 0, readsAtSecond = 0;
    const int r = RunInWaitBox(1, [&](UiDriver& ui) {
        HWND box = ui.WaitForMessageBox();
        first = ui.MessageBoxText(box);
        readsAtFirst = CountOpcode(0x1B);
        ui.AnswerMessageBox(box, IDOK);
        box = WaitForPromptAfterReads(ui);
        second = ui.MessageBoxText(box);
        readsAtSecond = CountOpcode(0x1B);
        ui.AnswerMessageBox(box, IDOK);
    });
    EXPECT_EQ(0, r);
    EXPECT_EQ("白板を入れて", first);
    EXPECT_EQ("搬送路をクリアにして", second);
    EXPECT_EQ(0u, readsAtFirst) << "nothing read before the plate is in";
    EXPECT_GT(readsAtSecond, 6u * 11) << "the whole near pass before the second prompt";
    EXPECT_EQ(0u, CountOpcode(0x31)) << "the plate method feeds nothing";

    const StoredFile smoothed = ParseDokotaiFile(ReadWholeFile(TempFile("Dokotai.dat")));
    const StoredFile unsmoothed = ParseDokotaiFile(ReadWholeFile(TempFile("DokotaiRaw.dat")));
    ASSERT_TRUE(smoothed.ok);
    ASSERT_TRUE(unsmoothed.ok);
    ASSERT_EQ(12u, smoothed.count);
    ASSERT_EQ(12u, smoothed.blocks.size());
    ASSERT_EQ(12u, unsmoothed.blocks.size());
    for (size_t b = 0; b < 12; ++b) {
        SCOPED_TRACE("block " + std::to_string(b));
        const int dpi = b < 6 ? 300 : 600;
        const DokotaiMode& m = GetDokotaiMode((int)(b / 2) % 3);
        const DokotaiBlockHead& h = smoothed.blocks[b].head;
        EXPECT_EQ(dpi, h.wResolution);
        EXPECT_EQ(m.wImageType, h.wImageType);
        EXPECT_EQ((DWORD)WidthAt(dpi), h.dwPixels);
        EXPECT_EQ(0, h.byEmphasis) << "the plate method stores no colour options";
        EXPECT_EQ(0, h.byDropout);
        EXPECT_EQ(1u, h.dwSmoothed);
        EXPECT_EQ(0u, unsmoothed.blocks[b].head.dwSmoothed);
        EXPECT_EQ(h.dwPixels * (m.wImageType == 3 ? 3 : 1), (DWORD)smoothed.blocks[b].values.size());
    }

    // Logs by resolution, "Color" or "BW", white or black-subtracted, pass;
    // modes 0 and 2 share the "BW" names.
    std::vector<std::string> logs;
    for (int dpi : {300, 600})
        for (const char* kind : {"Color", "BW"})
            for (const char* wb : {"W", "B"})
                for (const char* pass : {"Near", "Far"}) {
                    const std::string name =
                        std::to_string(dpi) + "_" + kind + "_" + wb + "_" + pass + ".log";
                    const size_t perSide = (size_t)WidthAt(dpi);
                    EXPECT_EQ(perSide * 2 * (kind[0] == 'C' ? 3 : 1), LineCount(name)) << name;
                    logs.push_back(name);
                }
    EXPECT_EQ(logs.size(), FilesStartingWith("300_").size() + FilesStartingWith("600_").size());

    // The "BW" logs hold mode 2 (the last to write them): its raw ratio is
    // theirs, which mode 0's is not (each read has its own noise).
    const std::vector<UINT> nearB = LogValues("300_BW_B_Near.log");
    const std::vector<UINT> farB = LogValues("300_BW_B_Far.log");
    ASSERT_EQ(nearB.size(), farB.size());
    std::vector<WORD> front;
    for (size_t i = 0; i < nearB.size() / 2; ++i) {
        const UINT r = farB[i] ? nearB[i] * 4096 / farB[i] : nearB[i] * 4096;
        front.push_back(r > 0xFFFF ? (WORD)0xFFFF : (WORD)r);
    }
    EXPECT_TRUE(front == unsmoothed.blocks[4].values) << "entry 2 (mode 2) from the logs";
    EXPECT_FALSE(front == unsmoothed.blocks[0].values) << "entry 0 (mode 0) not";

    std::vector<BYTE> flash(ReadWholeFile(TempFile("Dokotai.dat")).size());
    ASSERT_TRUE(emu.GetFlash(0x10080000, flash.data(), (DWORD)flash.size()));
    EXPECT_EQ(ReadWholeFile(TempFile("Dokotai.dat")), std::string(flash.begin(), flash.end()));
}

TEST_F(LightGuidePlateTest, AnEmptyFeederEndsTheSheetMethodInTheBoxWithNoPaper)
{
    emu.SetFeederSheets(0);
    std::string text;
    const int r = RunInWaitBox(0, [&](UiDriver& ui) {
        // The box shows the error from its worker, owned by itself.
        HWND wait = ui.WaitForWindow(
            [](HWND w) { return !UiDriver::IsMessageBox(w) && ::GetDlgItem(w, IDC_WAIT_TEXT); }, "the wait box");
        HWND box = nullptr;
        ASSERT_TRUE(ui.WaitFor([&] { return (box = FindOwnedMessageBox(wait)) != nullptr; }, ui.Timeout()))
            << "no message box owned by the wait box";
        text = ui.MessageBoxText(box);
        ui.AnswerMessageBox(box, IDOK);
        ui.WaitUntilClosed(wait);
    });
    EXPECT_EQ(-1, r);
    EXPECT_EQ("No paper", text);
    EXPECT_FALSE(Exists("Dokotai.dat"));
}

} // namespace
