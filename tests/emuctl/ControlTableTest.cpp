// The table of controls (emulator/control/EmuControlTable.h) is the one
// source of the control surface: every row is bound by CEmuControl to the
// sti.dll export of its name, and every row with a verb is listed by emuctl's
// help and run by emuctl. A row added without its export, or with a verb
// emuctl does not run, fails here.
#include "EmuCtlCommands.h"
#include "ScannerFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

struct ControlRow {
    const char* exportName;
    const void* bound;
};

struct VerbRow {
    std::string verbs;
    std::string synopsis;
};

std::vector<VerbRow> VerbRows()
{
    std::vector<VerbRow> rows;
#define EMU_VERB(verbs, synopsis, what, Handler) rows.push_back({verbs, synopsis});
#define EMU_CONTROL(Name, Result, Params, V) V
#define EMU_COMMAND(V) V
#include "EmuControlTable.h"
#undef EMU_CONTROL
#undef EMU_COMMAND
#undef EMU_VERB
    return rows;
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    for (size_t at = 0; at < text.size();) {
        const size_t space = text.find(' ', at);
        const size_t end = space == std::string::npos ? text.size() : space;
        words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

class ControlTableTest : public ScannerTest {
protected:
    int Run(const std::vector<std::string>& args, std::string& out, std::string& err)
    {
        return RunEmuCommand(emu, args, out, err);
    }
    std::string Scenario()
    {
        std::string text(emu.DescribeScenario(nullptr, 0), '\0');
        emu.DescribeScenario(&text[0], (DWORD)text.size());
        return text;
    }
};

}  // namespace

TEST_F(ControlTableTest, EveryRowIsBoundToTheExportOfItsName)
{
    const ControlRow rows[] = {
#define EMU_CONTROL(Name, Result, Params, V) {"Emu" #Name, reinterpret_cast<const void*>(emu.Name)},
#define EMU_COMMAND(V)
#include "EmuControlTable.h"
#undef EMU_CONTROL
#undef EMU_COMMAND
    };
    HMODULE sti = GetModuleHandleW(L"sti.dll");
    ASSERT_NE(nullptr, sti);
    std::set<const void*> seen;
    for (const ControlRow& row : rows) {
        SCOPED_TRACE(row.exportName);
        EXPECT_NE(nullptr, row.bound);
        EXPECT_EQ(row.bound, reinterpret_cast<const void*>(GetProcAddress(sti, row.exportName)));
        EXPECT_TRUE(seen.insert(row.bound).second) << "two rows bound to one function";
    }
}

TEST_F(ControlTableTest, EveryVerbIsListedByHelpAndRunByEmuctl)
{
    std::string help, err;
    ASSERT_EQ(0, Run({"help"}, help, err)) << err;
    const std::vector<VerbRow> rows = VerbRows();
    ASSERT_FALSE(rows.empty());
    size_t listedAt = 0;
    std::set<std::string> verbs;
    for (const VerbRow& row : rows) {
        // Listed in the table's order.
        const size_t at = help.find("\n  " + row.synopsis, listedAt);
        EXPECT_NE(std::string::npos, at) << row.synopsis << "\n" << help;
        if (at != std::string::npos)
            listedAt = at;
        for (const std::string& verb : Words(row.verbs)) {
            SCOPED_TRACE(verb);
            EXPECT_TRUE(verbs.insert(verb).second) << "a verb in two rows";
            // Arguments no verb takes: the verb's own handler answers with
            // its own usage line, and nothing changes.
            const std::string before = Scenario();
            std::string out, usage;
            EXPECT_EQ(2, Run({verb, "?", "?", "?", "?", "?", "?", "?"}, out, usage));
            EXPECT_EQ("", out);
            EXPECT_NE(std::string::npos, usage.find("\nusage: emuctl " + row.synopsis + "\n")) << usage;
            EXPECT_EQ(before, Scenario());
        }
    }
    // And a word that is no row's verb is no command.
    std::string out, unknown;
    EXPECT_EQ(2, Run({"no-such-verb"}, out, unknown));
    EXPECT_NE(std::string::npos, unknown.find("unknown command: no-such-verb")) << unknown;
}
