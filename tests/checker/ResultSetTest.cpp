// The checker's result lines, status texts and ini file.
#include "CheckProcStatusManager.h"
#include "CheckTemplatePropertyPage.h"
#include "CheckerIni.h"
#include "Localization.h"
#include "ResultSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Walks the set from head to tail through POSITION and copies each line.
std::vector<std::string> Lines(CResultSet& set)
{
    std::vector<std::string> out;
    for (POSITION pos = set.GetHeadPosition(); pos;)
        out.push_back((LPCSTR)set.GetNext(pos));
    return out;
}

// A page without a window: its records and status texts stay in its lists.
class PageWithoutWindow : public CCheckTemplatePropertyPage {
public:
    // Built on the firmware page's template but never created as a window, so the status texts
    // stay in m_statusList where Status can read them.
    PageWithoutWindow(CResultSet* set, const char* name)
        : CCheckTemplatePropertyPage(IDD_PSP_FIRMWARE_CHECK, set), m_name(name)
    {
    }
    CString GetName() override { return m_name; }
    std::vector<std::string> Status()
    {
        std::vector<std::string> out;
        for (POSITION pos = m_statusList.GetHeadPosition(); pos;)
            out.push_back((LPCSTR)m_statusList.GetNext(pos));
        return out;
    }

private:
    CString m_name;
};

} // namespace

// Item lines have the form "<page>.<item>.result=<value>". RecordOK on the page removes them and
// appends the page line at the tail, while the other page's line stays first.
TEST(ResultSet, PageResultReplacesItsItemLines)
{
    CResultSet set;
    PageWithoutWindow page(&set, "Sensor Check");
    PageWithoutWindow other(&set, "Motor Check");
    other.RecordNG();
    page.RecordItem("Sensor ON check", "OK");
    page.RecordItem("Sensor Off check", "OK");
    EXPECT_EQ((std::vector<std::string>{"Motor Check.result=NG", "Sensor Check.Sensor ON check.result=OK",
                                        "Sensor Check.Sensor Off check.result=OK"}),
              Lines(set));
    page.RecordOK();
    EXPECT_EQ((std::vector<std::string>{"Motor Check.result=NG", "Sensor Check.result=OK"}), Lines(set));
    // IsPageNG reads only the page's own result line.
    EXPECT_FALSE(page.IsPageNG());
    EXPECT_TRUE(other.IsPageNG());
}

TEST(ResultSet, RecordingRemovesEveryKeyThatBeginsWithIt)
{
    CResultSet set;
    // "CMOS Checker" begins with "CMOS Check", so recording removes this line too: the match is on
    // the prefix alone, with no separator required.
    set.AddTail("CMOS Checker.result=OK");
    set.AddTail("CMOS Check.Front Red LED Response test - Back Red data.result=NG");
    set.AddTail("USS Check.result=OK");
    PageWithoutWindow page(&set, "CMOS Check");
    page.RecordNG();
    // The new page line is appended after the lines that remain.
    EXPECT_EQ((std::vector<std::string>{"USS Check.result=OK", "CMOS Check.result=NG"}), Lines(set));
    // ClearPageResults removes the page line as well and adds nothing.
    page.ClearPageResults();
    EXPECT_EQ((std::vector<std::string>{"USS Check.result=OK"}), Lines(set));
}

TEST(ResultSet, AllOK)
{
    // An empty set is all OK. A value of NG makes the set fail, but "NGX" does not count as NG.
    // The case with the line that has no equals sign also holds a CMOS NG, so that line does not
    // decide the result.
    struct Case {
        std::vector<const char*> lines;
        BOOL allOK;
    } cases[] = {
        {{}, TRUE},
        {{"Motor Check.result=NG"}, FALSE},
        {{"Motor Check.result=OK", "Sensor Check.result=OK"}, TRUE},
        {{"Motor Check.result=OK", "no equals sign NG", "CMOS Check.result=NG"}, FALSE},
        {{"Firmware Version Check.result=NGX"}, TRUE},
    };
    for (const Case& c : cases) {
        CResultSet set;
        for (const char* line : c.lines)
            set.AddTail(line);
        // Each case is identified in the failure message by its number of lines.
        EXPECT_EQ(c.allOK, set.AllOK()) << c.lines.size();
    }
}

