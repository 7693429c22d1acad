// The factory tool's computations: the checksum sections and their
// comparison, the indicators, the serial field, the keys and the
// application's file and command line.
#include "CFileDialog.h"
#include "FactoryApplication.h"
#include "FactoryIndicators.h"
#include "FactoryKeys.h"
#include "FactorySerialNumber.h"
#include "TulmoToolIIResource.h"
#include "ZentapChecksums.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

TEST(ZentapChecksums, SectionsSumTheirAreasInTableOrderModulo2To32)
{
    std::vector<std::pair<DWORD, DWORD>> asked;
    DWORD sums[ZentapSectionCount] = {};
    ReadZentapSections(
        [&](DWORD start, DWORD length) {
            asked.push_back({start, length});
            // Large enough that section 1's four values wrap around.
            return start == 0x11000000 ? 0x1234u : 0x40000000u + (start >> 20);
        },
        sums);
    const std::vector<std::pair<DWORD, DWORD>> expected = {
        {0x10000000, 0x10000},  {0x10010000, 0x60000},  {0x10100000, 0x400000},
        {0x10500000, 0x300000}, {0x10800000, 0x800000}, {0x11000000, 0x800000}};
    EXPECT_EQ(expected, asked);
    // The first four areas each give 0x40000000 plus start >> 20. The four 0x40000000 parts add to
    // 2^32 and wrap to zero, leaving 0x100 + 0x100 + 0x101 + 0x105 in section 1.
    EXPECT_EQ((DWORD)(0x100u + 0x100u + 0x101u + 0x105u), sums[0]);
    // Section 2 is the single area at 0x10800000, so its sum is 0x40000000 + 0x108.
    EXPECT_EQ(0x40000108u, sums[1]);
    // Section 3 is the single area at 0x11000000, for which the reader answers 0x1234.
    EXPECT_EQ(0x1234u, sums[2]);
}

TEST(ZentapChecksums, KeysSectionsAndTexts)
{
    EXPECT_STREQ("ZENTAP1", GetZentapIniKey(1));
    EXPECT_STREQ("ZENTAP3", GetZentapIniKey(3));
    // An index past the three sections gets no key name.
    EXPECT_STREQ("", GetZentapIniKey(4));
    EXPECT_STREQ("Firmware Version Check", GetZentapIniSection(FALSE));
    EXPECT_STREQ("Firmware Version Check Mac", GetZentapIniSection(TRUE));
    // Sums are shown as eight lower-case hex digits with leading zeros, so 0xABCD becomes
    // 0000abcd.
    EXPECT_STREQ("0000abcd", (LPCSTR)FormatZentapChecksum(0xABCD));
    EXPECT_STREQ("fedcba98", (LPCSTR)FormatZentapChecksum(0xFEDCBA98));
    EXPECT_STREQ("Zentap Section2 CheckSum MissMatch", (LPCSTR)MakeZentapMismatchText(2));
}

