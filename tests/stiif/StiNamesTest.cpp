// Matching of accepted names against the devices' local names.
#include "STIIFNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of the name table: an accepted name, a device's local name (either may be null), and
// whether the first is expected to match the second.
struct MatchCase {
    const char* accepted;
    const char* localName;
    bool matches;
};

// Described in the failure message rather than by a PrintTo: ctest carries
// a printed parameter into the test's name, where a backslash or a quote
// would break the generated script.
std::string Describe(const MatchCase& c)
{
    // Null pointers are spelled out as "(null)" so the trace text never streams a null character
    // pointer.
    return std::string("accepted ") + (c.accepted ? c.accepted : "(null)") + ", local name " +
           (c.localName ? c.localName : "(null)");
}

class StiNameMatch : public testing::TestWithParam<MatchCase> {};

// Together the cases fix the rule: the accepted name must begin with the exact, case-sensitive
// "STI\\", and the rest must be a leading part of the local name. A bare "STI\\" matches anything,
// even an empty or null local name, but a non-empty rest never matches a null one.
TEST_P(StiNameMatch, ComparesTheRestAsAPrefixOfTheLocalName)
{
    const MatchCase& c = GetParam();
    SCOPED_TRACE(Describe(c));
    // The function returns a BOOL, and comparing it with FALSE turns any non-zero result into true
    // for the comparison with the bool column.
    EXPECT_EQ(c.matches, StiAcceptedNameMatches(c.accepted, c.localName) != FALSE);
}

// For example, "STI\\TARVO TX-K480" matches "TARVO TX-K480II USB" because its rest is a prefix.
// "...USB2" is one character longer than the local name, so it fails, and "tarvo" and "sti\\" fail
// on case.
INSTANTIATE_TEST_SUITE_P(
    Cases, StiNameMatch,
    testing::Values(MatchCase{"STI\\", "ACME Photo", true}, MatchCase{"STI\\", "", true},
                    MatchCase{"STI\\", nullptr, true},
                    MatchCase{"STI\\TARVO TX-K480II", "TARVO TX-K480II USB", true},
                    MatchCase{"STI\\TARVO TX-K480II USB", "TARVO TX-K480II USB", true},
                    MatchCase{"STI\\TARVO TX-K480II USB2", "TARVO TX-K480II USB", false},
                    MatchCase{"STI\\TARVO TX-K480", "TARVO TX-K480II USB", true},
                    MatchCase{"STI\\tarvo TX-K480II", "TARVO TX-K480II USB", false},
                    MatchCase{"STI\\TX-K480II", "TARVO TX-K480II USB", false},
                    MatchCase{"sti\\TARVO", "TARVO TX-K480II USB", false},
                    MatchCase{"TARVO TX-K480II", "TARVO TX-K480II USB", false},
                    MatchCase{"STI", "STI", false}, MatchCase{"STI\\TARVO", nullptr, false},
                    MatchCase{nullptr, "TARVO", false}));

TEST(StiLocalName, LongNamesAreCutTo255BytesAndStillMatchOnTheirStart)
{
    std::wstring wide(300, L'x');
    wide.replace(0, 5, L"TARVO");
    char out[StiLocalNameBytes];
    // Filling the buffer with a non-zero byte means a passing strlen proves that the conversion
    // wrote its own terminator.
    memset(out, 0x55, sizeof out);
    StiLocalNameToAnsi(wide.c_str(), out);
    // The 300-character name comes out as 255 bytes plus a terminator, and its first bytes still
    // satisfy a prefix match.
    EXPECT_EQ(255u, strlen(out));
    EXPECT_TRUE(StiAcceptedNameMatches("STI\\TARVOxx", out));
}

TEST(StiLocalName, MissingNameIsEmpty)
{
    char out[StiLocalNameBytes];
    memset(out, 0x55, sizeof out);
    // A null wide name gives an empty string instead of leaving the buffer as it was.
    StiLocalNameToAnsi(nullptr, out);
    EXPECT_STREQ("", out);
}

TEST(StiInternalName, UnterminatedFieldIsRefused)
{
    WCHAR field[8];
    for (WCHAR& c : field)
        c = L'A';
    char out[32];
    // Eight characters with no zero among them are refused. Once the last element is zero, the
    // seven characters before it are converted.
    EXPECT_FALSE(StiInternalNameToAnsi(field, 8, out, sizeof out));
    field[7] = 0;
    EXPECT_TRUE(StiInternalNameToAnsi(field, 8, out, sizeof out));
    EXPECT_STREQ("AAAAAAA", out);
}

}  // namespace
