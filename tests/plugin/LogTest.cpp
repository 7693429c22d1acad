// The plug-ins' log: its switch, its lines and where it refuses to write.
#include "PluginFixture.h"
#include "SvcLog.h"

#include <regex>

namespace {

class PluginLog : public PluginTest {
protected:
    // Re-asks GetLogPath on each call, so after MarkServiceSide the same helper names the service
    // side's file.
    std::wstring LogFile() const { return WideOf(GetLogPath()); }
    bool LogExists() const { return GetFileAttributesW(LogFile().c_str()) != INVALID_FILE_ATTRIBUTES; }
    // The log as text of the build's form, turned into UTF-16.
    std::wstring LogText() const
    {
        const std::string bytes = ReadWholeFile(LogFile());
#ifdef SVC_ZDK
        return WideOf(bytes);
#else
        // Outside SVC_ZDK the bytes are taken as raw UTF-16LE code units; an odd last byte is
        // dropped by the halving, so 9 bytes give 4 characters.
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
#endif
    }
};

TEST_F(PluginLog, SwitchOffWritesNoFile)
{
    struct Case {
        const char* what;
        DWORD type;
        DWORD data;
    };
    // The cases share one key and run in order: "missing" runs before the test writes the value,
    // "zero" writes DWORD 0, and "text" replaces it with the string "1", which must not count as
    // on either; data is ignored for REG_SZ.
    const Case cases[] = {{"missing", REG_NONE, 0}, {"zero", REG_DWORD, 0}, {"text", REG_SZ, 0}};
#ifdef SVC_ZDK
    const std::wstring key = L"Software\\Tarvo Electronics Inc.\\TX-K480";
    const wchar_t* value = L"writelog";
#else
    const std::wstring key = L"Software\\Tarvo Electronics Inc.\\TXSvc";
    const wchar_t* value = L"WriteLog";
#endif
    for (const Case& c : cases) {
        if (c.type == REG_DWORD)
            SetDword(HKEY_LOCAL_MACHINE, key, value, c.data);
        else if (c.type == REG_SZ)
            SetText(HKEY_LOCAL_MACHINE, key, value, L"1");
        // The switch is read again after each registry change, and the print that follows must
        // leave no file while it reads off.
        ReadLogSwitch();
        LogPrintf(_T("not written %d"), 1);
        EXPECT_FALSE(IsLogOn()) << c.what;
        EXPECT_FALSE(LogExists()) << c.what;
    }
}

TEST_F(PluginLog, LineHasStampThreadAndText)
{
    UseLog(true);
    // The error code is planted before logging so the test can check that LogPrintf leaves the
    // caller's last error as it found it.
    SetLastError(1234);
    LogPrintf(_T("ini file path is %s (%d)"), _T("C:\\x\\y.ini"), 7);
    EXPECT_EQ(1234u, GetLastError()) << "the caller's last error survives";
    LogPrintf(_T("second"));
    const std::string bytes = ReadWholeFile(LogFile());
#ifndef SVC_ZDK
    ASSERT_GE(bytes.size(), 4u);
    // UTF-16LE without a byte-order mark: the file starts with "\r\n".
    EXPECT_EQ(std::string("\r\0\n\0", 4), bytes.substr(0, 4));
#else
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ("\r\n", bytes.substr(0, 2));
#endif
    wchar_t id[16];
    // Eight characters of upper-case hex, space-padded; thread 0x1A4 gives "     1A4", as the
    // line's "Thread ID(...)" must show.
    swprintf(id, 16, L"%8X", (unsigned)GetCurrentThreadId());
    // Each line begins with CRLF, then a date with month and day padded by a space to two places,
    // a time to milliseconds, three spaces and the thread id.
    const std::wstring stamp = L"\\r\\n\\d{4}/[ \\d]\\d/[ \\d]\\d [ \\d]\\d:\\d\\d:\\d\\d\\.\\d{3}   Thread ID\\(" +
                               std::wstring(id) + L"\\) : ";
    // regex_match needs the whole file to match, so nothing may stand before the first line or
    // after "second".
    const std::wregex line(stamp + L"ini file path is C:\\\\x\\\\y\\.ini \\(7\\)" + stamp + L"second");
    EXPECT_TRUE(std::regex_match(LogText(), line)) << "log: " << testing::PrintToString(LogText());
}

TEST_F(PluginLog, LongTextIsWrittenWhole)
{
    UseLog(true);
    // The find asks for all 5000 characters followed by the bar, so any cut in the middle of the
    // text fails it.
    const tstring text(5000, _T('x'));
    LogPrintf(_T("%s|"), text.c_str());
    EXPECT_NE(std::wstring::npos, LogText().find(std::wstring(5000, L'x') + L"|"));
}

TEST_F(PluginLog, SwitchStaysOnOnceOn)
{
    UseLog(true);
    // Turning the switch off after it was on must leave logging running; the next line is expected
    // in the file.
    UseLog(false);
    EXPECT_TRUE(IsLogOn());
    LogPrintf(_T("still"));
    EXPECT_NE(std::wstring::npos, LogText().find(L"still"));
}

TEST_F(PluginLog, MissingFolderIsNotCreated)
{
    UseLog(true);
#ifdef SVC_ZDK
    RemoveTree(Folder());
#else
    RemoveTree(std::wstring(L"C:\\tx_svc"));
#endif
    LogPrintf(_T("lost"));
    // The folder was removed after the switch went on; LogPrintf must not make it again.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(LogFolder().c_str()));
}

TEST_F(PluginLog, HardLinkedFileGetsNoLine)
{
    UseLog(true);
    LogPrintf(_T("first"));
    const std::wstring other = Folder() + L"\\elsewhere.log";
    // The log file now has a second name, and further lines must not reach it under either name.
    ASSERT_TRUE(CreateHardLinkW(other.c_str(), LogFile().c_str(), NULL)) << GetLastError();
    const std::string before = ReadWholeFile(other);
    LogPrintf(_T("through the link"));
    EXPECT_EQ(before, ReadWholeFile(other));
    EXPECT_EQ(std::wstring::npos, LogText().find(L"through the link"));
}

#ifndef SVC_ZDK
TEST_F(PluginLog, ServiceSideWritesItsOwnFile)
{
    UseLog(true);
    EXPECT_EQ(L"C:\\tx_svc\\tx_svc2.log", LogFile());
    LogPrintf(_T("user side"));
    MarkServiceSide();
    EXPECT_EQ(L"C:\\tx_svc\\tx_svc.log", LogFile());
    LogPrintf(_T("service side"));
    // The user side's file holds UTF-16LE, so "user" is sought as eight bytes with zeros between
    // the letters.
    EXPECT_NE(std::string::npos, ReadWholeFile(std::wstring(L"C:\\tx_svc\\tx_svc2.log")).find("u\0s\0e\0r\0", 0, 8));
    EXPECT_NE(std::wstring::npos, LogText().find(L"service side"));
    EXPECT_EQ(std::wstring::npos, LogText().find(L"user side"));
}

TEST_F(PluginLog, SymlinkedFolderGetsNoLine)
{
    UseLog(true);
    const std::wstring target = Folder() + L"\\real";
    ASSERT_TRUE(CreateDirectoryW(target.c_str(), NULL));
    RemoveTree(std::wstring(L"C:\\tx_svc"));
    // The log folder becomes a symbolic link to a real folder, and the log must not follow it
    // there.
    ASSERT_TRUE(MakeSymlink(target, L"C:\\tx_svc"));
    LogPrintf(_T("redirected"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((target + L"\\tx_svc2.log").c_str()));
}
#else
TEST_F(PluginLog, ZdkWritesAnsiIntoTheTemporaryFolder)
{
    UseLog(true);
    EXPECT_EQ(Folder() + L"\\TX-K480Svc.log", LogFile());
    LogPrintf("%s", "ansi");
    const std::string bytes = ReadWholeFile(LogFile());
    EXPECT_NE(std::string::npos, bytes.find(" : ansi"));
    // The ZDK build writes single-byte text, so a UTF-16 pattern such as "a\0n" must not be in the
    // file.
    EXPECT_EQ(std::string::npos, bytes.find(std::string("a\0n", 3)));
}
#endif

}  // namespace
