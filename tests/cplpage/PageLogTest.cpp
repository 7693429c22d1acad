// The page log: its switch, its file and line format, rotation, and the
// length limit of one message.
#include "StaticPageFixture.h"
#include "HandleOwner.h"

#include "PageLog.h"

#include <regex>

namespace {

// Each test ends the log and removes its file, so the next test starts with neither an open log
// nor an old file.
class PageLogTest : public StaticPage {
protected:
    void TearDown() override
    {
        EndLog();
        RemovePageLog();
    }
    // CREATE_ALWAYS truncates an existing file, so the file ends up exactly size bytes of 'x'.
    void WriteFileOfSize(const std::wstring& path, DWORD size)
    {
        CHandle h(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(h.IsValid());
        std::vector<char> bytes(size, 'x');
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(h, bytes.data(), size, &written, nullptr));
    }
    // Returns -1 when the file does not exist, which no real size can equal.
    LONGLONG FileSize(const std::wstring& path)
    {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
            return -1;
        return ((LONGLONG)data.nFileSizeHigh << 32) | data.nFileSizeLow;
    }
};

}  // namespace

// Only a REG_DWORD other than 0 switches the log on.
TEST_F(PageLogTest, SwitchDecidesWhetherTheFileIsWritten)
{
    struct Case {
        const char* what;
        // A type of 0 means the case writes no value, which leaves the just-deleted value absent.
        DWORD type;  // 0: value missing
        const void* data;
        DWORD size;
        bool written;
    };
    const DWORD one = 1, zero = 0, seven = 7;
    const wchar_t text[] = L"1";
    const Case cases[] = {
        {"dword 1", REG_DWORD, &one, sizeof one, true},
        {"dword 7", REG_DWORD, &seven, sizeof seven, true},
        {"dword 0", REG_DWORD, &zero, sizeof zero, false},
        {"missing", 0, nullptr, 0, false},
        {"string", REG_SZ, text, sizeof text, false},
        {"binary", REG_BINARY, &one, sizeof one, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HKEY h = nullptr;
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, PrivateMachineKey::kLogKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                        nullptr);
        // Deleting the value first stops the previous case's setting from reaching this one.
        RegDeleteValueW(h, L"writelog");
        RegCloseKey(h);
        if (c.type)
            keys.Set(PrivateMachineKey::kLogKey, L"writelog", c.type, c.data, c.size);
        RemovePageLog();
        // Enumerate(false) refuses the page and the export reports failure, but the log switch is
        // still read.
        EXPECT_FALSE(host.Enumerate(false));
        EXPECT_EQ(c.written, IsLogOn() != FALSE);
        EXPECT_EQ(c.written, GetFileAttributesW(PageLogPath().c_str()) != INVALID_FILE_ATTRIBUTES);
        EndLog();
    }
}

// Enumerate(true) gives a start line and an end line, which the final count of two messages
// checks.
TEST_F(PageLogTest, LinesAreStampedUtf16WithoutByteOrderMark)
{
    EXPECT_TRUE(host.Enumerate(true));
    std::string raw = ReadWholeFile(PageLogPath());
    ASSERT_GE(raw.size(), 4u);
    EXPECT_FALSE((BYTE)raw[0] == 0xFF && (BYTE)raw[1] == 0xFE);
    EXPECT_EQ('2', raw[0]);  // the year's first digit, low byte first
    EXPECT_EQ('\0', raw[1]);
    std::wstring text = ReadPageLog();
    // Keeps the first line together with its CRLF, because the pattern requires it at the end.
    std::wstring first = text.substr(0, text.find(L"\r\n") + 2);
    // Date and time fields have no zero padding. The bracket holds the thread id in lowercase hex
    // and then in decimal.
    std::wregex line(L"(\\d{4})/(\\d{1,2})/(\\d{1,2}) \\d{1,2}:\\d{1,2}:\\d{1,2};\\d{1,3} "
                     L"\\[0x([0-9a-f]+), (\\d+)\\]EnumStiPropPages\\(\\) start\r\n");
    std::wsmatch m;
    ASSERT_TRUE(std::regex_match(first, m, line)) << Narrow(first);
    SYSTEMTIME now;
    GetLocalTime(&now);
    EXPECT_EQ(now.wYear, std::stoi(m[1].str()));
    // Both the hex and the decimal ids must be the id of the thread that ran the enumeration.
    EXPECT_EQ(GetCurrentThreadId(), std::stoul(m[4].str(), nullptr, 16));
    EXPECT_EQ(GetCurrentThreadId(), std::stoul(m[5].str()));
    std::vector<std::wstring> messages = PageLogMessages();
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ(L"EnumStiPropPages() end", messages[1]);
}

TEST(PageLogStamp, FormatsLocalTimeAndThread)
{
    SYSTEMTIME st = {};
    st.wYear = 2024, st.wMonth = 3, st.wDay = 7, st.wHour = 9, st.wMinute = 5, st.wSecond = 0;
    st.wMilliseconds = 42;
    WCHAR out[128];
    FormatLogStamp(st, 0x1A2B, out, 128);
    // 0x1A2B is 6699 in decimal, so the same id appears both ways. A minute of 5 prints as "5" and
    // a second of 0 as "0", with no padding.
    EXPECT_STREQ(L"2024/3/7 9:5:0;42 [0x1a2b, 6699]", out);
}

// A file past 1024000 bytes is moved to ".old" before the next line.
TEST_F(PageLogTest, RotatesOnlyPastTheLimit)
{
    struct Case {
        DWORD size;
        bool rotates;
    } cases[] = {{PageLogRotateSize + 1, true}, {PageLogRotateSize, false}, {10, false}};
    const std::wstring path = PageLogPath();
    const std::wstring old = path + L".old";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        RemovePageLog();
        // A 3-byte ".old" file shows whether it was replaced. After a rotation it takes on the
        // log's former size.
        WriteFileOfSize(old, 3);
        WriteFileOfSize(path, c.size);
        AppendLogLine(L"next", PageLogBaseName);
        std::wstring text = ReadPageLog();
        if (c.rotates) {
            EXPECT_EQ((LONGLONG)c.size, FileSize(old));
            ASSERT_GT(text.size(), 6u);
            EXPECT_EQ(L"next\r\n", text.substr(text.size() - 6));
            // The new file starts with a fresh stamp, so its first character is the year's leading
            // '2'.
            EXPECT_EQ(L'2', text[0]);
        } else {
            EXPECT_EQ(3, FileSize(old));
            // Without rotation, the line is appended and the file grows past its seeded size.
            EXPECT_GT(FileSize(path), (LONGLONG)c.size);
        }
    }
}

TEST_F(PageLogTest, LongMessageIsCutTo1023Characters)
{
    InitLog();
    ASSERT_TRUE(IsLogOn());
    // 2000 characters go through "%s", and only the first 1023 reach the file.
    std::wstring message(2000, L'm');
    LogPrintf(L"%s", message.c_str());
    std::vector<std::wstring> messages = PageLogMessages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(std::wstring(1023, L'm'), messages[0]);
}
