/*
 * Tests the debug log, the trace writer and the stop watch. Each DebugLog call writes a fixed-form
 * stamp carrying the calling thread's id, then the formatted text with bare line feeds turned into
 * CR LF, cut at 1023 characters. SetDebugLogFile deletes any file already at the path, so each run
 * starts a new log. A CDebugLogHold keeps the file open across calls, nests, and closes it when
 * the last hold leaves scope. The trace tests cover its stamp, calendar carry in
 * AdvanceSystemTime, and which role opens it. The log file setting is shared by the whole process,
 * so several tests set it back to "" before their scratch file is deleted.
 */
#include "DebugLog.h"
#include "OvnTrace.h"
#include "StopWatch.h"
#include "TestFiles.h"
#include <gtest/gtest.h>
#include <cstring>
#include <iterator>
#include <regex>
#include <thread>

namespace {

// Splits only on "\r\n", so a lone "\n" stays inside a line. The remainder is pushed only when
// start < size, so a trailing CR LF adds no empty last element: "a\r\nb" gives {"a","b"}, and
// "a\r\n" gives {"a"}.
std::vector<std::string> SplitCrLf(const std::string& s)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t p; (p = s.find("\r\n", start)) != std::string::npos; start = p + 2)
        lines.push_back(s.substr(start, p - start));
    if (start < s.size())
        lines.push_back(s.substr(start));
    return lines;
}

// Matches one debug stamp: a four-digit year; month, day and hour padded with spaces to two
// columns; zero-padded minutes and seconds; three-digit milliseconds; three spaces; then "ID(",
// the hex id right-aligned in eight columns and ") : ". Group 1 captures the id. The pattern is
// not anchored, so callers check that the match starts at position 0.
const std::regex kDebugStamp(R"(\d{4}/[ \d]\d/[ \d]\d [ \d]\d:\d\d:\d\d\.\d{3}   ID\( *([0-9A-F]{1,8})\) : )");

// Value-initialisation leaves wDayOfWeek at 0, since the stamps under test do not use it.
SYSTEMTIME Time(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s, WORD ms)
{
    SYSTEMTIME st = {};
    st.wYear = y;
    st.wMonth = mo;
    st.wDay = d;
    st.wHour = h;
    st.wMinute = mi;
    st.wSecond = s;
    st.wMilliseconds = ms;
    return st;
}

} // namespace

TEST(DebugLog, StampHasTheFixedForm)
{
    SYSTEMTIME st = Time(2024, 3, 5, 7, 8, 9, 12);
    // For 2024-03-05 07:08:09.012 and id 0xAB, the one-digit month, day and hour each get a
    // leading space, and "AB" is padded on the left with six spaces to fill eight columns.
    EXPECT_STREQ("2024/ 3/ 5  7:08:09.012   ID(      AB) : ", FormatDebugLogStamp(st, 0xAB));
    st.wMonth = 12;
    st.wDay = 31;
    st.wHour = 23;
    // Two-digit fields fill their width with no padding, and an eight-digit id fills its whole
    // field.
    EXPECT_STREQ("2024/12/31 23:08:09.012   ID(DEADBEEF) : ", FormatDebugLogStamp(st, 0xDEADBEEF));
}