TEST(ResultSet, LookupTakesTheFirstLineOfTheKey)
{
    CResultSet set;
    set.AddTail("Sensor Check.Sensor ON check.result=OK");
    set.AddTail("Sensor Check.result=NG");
    set.AddTail("Sensor Check.result=OK");
    // Only "<key>.result=" lines count for a lookup, so the item line is skipped and the first
    // page line gives NG. A key with no line gives an empty string.
    EXPECT_EQ(CString("NG"), set.Lookup("Sensor Check"));
    EXPECT_EQ(CString(""), set.Lookup("Motor Check"));
    // Text joins every line, duplicates included, each ending in "\n".
    EXPECT_EQ(CString("Sensor Check.Sensor ON check.result=OK\nSensor Check.result=NG\nSensor Check.result=OK\n"),
              set.Text());
}

TEST(StatusManager, PostStatusLinesPostsTheTextSoFarAfterEveryEntry)
{
    CResultSet set;
    PageWithoutWindow page(&set, "CMOS Check");
    CCmosCheckStatusMessanger messenger(&page);
    const char* lines[] = {"CMOSのチェック", "完了", nullptr};
    // The array ends with nullptr. After each entry the page receives the whole translated text so
    // far, with "\r\n" after each line.
    messenger.PostStatusLines(lines);
    std::string first = (LPCSTR)TranslateString("CMOSのチェック");
    std::string second = (LPCSTR)TranslateString("完了");
    EXPECT_EQ((std::vector<std::string>{first + "\r\n", first + "\r\n" + second + "\r\n"}), page.Status());

    // A manager built without a page posts nothing and returns 0.
    CCheckProcStatusManager none;
    EXPECT_EQ(0, none.PostStatus("x"));
}

// The upper-case path with only the program's own extension turned into
// ".INI": folders whose names hold ".exe" are where the program lies.
TEST(ToolIni, OnlyTheProgramsOwnExtensionBecomesIniInTheUpperCasePath)
{
    // Only the last extension is replaced: "TulmoToolII.exe.exe" keeps its first ".EXE". The case
    // of the whole path, drive letter included, is raised, and forward slashes and UNC prefixes
    // are kept as they are.
    const struct {
        const char* program;
        const char* ini;
    } cases[] = {
        {"C:\\Tools\\TulmoToolII.exe", "C:\\TOOLS\\TULMOTOOLII.INI"},
        {"C:\\a.Exe", "C:\\A.INI"},
        {"C:\\Tools.exe.old\\TulmoToolII.exe", "C:\\TOOLS.EXE.OLD\\TULMOTOOLII.INI"},
        {"c:\\tools\\k480.exe.d\\TulmoToolII.exe", "C:\\TOOLS\\K480.EXE.D\\TULMOTOOLII.INI"},
        {"C:\\x.exe\\y.EXE\\TulmoToolII.exe", "C:\\X.EXE\\Y.EXE\\TULMOTOOLII.INI"},
        {"C:\\Tools\\TulmoToolII.exe.exe", "C:\\TOOLS\\TULMOTOOLII.EXE.INI"},
        {"C:\\Tools\\Tool.exeold.exe", "C:\\TOOLS\\TOOL.EXEOLD.INI"},
        // Another extension, or none: never the program itself.
        {"C:\\Tools\\TulmoToolII.bin", "C:\\TOOLS\\TULMOTOOLII.INI"},
        {"C:\\Tools.exe\\TulmoToolII", "C:\\TOOLS.EXE\\TULMOTOOLII.INI"},
        {"\\\\server\\share.exe\\tool.exe", "\\\\SERVER\\SHARE.EXE\\TOOL.INI"},
        {"C:/Tools.exe/tool.exe", "C:/TOOLS.EXE/TOOL.INI"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.ini, (const char*)MakeToolIniPath(c.program)) << c.program;
}

TEST(ToolIni, MissingFileOrSectionGivesTheDefaults)
{
    // With no such section in the tool ini, both readers return the default they were given.
    EXPECT_EQ(200, ReadToolIniInt("No Such Section", "WaitTime", 200));
    EXPECT_EQ(CString("????"), ReadToolIniString("No Such Section", "MAIN", "????"));
}