TEST(ZentapChecksums, TheFirstDifferingSectionIsNamedCaseAside)
{
    // FindZentapMismatch returns the 1-based number of the first section whose shown and expected
    // texts differ, or 0 when all three agree.
    struct Case {
        const char* name;
        const char* shown[3];
        const char* expected[3];
        int mismatch;
    } cases[] = {
        {"all equal", {"0000abcd", "12345678", "ffffffff"}, {"0000abcd", "12345678", "ffffffff"}, 0},
        {"lower-case ini, upper-case shown", {"0000ABCD", "DEADBEEF", "00000001"}, {"0000abcd", "deadbeef", "00000001"}, 0},
        {"missing value never matches", {"0000abcd", "12345678", "00000000"}, {"0000abcd", "12345678", "????"}, 3},
        {"first of two differences", {"0000abcd", "12345678", "00000000"}, {"0000abcd", "12345679", "1"}, 2},
        {"section 1", {"0000abcd", "1", "2"}, {"0000abce", "1", "2"}, 1},
        {"a longer text differs", {"0000abcd", "1", "2"}, {"0000abcd ", "1", "2"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CString shown[3], expected[3];
        for (int i = 0; i < 3; ++i) {
            shown[i] = c.shown[i];
            expected[i] = c.expected[i];
        }
        EXPECT_EQ(c.mismatch, FindZentapMismatch(shown, expected));
    }
}

TEST(FactoryIndicators, EachBitDrivesItsOwnControlAndPictures)
{
    size_t n = 0;
    const FactoryIndicator* p = GetFactoryIndicators(&n);
    // The table holds ten indicators in its own order, not in bit order: bit 27 comes after bit
    // 24.
    ASSERT_EQ(10u, n);
    const struct {
        int bit, control, set, clear;
    } expected[] = {
        {31, 1250, 230, 231}, {30, 1251, 233, 234}, {29, 1192, 238, 236}, {28, 1193, 242, 243},
        {26, 1023, 229, 226}, {24, 1025, 227, 228}, {27, 1318, 248, 249}, {23, 1026, 250, 251},
        {22, 1027, 254, 255}, {21, 2000, 276, 277},
    };
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(expected[i].bit);
        EXPECT_EQ(1u << expected[i].bit, p[i].dwBit);
        EXPECT_EQ(expected[i].control, p[i].nControlId);
        // Only its own bit counts.
        EXPECT_EQ(expected[i].set, FactoryIndicatorBitmap(p[i], 1u << expected[i].bit));
        EXPECT_EQ(expected[i].clear, FactoryIndicatorBitmap(p[i], ~(1u << expected[i].bit)));
    }
    // The start-application bit is bit 22, the same bit that drives the indicator on control 1027.
    EXPECT_EQ(0x00400000u, (DWORD)FactoryStartApplicationBit);
}

TEST(FactorySerialNumber, TheLastEightCharactersThenZeroBytes)
{
    struct Case {
        const char* entry;
        bool ok;
        const char* kept;
    } cases[] = {
        {"ABCDEFGH", true, "ABCDEFGH"},
        {"XABCDEFGH", true, "ABCDEFGH"},
        {"0123456789ABCDEFGHIJ", true, "CDEFGHIJ"},
        {"ABCDEFG", false, ""},
        {"", false, ""},
    };
    // Entries under eight characters are refused. Longer ones keep their last eight, so the
    // 20-character entry keeps "CDEFGHIJ".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        CString kept;
        BYTE field[16];
        // The 0xCC fill shows whether a refused entry left the field untouched.
        std::memset(field, 0xCC, sizeof field);
        ASSERT_EQ(c.ok, MakeFactorySerialField(c.entry, &kept, field) != FALSE);
        if (!c.ok) {
            EXPECT_EQ(0xCC, field[0]) << "nothing is built for a refused entry";
            continue;
        }
        EXPECT_STREQ(c.kept, (LPCSTR)kept);
        EXPECT_EQ(0, std::memcmp(field, c.kept, 8));
        // The 16-byte field is the eight kept characters followed by eight zero bytes.
        for (int i = 8; i < 16; ++i)
            EXPECT_EQ(0, field[i]) << i;
    }
}

TEST(FactoryKeys, KeypadAndEditKeys)
{
    struct Case {
        UINT vk;
        BOOL inEdit;
        int action;
    } cases[] = {
        {VK_NUMPAD1, FALSE, IDC_FACTORY_SET_SERIAL},     {VK_NUMPAD2, FALSE, IDC_FACTORY_ALL_ADJUST},
        {VK_NUMPAD3, FALSE, IDC_FACTORY_MOTOR},          {VK_NUMPAD4, FALSE, IDC_FACTORY_MEASURE_SPEED},
        {VK_NUMPAD5, FALSE, IDC_FACTORY_CHECKSUM},       {VK_NUMPAD6, FALSE, IDC_FACTORY_GOTO_APP},
        {VK_NUMPAD7, FALSE, IDC_FACTORY_SELECT_APP},     {VK_NUMPAD9, FALSE, IDCANCEL},
        {VK_NUMPAD8, FALSE, FactoryKeySwallow},          {VK_RETURN, FALSE, FactoryKeySwallow},
        {VK_ESCAPE, FALSE, FactoryKeySwallow},           {VK_NUMPAD0, FALSE, FactoryKeyPass},
        {'1', FALSE, FactoryKeyPass},                    {VK_TAB, FALSE, FactoryKeyPass},
        {VK_RETURN, TRUE, IDC_FACTORY_SET_SERIAL},       {VK_NUMPAD1, TRUE, FactoryKeyPass},
        {VK_ESCAPE, TRUE, FactoryKeyPass},               {VK_NUMPAD9, TRUE, FactoryKeyPass},
    };
    // Outside the serial edit, keypad 1 to 7 and 9 map to the buttons, and keypad 8, Return and
    // Esc are swallowed. Any other key passes on. Inside the edit, Return sets the serial and the
    // keypad keys and Esc pass on.
    for (const Case& c : cases)
        EXPECT_EQ(c.action, FactoryKeyCommand(c.vk, c.inEdit)) << c.vk << " in edit " << c.inEdit;
}