TEST(DebugLog, EntriesGetStampAndCrLfAndNoAddedLineEnd)
{
    ScratchFile path("debug.log");
    WriteAll(path, "stale run\r\n");
    SetDebugLogFile(path);
    EXPECT_FALSE(FileExists(path)); // every run starts a new log

    // The result, 8, is the length of "value 5\n" before its line feed becomes CR LF.
    EXPECT_EQ(8, DebugLog("value %d\n", 5));
    DebugLog("kept\r\n");
    DebugLog("runs ");
    DebugLog("on\n");

    // There are three lines, not four, because "runs " has no line end, so it and "on" share the
    // last line.
    std::vector<std::string> lines = SplitCrLf(ReadAll(path));
    ASSERT_EQ(3u, lines.size());
    std::smatch m;
    std::string text[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(std::regex_search(lines[i], m, kDebugStamp)) << lines[i];
        EXPECT_EQ(0, m.position(0));
        EXPECT_EQ(GetCurrentThreadId(), std::stoul(m[1].str(), nullptr, 16));
        // The suffix is whatever follows this line's first stamp, including any later stamp on the
        // same line.
        text[i] = m.suffix();
    }
    EXPECT_EQ("value 5", text[0]);
    EXPECT_EQ("kept", text[1]); // "\r\n" is not doubled
    // The entry without a line end runs on into the next one.
    EXPECT_EQ(0u, text[2].find("runs "));
    // Skipping the 5 characters of "runs " reaches the second entry's stamp in the middle of the
    // line.
    std::string rest = text[2].substr(5);
    EXPECT_TRUE(std::regex_search(rest, m, kDebugStamp));
    EXPECT_EQ("on", m.suffix().str());
    std::string all = ReadAll(path);
    // Finding no "\r\r" shows that an entry already ending in CR LF is left as it is, and the file
    // ends with the last entry's CR LF.
    EXPECT_EQ(std::string::npos, all.find("\r\r"));
    EXPECT_EQ("\r\n", all.substr(all.size() - 2));
}

TEST(DebugLog, LineFeedExpansionIsCutAt1023Characters)
{
    char buf[1024];
    memset(buf, 'x', 1020);
    strcpy(buf + 1020, "\n\n\n"); // 1023 characters, 1026 after expansion
    // The result is cut to sizeof(buf) - 1 = 1023 characters. The cut falls between the CR and LF
    // of the last pair, leaving "\r\n\r" at the end.
    EXPECT_EQ(1023u, ExpandLineFeeds(buf, sizeof(buf)));
    EXPECT_EQ(std::string(1020, 'x') + "\r\n\r", std::string(buf));

    char small[8] = "a\nb\r\nc";
    // "b\r\n" is already a pair, so only the first "\n" grows: 6 characters become 7, which fills
    // the 8-byte buffer with its terminator.
    EXPECT_EQ(7u, ExpandLineFeeds(small, sizeof(small)));
    EXPECT_STREQ("a\r\nb\r\nc", small);
}

TEST(DebugLog, LongEntryIsWrittenCutNeverBeyond)
{
    ScratchFile path("long.log");
    SetDebugLogFile(path);
    std::string big(1100, 'y');
    // 1100 'y' plus "\n" make 1101 characters. The entry is cut to 1023, so the line feed is lost,
    // no CR LF is written, and the cut length is returned.
    EXPECT_EQ(1023, DebugLog("%s\n", big.c_str()));
    std::smatch m;
    std::string all = ReadAll(path);
    ASSERT_TRUE(std::regex_search(all, m, kDebugStamp));
    EXPECT_EQ(std::string(1023, 'y'), m.suffix().str());
}

TEST(DebugLog, TwoThreadsWriteWholeEntries)
{
    ScratchFile path("threads.log");
    SetDebugLogFile(path);
    const int kEach = 100;
    // Each thread writes 100 lines tagged with its own letter. Every line must then be one whole
    // entry starting with a stamp, which shows the two threads' entries never mix within a line.
    auto worker = [](char tag) {
        for (int i = 0; i < kEach; ++i)
            DebugLog("%c%c%c entry %03d\n", tag, tag, tag, i);
    };
    std::thread a(worker, 'a'), b(worker, 'b');
    a.join();
    b.join();
    std::vector<std::string> lines = SplitCrLf(ReadAll(path));
    ASSERT_EQ(2u * kEach, lines.size());
    const std::regex text("(aaa|bbb) entry \\d{3}");
    int perThread[2] = {};
    for (const std::string& l : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(l, m, kDebugStamp)) << l;
        EXPECT_EQ(0, m.position(0)) << l;
        std::string rest = m.suffix();
        EXPECT_TRUE(std::regex_match(rest, text)) << l;
        // The bool converts to index 0 for 'a' and 1 for 'b'.
        ++perThread[rest[0] == 'b'];
    }
    EXPECT_EQ(kEach, perThread[0]);
    EXPECT_EQ(kEach, perThread[1]);
}

