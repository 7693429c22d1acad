// The "Maintenance" page of ZdkCPL.dll in the control panel stand-in's
// property sheet, driven as a user would.
#include "ChildProcess.h"
#include "PageFixture.h"
#include "SenseCodes.h"

#include "PassThrough.h"

// The four caution lines in English. The cautions test joins them with CRLF, in this order, and
// compares the result with the page's note text.
const wchar_t* const kEnglishNotes[4] = {
    L"- Processing speed may decrease when scanning with paper size detection set to Long Document mode.",
    L"- In Long Document mode, if a document is loaded into the scanner askew, it may catch on both edges of the "
    L"feeder and suffer damage. Make sure to take extra care that documents are loaded straight in this mode.",
    L"- In Long Document mode, documents may suffer damage because paper jam detection is delayed. Make sure to "
    L"take extra care against paper jams in this mode.",
    L"- Feed long documents in Manual Feed Mode.",
};

namespace {

// Compares whole lines exactly, so a message that only starts with line does not match.
bool Contains(const std::vector<std::wstring>& lines, const std::wstring& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

// The host offers the page once and refuses it. The page must then log that it destroyed its
// property sheet page, and log an error end.
TEST_F(PageSheet, RefusedPageIsDestroyedAndTheExportFails)
{
    EXPECT_FALSE(host.Enumerate(false));
    EXPECT_EQ(1, host.OfferCount());
    std::vector<std::wstring> log = PageLogMessages();
    ASSERT_EQ(3u, log.size());
    EXPECT_EQ(L"EnumStiPropPages() start", log[0]);
    EXPECT_EQ(L"DestroyPropertySheetPage(hpsp) succeeded.", log[1]);
    EXPECT_EQ(L"EnumStiPropPages() end error", log[2]);
}

TEST_F(PageSheet, AcceptedPageMakesTheExportSucceed)
{
    EXPECT_TRUE(host.Enumerate(true));
    EXPECT_EQ(1u, host.PageCount());
    std::vector<std::wstring> log = PageLogMessages();
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ(L"EnumStiPropPages() start", log[0]);
    EXPECT_EQ(L"EnumStiPropPages() end", log[1]);
}

// The seeded counter page drives the three counts. The normal-length radio 1001 starts checked and
// 1003 unchecked.
TEST_F(PageSheet, ShowsTheCountsAndPreparesTheUsbSequence)
{
    ASSERT_TRUE(host.Enumerate());
    RunSheet(host, [&](UiDriver& ui, const Sheet& s) {
        EXPECT_EQ("1000", ui.Text(s.hPage, 1004));
        EXPECT_EQ("750", ui.Text(s.hPage, 1005));
        EXPECT_EQ("50", ui.Text(s.hPage, 1006));
        EXPECT_TRUE(ui.IsChecked(s.hPage, 1001));
        EXPECT_FALSE(ui.IsChecked(s.hPage, 1003));
        ui.Click(s.hSheet, IDCANCEL);
    });
    std::vector<std::wstring> log = PageLogMessages();
    EXPECT_TRUE(Contains(log, L"OnInitDialog() start"));
    EXPECT_TRUE(Contains(log, L"OnInitDialog() end"));
}

// Escape 2 asks for the interface type; only a USB device (1) gets escape
// 3 with the value 1. Both go by reference, inside the page's own lock.
TEST_F(PageSheet, UsbSequenceOnlyForUsb)
{
    struct Case {
        DWORD interfaceType;
        bool escape3;
    } cases[] = {{1, true}, {2, false}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interfaceType);
        emu.SetInterfaceType(c.interfaceType);
        emu.ClearLog();
        CCplHost h;
        ASSERT_EQ(S_OK, h.LoadDeviceInfo());
        Attach(h);
        ASSERT_TRUE(h.Enumerate());
        RunSheet(h, [&](UiDriver& ui, const Sheet& s) { ui.Click(s.hSheet, IDCANCEL); });
        std::vector<EmuLogEntry> all;
        for (DWORD i = 0, n = emu.GetLogCount(); i < n; ++i) {
            EmuLogEntry e;
            if (emu.GetLogEntry(i, &e))
                all.push_back(e);
        }
        // Lock, escape 2 [, escape 3], unlock: before any command block.
        ASSERT_GE(all.size(), 5u);
        size_t i = 0;
        // Skips any entries logged before the page's first lock. The sequence is checked from
        // there on.
        while (i < all.size() && all[i].kind != EMU_LOG_LOCK)
            ++i;
        // The lock and escape 2 must be followed by at least one more entry: escape 3 or the
        // unlock.
        ASSERT_LT(i + 2, all.size());
        // The lock entry must carry the value 60000.
        EXPECT_EQ(60000u, all[i].value);
        EXPECT_EQ((DWORD)EMU_LOG_ESCAPE, all[i + 1].kind);
        EXPECT_EQ(2u, all[i + 1].escapeCode);
        EXPECT_EQ((DWORD)EMU_FORM_BYREF, all[i + 1].form);
        size_t next = i + 2;
        if (c.escape3) {
            EXPECT_EQ(3u, all[next].escapeCode);
            EXPECT_EQ((DWORD)EMU_FORM_BYREF, all[next].form);
            EXPECT_EQ(1u, all[next].value);
            ++next;
        }
        EXPECT_EQ((DWORD)EMU_LOG_UNLOCK, all[next].kind);
        // Counts escape 3 over the whole log, so an escape 3 sent later, outside the lock, also
        // fails the count.
        size_t escape3 = 0;
        for (const EmuLogEntry& e : all)
            escape3 += e.kind == EMU_LOG_ESCAPE && e.escapeCode == 3;
        EXPECT_EQ(c.escape3 ? 1u : 0u, escape3);
    }
}

TEST_F(PageSheet, CautionsFollowTheLongDocumentRadio)
{
    ASSERT_TRUE(host.Enumerate());
    RunSheet(host, [&](UiDriver& ui, const Sheet& s) {
        HWND note = ui.Control(s.hPage, 1007);
        std::wstring expected = std::wstring(kEnglishNotes[0]) + L"\r\n" + kEnglishNotes[1] + L"\r\n" +
                                kEnglishNotes[2] + L"\r\n" + kEnglishNotes[3];
        EXPECT_EQ(Narrow(expected), Narrow(WideText(note)));
        EXPECT_FALSE(ui.IsEnabled(note));
        ui.Click(s.hPage, 1003);
        EXPECT_TRUE(ui.IsEnabled(note));
        ui.Click(s.hPage, 1001);
        EXPECT_FALSE(ui.IsEnabled(note));
        ui.Click(s.hSheet, IDCANCEL);
    });
}

// Apply writes the long-document length and gives back every other byte of
// the settings page as the device had it, also when the page could not
// read the sleep value first.
TEST_F(PageSheet, ApplyWritesTheLengthAndKeepsEveryOtherByte)
{
    // Each pass seeds the pages again and builds its own host, so a write from the first pass
    // cannot reach the second.
    for (bool sleepReadFails : {false, true}) {
        SCOPED_TRACE(sleepReadFails);
        SeedPages();
        CCplHost h;
        ASSERT_EQ(S_OK, h.LoadDeviceInfo());
        Attach(h);
        ASSERT_TRUE(h.Enumerate());
        RunSheet(h, [&](UiDriver& ui, const Sheet& s) {
            EXPECT_FALSE(ApplyEnabled(s));
            ui.Click(s.hPage, 1003);
            EXPECT_TRUE(ApplyEnabled(s));
            // Clearing the log here leaves only the blocks that Apply sends.
            emu.ClearLog();
            if (sleepReadFails)
                emu.InjectSense(0x28, SENSE_BECOMING_READY, 1);
            ui.Click(s.hSheet, IdApplyButton);
            // A successful Apply disables the Apply button again.
            EXPECT_FALSE(ApplyEnabled(s));
            ui.Click(s.hSheet, IDCANCEL);
        });
        std::vector<BYTE> expected = seededSettings;
        const BYTE longLength[4] = {0x00, 0x0F, 0x42, 0x40};
        // The expected page differs from the seeded one only in the four bytes at offset 16,
        // written most significant first.
        std::copy(longLength, longLength + 4, expected.begin() + 16);
        EXPECT_EQ(expected, Settings());
        std::vector<EmuLogEntry> writes = Blocks(0x2A);
        ASSERT_EQ(1u, writes.size());
        // Exactly one 0x2A block is sent, and its whole 10-byte command block must match.
        const BYTE settingsWrite[10] = {0x2A, 0, 0x8C, 0, 0, 0x01, 0, 0, 0x80, 0};
        EXPECT_EQ(0, memcmp(settingsWrite, writes[0].cdb, 10));
        EXPECT_TRUE(writes[0].good);
        EXPECT_EQ(sleepReadFails, !Blocks(0x28).front().good);
    }
}

TEST_F(PageSheet, ReclickingTheCheckedRadioChangesNothing)
{
    ASSERT_TRUE(host.Enumerate());
    RunSheet(host, [&](UiDriver& ui, const Sheet& s) {
        // Clicking the radio that is already checked must not enable Apply. OK then sends neither
        // a read nor a write.
        ui.Click(s.hPage, 1001);
        EXPECT_FALSE(ApplyEnabled(s));
        emu.ClearLog();
        // OK applies every page before the sheet closes.
        ui.Click(s.hSheet, IDOK);
    });
    EXPECT_TRUE(Blocks(0x2A).empty());
    EXPECT_TRUE(Blocks(0x28).empty());
    EXPECT_EQ(seededSettings, Settings());
}

TEST_F(PageSheet, FailedSettingsWriteKeepsTheSheetOpen)
{
    ASSERT_TRUE(host.Enumerate());
    RunSheet(host, [&](UiDriver& ui, const Sheet& s) {
        ui.Click(s.hPage, 1003);
        // Fails the next 0x2A block that the page sends on Apply.
        emu.InjectSense(0x2A, SENSE_INTERNAL_FAILURE, 1);
        ui.Click(s.hSheet, IdApplyButton);
        HWND box = ui.WaitForMessageBox();
        EXPECT_EQ("The settings cannot be changed.", ui.MessageBoxText(box));
        EXPECT_EQ("Tarvo K-480", ui.Caption(box));
        ui.AnswerMessageBox(box, IDOK);
        ui.Sync();
        // After the error box is dismissed, the sheet and the page must still exist and be
        // visible.
        EXPECT_TRUE(IsWindowVisible(s.hSheet));
        EXPECT_TRUE(IsWindow(s.hPage));
        ui.Click(s.hSheet, IDCANCEL);
    });
    // The failed write leaves the device's settings page as seeded.
    EXPECT_EQ(seededSettings, Settings());
}

TEST_F(PageSheet, RollerResetAsksAndShowsTheNewCount)
{
    ASSERT_TRUE(host.Enumerate());
    RunSheet(host, [&](UiDriver& ui, const Sheet& s) {
        // Resetting the roller counter asks first. After Yes, the shown roller count is 0 and the
        // card count stays 50.
        ui.Click(s.hPage, 1000);
        HWND box = ui.WaitForMessageBox();
        EXPECT_EQ("Reset the counter?", ui.MessageBoxText(box));
        EXPECT_EQ("Tarvo K-480", ui.Caption(box));
        ui.AnswerMessageBox(box, IDYES);
        EXPECT_EQ("0", ui.Text(s.hPage, 1005));
        EXPECT_EQ("50", ui.Text(s.hPage, 1006));
        // A refused reset writes nothing.
        emu.ClearLog();
        ui.Click(s.hPage, 1002);
        EXPECT_EQ("Reset the counter?", ui.AnswerNextMessageBox(IDNO));
        // Answering No must produce no 0x2A block.
        EXPECT_TRUE(Blocks(0x2A).empty());
        // A failed pad reset says so.
        emu.InjectSense(0x2A, SENSE_INTERNAL_FAILURE, 1);
        ui.Click(s.hPage, 1002);
        EXPECT_EQ("Reset the counter?", ui.AnswerNextMessageBox(IDYES));
        // A failed pad reset shows a second box after the question, and the shown value stays as
        // it was.
        EXPECT_EQ("The counter cannot be reset.", ui.AnswerNextMessageBox(IDOK));
        EXPECT_EQ("50", ui.Text(s.hPage, 1006));
        ui.Click(s.hSheet, IDCANCEL);
    });
    std::vector<BYTE> counter(128);
    emu.GetPage(0x8C, 0, counter.data(), 128);
    // The roller reset stores a new roller base of 950. The pad base keeps its seeded 900, because
    // its only confirmed reset failed.
    EXPECT_EQ(950u, DevicePage::GetDword(counter.data(), CounterPage::RollerBase));
    EXPECT_EQ(900u, DevicePage::GetDword(counter.data(), CounterPage::PadBase));
}

TEST_F(PageSheet, LockFailureLeavesThePageDisabled)
{
    emu.SetLockFails(TRUE);
    ASSERT_TRUE(host.Enumerate());
    RunSheet(host, [&](UiDriver& ui, const Sheet& s) {
        // When the lock fails, every button, both radios and the note stay disabled, and each
        // count reads "Unknown".
        for (int id : {1000, 1002, 1011, 1001, 1003, 1007}) {
            SCOPED_TRACE(id);
            EXPECT_FALSE(ui.IsEnabled(ui.Control(s.hPage, id)));
        }
        for (int id : {1004, 1005, 1006})
            EXPECT_EQ("Unknown", ui.Text(s.hPage, id));
        EXPECT_FALSE(ApplyEnabled(s));
        ui.Click(s.hSheet, IDCANCEL);
    });
    wchar_t expected[64];
    // The expected log line prints the error code as eight uppercase hex digits after "0x".
    wsprintfW(expected, L"pDevice->LockDevice Error Code : 0x%08X", (unsigned)STIERR_DEVICE_LOCKED);
    std::vector<std::wstring> log = PageLogMessages();
    EXPECT_TRUE(Contains(log, expected)) << Narrow(ReadPageLog());
    // The missing end line shows that initialisation stopped at the lock.
    EXPECT_FALSE(Contains(log, L"OnInitDialog() end"));
    // Nothing reached the device; the page's device object was released.
    EXPECT_TRUE(Blocks(0x28).empty());
    // Exactly one release entry shows that the page's device object was released once.
    EXPECT_EQ(1u, emu.Entries(EMU_LOG_RELEASE).size());
}

namespace {

DWORD RunHostProgram(const std::wstring& arguments)
{
    // The program path is quoted so that a path with spaces stays one argument. The call passes
    // 60000 to RunToEnd along with it.
    return RunToEnd(L"\"" + WinePath(CPLHOST_EXE) + L"\" " + arguments, 60000);
}

}  // namespace

// The program around the stand-in: a refused page leaves nothing to show.
TEST(CplHostProgram, ExitCodes)
{
    // No argument and a missing DLL both give exit code 2. A real DLL whose page is refused with
    // --refuse gives 1.
    EXPECT_EQ(2u, RunHostProgram(L""));
    EXPECT_EQ(2u, RunHostProgram(L"\"C:\\no\\such.dll\""));
    EXPECT_EQ(1u, RunHostProgram(L"--refuse \"" + WinePath(ZDKCPL_DLL) + L"\""));
}