TEST(FactoryApplication, StoredWithoutExtensionRunQuotedWithIt)
{
    EXPECT_STREQ("C:\\Line\\App", (LPCSTR)StripApplicationExtension("C:\\Line\\App.exe"));
    // The dot in the folder name "v1.2" is left alone; only the file's own extension is removed.
    EXPECT_STREQ("C:\\Line v1.2\\App", (LPCSTR)StripApplicationExtension("C:\\Line v1.2\\App.exe"));
    EXPECT_STREQ("C:\\Line v1.2\\App", (LPCSTR)StripApplicationExtension("C:\\Line v1.2\\App"));
    // Only the last extension is removed: "App.tar.gz" keeps ".tar".
    EXPECT_STREQ("C:\\Line\\App.tar", (LPCSTR)StripApplicationExtension("C:\\Line\\App.tar.gz"));
    EXPECT_STREQ("C:\\Line v1.2\\App.exe", (LPCSTR)MakeApplicationFile("C:\\Line v1.2\\App", "exe"));
    // The command line quotes the path, so a folder name with spaces stays one argument.
    EXPECT_STREQ("\"C:\\Line v1.2\\App.exe\"", (LPCSTR)MakeApplicationCommandLine("C:\\Line v1.2\\App.exe"));
}

TEST(FactoryApplication, AFailedStartGivesTheSystemsError)
{
    DWORD error = 0;
    EXPECT_FALSE(RunApplicationAndWait("C:\\no such folder\\nothing.exe", &error));
    EXPECT_NE(0u, error);
    EXPECT_FALSE(SystemErrorText(error).IsEmpty());
    // The system's error text comes back as a single line, with no line break.
    EXPECT_EQ(std::string::npos, std::string((LPCSTR)SystemErrorText(error)).find('\n'));
}

TEST(FileDialogFilter, BarsBecomeNulsWithTwoAtTheEnd)
{
    const std::string f = MakeFileDialogFilter("exe File(*.exe)|*.exe|All Files(*.*)|*.*||");
    // Each bar becomes a NUL. The parts give 15+1+5+1+14+1+3 = 40 characters, followed by four
    // NULs: 44 in all.
    const std::string expected("exe File(*.exe)\0*.exe\0All Files(*.*)\0*.*\0\0\0\0", 44);
    EXPECT_EQ(expected, f);
}

TEST(FileDialogFilter, TheChooserSeamAnswersInPlaceOfTheSystem)
{
    CFileDialog seen(TRUE);
    // The chooser takes the place of the system's open dialog. It copies the extension and filter
    // the dialog was given, sets the chosen path itself, and answers IDOK.
    AfxSetFileDialogChooser([&](CFileDialog& dlg) {
        seen.m_strDefExt = dlg.m_strDefExt;
        seen.m_strFilter = dlg.m_strFilter;
        dlg.m_strPathName = "C:\\Line\\App.exe";
        return (INT_PTR)IDOK;
    });
    CFileDialog dlg(TRUE, "exe", nullptr, OFN_HIDEREADONLY, "exe File(*.exe)|*.exe||");
    EXPECT_EQ(IDOK, dlg.DoModal());
    // The chooser is cleared again so later dialogs are not answered by it.
    AfxSetFileDialogChooser(nullptr);
    EXPECT_STREQ("C:\\Line\\App.exe", (LPCSTR)dlg.GetPathName());
    // The file name and extension are both taken from the path the chooser set.
    EXPECT_STREQ("App.exe", (LPCSTR)dlg.GetFileName());
    EXPECT_STREQ("exe", (LPCSTR)dlg.GetFileExt());
    EXPECT_STREQ("exe", (LPCSTR)seen.m_strDefExt);
    EXPECT_STREQ("exe File(*.exe)|*.exe||", (LPCSTR)seen.m_strFilter);
}