namespace {

bool HeldOpen(const char* path)
{
    return FileHeldOpen(path);
}

// The entries' texts after their stamps, in the order of the file.
std::vector<std::string> EntryTexts(const std::string& all)
{
    std::vector<std::string> texts;
    // Each text runs from the end of one stamp to the start of the next stamp, or to the end of
    // the file. Line ends therefore stay in the text, and an entry with no line end stops where
    // the next stamp begins.
    for (std::sregex_iterator it(all.begin(), all.end(), kDebugStamp), end; it != end; ++it) {
        const size_t from = (size_t)(it->position(0) + it->length(0));
        auto next = std::next(it);
        const size_t to = next == end ? all.size() : (size_t)next->position(0);
        texts.push_back(all.substr(from, to - from));
    }
    return texts;
}

} // namespace

TEST(DebugLog, HeldLogWritesTheSameEntriesAndShowsEachAtOnce)
{
    const char* entries[] = {"Address : 10000000h\n", "kept\r\n", "runs ", "on\n"};
    // A bare "\n" becomes "\r\n", an existing "\r\n" is kept, and an entry with no line end gets
    // none.
    const std::vector<std::string> expected = {"Address : 10000000h\r\n", "kept\r\n", "runs ", "on\r\n"};
    ScratchFile plain("plain.log"), held("held.log");
    SetDebugLogFile(plain);
    for (const char* e : entries)
        DebugLog("%s", e);
    SetDebugLogFile(held);
    {
        CDebugLogHold hold;
        std::string before;
        for (const char* e : entries) {
            DebugLog("%s", e);
            // A reader sees the entry as soon as it is written.
            const std::string now = ReadAll(held);
            // Each read must be longer than the last and start with it, so a held log only
            // appends, and each entry is on disk before DebugLog returns.
            ASSERT_GT(now.size(), before.size());
            EXPECT_EQ(before, now.substr(0, before.size()));
            before = now;
        }
        EXPECT_TRUE(HeldOpen(held));
    }
    EXPECT_FALSE(HeldOpen(held)); // closed when the hold ends
    // Held and unheld writing must give the same entry texts.
    EXPECT_EQ(expected, EntryTexts(ReadAll(plain)));
    EXPECT_EQ(expected, EntryTexts(ReadAll(held)));
    const std::string all = ReadAll(held);
    EXPECT_EQ(std::string::npos, all.find("\r\r"));
    // Turns logging off before ScratchFile deletes the file at the end of the test.
    SetDebugLogFile("");
}

TEST(DebugLog, HoldsNestAndEndOnEveryWayOut)
{
    ScratchFile path("nested.log");
    SetDebugLogFile(path);
    {
        CDebugLogHold outer;
        {
            CDebugLogHold inner;
            DebugLog("inner\n");
        }
        // Ending the inner hold leaves the file open while the outer hold lives. It closes only
        // when the outer hold ends.
        EXPECT_TRUE(HeldOpen(path)); // the outer hold keeps it
        DebugLog("outer\n");
    }
    EXPECT_FALSE(HeldOpen(path));
    try {
        CDebugLogHold hold;
        DebugLog("thrown\n");
        throw 1;
    } catch (int) {
    }
    // The hold also ends when its scope is left by an exception.
    EXPECT_FALSE(HeldOpen(path));
    EXPECT_EQ((std::vector<std::string>{"inner\r\n", "outer\r\n", "thrown\r\n"}), EntryTexts(ReadAll(path)));
    SetDebugLogFile("");
}

TEST(DebugLog, NewLogFileDuringAHoldClosesTheOldOne)
{
    ScratchFile first("first.log"), second("second.log");
    SetDebugLogFile(first);
    {
        CDebugLogHold hold;
        DebugLog("one\n");
        // Switching files during a hold closes the first file and keeps the hold on the new one.
        // Setting "" then closes that one too and drops "three".
        SetDebugLogFile(second);
        EXPECT_FALSE(HeldOpen(first));
        DebugLog("two\n");
        EXPECT_TRUE(HeldOpen(second));
        // Switched off: nothing is written and nothing stays open.
        SetDebugLogFile("");
        DebugLog("three\n");
        EXPECT_FALSE(HeldOpen(second));
    }
    EXPECT_EQ(std::vector<std::string>{"one\r\n"}, EntryTexts(ReadAll(first)));
    EXPECT_EQ(std::vector<std::string>{"two\r\n"}, EntryTexts(ReadAll(second)));
}

TEST(DebugLog, CheckerRoleForcesTheLogOnInTemp)
{
    CString expected = TempFolder() + "K480IITool.log";
    CString before = GetDebugLogFile();
    // Role 2 returns 0 and leaves the log path as it was. Role 4 returns 1, points the log at a
    // file in the temp folder, and deletes that file's earlier contents.
    EXPECT_EQ(0, SetupDebugLogForRole(2, 0));
    EXPECT_STREQ(before, GetDebugLogFile());

    WriteAll(expected, "previous run\r\n");
    EXPECT_EQ(1, SetupDebugLogForRole(4, 0));
    EXPECT_STREQ(expected, GetDebugLogFile());
    EXPECT_FALSE(FileExists(expected));
    DebugLog("checker\n");
    EXPECT_EQ(std::string::npos, ReadAll(expected).find("previous run"));
    EXPECT_NE(std::string::npos, ReadAll(expected).find(" : checker\r\n"));
    DeleteFileA(expected);
}

TEST(OvnTrace, StampHasTheFixedForm)
{
    SYSTEMTIME st = Time(2024, 3, 5, 7, 8, 9, 12);
    // Unlike the debug stamp, the date and time are zero-padded, the id is lower-case hex
    // zero-padded to eight digits in brackets, and two spaces surround it.
    EXPECT_STREQ("2024/03/05 07:08:09.012  [000000ab]  ", FormatTraceStamp(st, 0xAB));
}

TEST(OvnTrace, TimeCarriesThroughTheCalendar)
{
    struct Case {
        WORD y, mo, d, h, mi, s, ms;
        LONGLONG add;
        WORD ey, emo, ed, eh, emi, es, ems;
    } cases[] = {
        {2023, 6, 14, 23, 30, 0, 0, 61 * 60 * 1000LL, 2023, 6, 15, 0, 31, 0, 0},
        {2023, 12, 31, 23, 59, 59, 999, 1, 2024, 1, 1, 0, 0, 0, 0},
        {2024, 2, 28, 12, 0, 0, 500, 24 * 3600 * 1000LL, 2024, 2, 29, 12, 0, 0, 500},
        {2023, 2, 28, 12, 0, 0, 0, 24 * 3600 * 1000LL, 2023, 3, 1, 12, 0, 0, 0},
        {2023, 1, 1, 0, 0, 0, 0, 0, 2023, 1, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SYSTEMTIME st = {};
        st.wYear = c.y;
        st.wMonth = c.mo;
        st.wDay = c.d;
        st.wHour = c.h;
        st.wMinute = c.mi;
        st.wSecond = c.s;
        st.wMilliseconds = c.ms;
        SYSTEMTIME r = AdvanceSystemTime(st, c.add);
        // Set after the call but before the checks, so any failed check names its case.
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.mo << "-" << c.d << " +" << c.add);
        EXPECT_EQ(c.ey, r.wYear);
        EXPECT_EQ(c.emo, r.wMonth);
        EXPECT_EQ(c.ed, r.wDay);
        EXPECT_EQ(c.eh, r.wHour);
        EXPECT_EQ(c.emi, r.wMinute);
        EXPECT_EQ(c.es, r.wSecond);
        EXPECT_EQ(c.ems, r.wMilliseconds);
    }
}

TEST(OvnTrace, DisabledTraceWritesNothing)
{
    COvnTrace trace;
    EXPECT_FALSE(trace.IsEnabled());
    EXPECT_STREQ("", trace.GetPath());
    // Printing to a disabled trace writes nothing and still reports success.
    EXPECT_TRUE(trace.Print("nothing %d", 1));
}

TEST(OvnTrace, OnlyTheFactoryRoleOpensTheTrace)
{
    // Every role tried here except 5 leaves the trace closed, with an empty path.
    for (int role : {0, 1, 2, 4, 6, 7}) {
        COvnTrace trace;
        EXPECT_FALSE(OpenTraceForRole(role, &trace)) << role;
        EXPECT_FALSE(trace.IsEnabled()) << role;
        EXPECT_STREQ("", trace.GetPath()) << role;
    }

    CString expected = TempFolder() + "ParvaneTool.log";
    // Deleting the file first means it holds only this run's lines: the start banner written on
    // opening, then the printed line.
    DeleteFileA(expected);
    COvnTrace trace;
    ASSERT_TRUE(OpenTraceForRole(5, &trace));
    EXPECT_STREQ(expected, trace.GetPath());
    EXPECT_TRUE(trace.Print("cfg.Probe start"));

    std::vector<std::string> lines = SplitCrLf(ReadAll(expected));
    ASSERT_EQ(2u, lines.size());
    // Groups 1 to 3 are the date, group 4 is the thread id, and group 5 is the text after the
    // stamp.
    const std::regex line(R"((\d{4})/(\d\d)/(\d\d) \d\d:\d\d:\d\d\.\d{3}  \[([0-9a-f]{8})\]  (.*))");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, line)) << lines[0];
    EXPECT_EQ("----ParvaneTool start----", m[5].str());
    EXPECT_EQ(GetCurrentThreadId(), std::stoul(m[4].str(), nullptr, 16));
    SYSTEMTIME now;
    GetLocalTime(&now);
    EXPECT_EQ(now.wYear, std::stoi(m[1].str()));
    ASSERT_TRUE(std::regex_match(lines[1], m, line)) << lines[1];
    EXPECT_EQ("cfg.Probe start", m[5].str());
    DeleteFileA(expected);
}

TEST(CStopWatch, MeasuresOnlyWhenStarted)
{
    CStopWatch idle;
    // Stop on a watch that was never started returns 0.
    EXPECT_EQ(0, idle.Stop());
    EXPECT_EQ(0, idle.GetElapsedMs());

    CStopWatch w;
    w.Start();
    Sleep(50);
    int us = w.Stop(); // microseconds by default
    // Sleep(50) should give about 50000 µs. The bounds are loose to allow for timer granularity
    // and scheduling.
    EXPECT_GE(us, 40000);
    EXPECT_LT(us, 5000000);
    EXPECT_EQ(us / 1000, w.GetElapsedMs());
    w.m_bMicroseconds = 0;
    // A second Stop with no new Start still measures from the first Start, so it is at least the
    // 50 ms slept. With m_bMicroseconds cleared, the result is in milliseconds.
    int ms = w.Stop();
    EXPECT_GE(ms, 40);
    EXPECT_LT(ms, 5000);
    EXPECT_EQ(ms, w.GetElapsedMs());
}

TEST(Logs, NullFormatWritesABareEntry)
{
    // The volatile pointer keeps the null from being known at compile time, so both calls get it
    // at run time.
    const char* volatile none = nullptr;

    ScratchFile path("nullformat.log");
    SetDebugLogFile(path);
    // A null format returns 0 and writes only the stamp, so the whole file matches the stamp
    // pattern exactly.
    EXPECT_EQ(0, DebugLog(none));
    std::smatch m;
    std::string all = ReadAll(path);
    ASSERT_TRUE(std::regex_match(all, m, kDebugStamp)) << all;

    COvnTrace trace;
    ASSERT_TRUE(trace.OpenInTemp("nullformat-trace.log"));
    // Deleting the file leaves it holding only the Print output: a stamp, then a CR LF with no
    // text.
    DeleteFileA(trace.GetPath());
    EXPECT_TRUE(trace.Print(none));
    std::string line = ReadAll(trace.GetPath());
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\S+ \S+  \[[0-9a-f]{8}\]  \r\n)"))) << line;
    DeleteFileA(trace.GetPath());
    SetDebugLogFile("");
}

TEST(OvnTrace, UnwritableFileIsReported)
{
    COvnTrace trace;
    // Opening succeeds even though the folder is missing. The failure shows only when Print
    // returns false.
    ASSERT_TRUE(trace.OpenInTemp("no-such-folder\\trace.log"));
    EXPECT_FALSE(trace.Print("lost"));
}
