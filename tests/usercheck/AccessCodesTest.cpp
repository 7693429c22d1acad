// The installed access-code table: salted digests in the registry, compared
// in table order, never a code in the clear.
#include "AccessCodes.h"
#include "UserCheckSandbox.h"
#include "UserRole.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <set>
#include <vector>

namespace {

// Every REG_SZ text below a key, with the key names on the way.
void CollectTexts(HKEY hKey, std::vector<std::string>& out)
{
    // Stops at the first index that doesn't return ERROR_SUCCESS. Each value's name is kept, and
    // so is string or binary data as raw bytes, so a code in the clear is found whether it sits in
    // a name or in data.
    for (DWORD i = 0;; ++i) {
        char name[256];
        BYTE data[512];
        // Both lengths are reset for every index because the call overwrites them with the lengths
        // it read; cbData leaves the last byte of data unused.
        DWORD cchName = sizeof(name), cbData = sizeof(data) - 1, type = 0;
        LONG r = RegEnumValueA(hKey, i, name, &cchName, nullptr, &type, data, &cbData);
        if (r != ERROR_SUCCESS)
            break;
        out.push_back(name);
        if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ || type == REG_BINARY)
            out.push_back(std::string((const char*)data, cbData));
    }
    // Subkey names are kept too, and each subkey is walked the same way, so the whole tree under
    // the table is searched.
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD cch = sizeof(name);
        if (RegEnumKeyExA(hKey, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        out.push_back(name);
        HKEY hSub = nullptr;
        if (RegOpenKeyExA(hKey, name, 0, KEY_READ, &hSub) == ERROR_SUCCESS) {
            CollectTexts(hSub, out);
            RegCloseKey(hSub);
        }
    }
}

std::string Upper(std::string s)
{
    // Upper-casing the text lets the search find a code stored in any case.
    for (char& c : s)
        c = (char)toupper((unsigned char)c);
    return s;
}

// Fixture over the sandboxed registry: Machine() is the root the table is written to and loaded
// from.
class AccessCodeTable : public UserCheckSandbox {
protected:
    // An entry written by hand, as a damaged or hand-made table has them.
    void PutEntry(const char* pszName, DWORD role, const char* pszSalt, const char* pszHash)
    {
        HKEY hTable = nullptr;
        // Each entry is a numbered subkey of kAccessCodesKey with a DWORD Role and hex Salt and
        // Hash strings; a null salt or hash leaves that value out.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(Machine(), kAccessCodesKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, &hTable, nullptr));
        HKEY h = nullptr;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExA(hTable, pszName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr));
        RegSetValueExA(h, "Role", 0, REG_DWORD, (const BYTE*)&role, sizeof(role));
        if (pszSalt)
            RegSetValueExA(h, "Salt", 0, REG_SZ, (const BYTE*)pszSalt, (DWORD)strlen(pszSalt) + 1);
        if (pszHash)
            RegSetValueExA(h, "Hash", 0, REG_SZ, (const BYTE*)pszHash, (DWORD)strlen(pszHash) + 1);
        RegCloseKey(h);
        RegCloseKey(hTable);
    }
    // Salt and digest of a code as hex, for hand-made entries.
    static std::pair<std::string, std::string> Digest(const char* pszCode)
    {
        BYTE salt[kAccessSaltSize];
        // The salt is fixed, bytes 0xA0 upward, so every call for one code gives the same pair and
        // several hand-made entries can share it.
        for (size_t i = 0; i < sizeof(salt); ++i)
            salt[i] = (BYTE)(0xA0 + i);
        BYTE digest[kAccessDigestSize];
        EXPECT_TRUE(HashAccessCode(salt, sizeof(salt), pszCode, digest));
        return {BytesToHex(salt, sizeof(salt)).str(), BytesToHex(digest, sizeof(digest)).str()};
    }
    int MatchNow(const char* pszText)
    {
        // A fresh table is loaded on each call, so the result follows the registry as it stands,
        // for example after a key is deleted.
        CAccessCodeTable table;
        EXPECT_TRUE(table.Load(Machine()));
        return table.Match(pszText);
    }
};

} // namespace

// Published PBKDF2-HMAC-SHA-256 vectors (RFC 7914, section 11), first block.
TEST(AccessCodeHash, Pbkdf2MatchesPublishedVectors)
{
    BYTE key[kAccessDigestSize];
    // One iteration and then 80000, each compared as lower-case hex of the full kAccessDigestSize
    // bytes.
    ASSERT_TRUE(Pbkdf2Sha256((const BYTE*)"passwd", 6, (const BYTE*)"salt", 4, 1, key));
    EXPECT_EQ("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc",
              BytesToHex(key, sizeof(key)).str());
    ASSERT_TRUE(Pbkdf2Sha256((const BYTE*)"Password", 8, (const BYTE*)"NaCl", 4, 80000, key));
    EXPECT_EQ("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56",
              BytesToHex(key, sizeof(key)).str());
}

TEST(AccessCodeHash, StoredDigestIsTheSlowKeyOfTheCodeWithItsSalt)
{
    BYTE salt[16];
    for (int i = 0; i < 16; ++i)
        salt[i] = (BYTE)i;
    BYTE digest[kAccessDigestSize], key[kAccessDigestSize];
    // The stored digest is Pbkdf2Sha256 of the code's bytes with the salt over
    // kAccessHashIterations; flipping one bit of the salt gives a different digest.
    ASSERT_TRUE(HashAccessCode(salt, sizeof(salt), "GLINTO", digest));
    ASSERT_TRUE(Pbkdf2Sha256((const BYTE*)"GLINTO", 6, salt, sizeof(salt), kAccessHashIterations, key));
    EXPECT_EQ(0, memcmp(digest, key, sizeof key));
    salt[0] ^= 1;
    ASSERT_TRUE(HashAccessCode(salt, sizeof(salt), "GLINTO", key));
    EXPECT_NE(0, memcmp(digest, key, sizeof key));
}

TEST(AccessCodeHash, DigestsEqualOnlyWhenEveryByteIs)
{
    BYTE a[kAccessDigestSize] = {}, b[kAccessDigestSize] = {};
    EXPECT_TRUE(DigestsEqual(a, b, sizeof(a)));
    // Bytes 0, 15 and the last are each set alone and then reset, so every probe differs from a in
    // exactly one byte.
    for (size_t at : {size_t(0), size_t(15), kAccessDigestSize - 1}) {
        b[at] = 0x80;
        EXPECT_FALSE(DigestsEqual(a, b, sizeof(a))) << "byte " << at;
        b[at] = 0;
    }
}

TEST(AccessCodeHash, HexTakesExactlyTheDigitsOfItsSize)
{
    BYTE out[2] = {0x11, 0x22};
    // Upper- and lower-case digits are both accepted.
    EXPECT_TRUE(HexToBytes("A0f9", out, 2));
    EXPECT_EQ(0xA0, out[0]);
    EXPECT_EQ(0xF9, out[1]);
    // Too few digits, too many, a non-hex digit, a leading space and the empty text all fail, and
    // the output keeps its bytes, so a failed parse writes nothing.
    for (const char* bad : {"a0f", "a0f900", "a0g9", " a0f9", ""}) {
        BYTE keep[2] = {0x11, 0x22};
        EXPECT_FALSE(HexToBytes(bad, keep, 2)) << bad;
        EXPECT_EQ(0x11, keep[0]) << bad;
    }
}

TEST_F(AccessCodeTable, StoresNoCodeOnlySaltedDigests)
{
    // Every name and text under the table is searched for each example code. Then the loaded
    // entries are checked to follow kExampleCodes in order, role by role, with eight distinct
    // salts.
    InstallExampleCodes();
    HKEY hTable = OpenTable(KEY_READ);
    ASSERT_NE(nullptr, hTable);
    std::vector<std::string> texts;
    CollectTexts(hTable, texts);
    RegCloseKey(hTable);
    ASSERT_FALSE(texts.empty());
    for (const std::string& text : texts) {
        for (const ExampleCode& c : kExampleCodes)
            EXPECT_EQ(std::string::npos, Upper(text).find(c.pszCode)) << text;
    }

    CAccessCodeTable table;
    ASSERT_TRUE(table.Load(Machine()));
    ASSERT_EQ(8u, table.GetEntries().size());
    std::set<std::string> salts;
    for (size_t i = 0; i < table.GetEntries().size(); ++i) {
        const AccessCodeEntry& e = table.GetEntries()[i];
        EXPECT_EQ(kExampleCodes[i].nRole, e.nRole);
        salts.insert(BytesToHex(e.salt, sizeof(e.salt)).str());
    }
    EXPECT_EQ(8u, salts.size()) << "each entry has its own salt";
}

// A table as installations hold it: written before the key derivation moved
// to the platform's, with the salts and keys it wrote then.
TEST_F(AccessCodeTable, TableWrittenBeforeOpensItsRoles)
{
    // The salts and digests are hand-written. The lower-case text still matches, and GLINT0 with a
    // zero matches nothing.
    PutEntry("0001", RoleService, "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf",
             "bef79e71b44ffdd78e8ac58a22101de1c4a35bded158e8f56fa5356809825e39");
    PutEntry("0002", RoleFactory, "0f1e2d3c4b5a69788796a5b4c3d2e1f0",
             "724daac723fc380a1c0e38de1bc84d11205a5d3d3c215cc2a9a212ab1f2c714f");
    EXPECT_EQ(RoleService, MatchNow("glinto"));
    EXPECT_EQ(RoleFactory, MatchNow("K480-SERVICE"));
    EXPECT_EQ(RoleNone, MatchNow("GLINT0"));
}

TEST_F(AccessCodeTable, MatchesUpperCasedTextExactly)
{
    InstallExampleCodes();
    CAccessCodeTable table;
    ASSERT_TRUE(table.Load(Machine()));
    for (const ExampleCode& c : kExampleCodes) {
        std::string lower = c.pszCode;
        for (char& ch : lower)
            ch = (char)tolower((unsigned char)ch);
        EXPECT_EQ(c.nRole, table.Match(c.pszCode)) << c.pszCode;
        EXPECT_EQ(c.nRole, table.Match(lower.c_str())) << lower;
    }
    for (const char* text : {" GLINTO", "GLINTO ", "GLINT", "GLINTOO", "GLI NTO", ""})
        EXPECT_EQ(RoleNone, table.Match(text)) << "[" << text << "]";
}

TEST_F(AccessCodeTable, FirstEntryInNumberOrderWins)
{
    // Key names sort "10" before "9"; the table goes by number.
    auto d = Digest("SHARED");
    // All three entries share one salt and digest, so only position decides the match: 2 comes
    // first, and once that key is gone, 9 comes before 10.
    PutEntry("10", RoleAdmin, d.first.c_str(), d.second.c_str());
    PutEntry("9", RoleChecker, d.first.c_str(), d.second.c_str());
    PutEntry("0002", RoleService, d.first.c_str(), d.second.c_str());
    EXPECT_EQ(RoleService, MatchNow("shared"));

    HKEY hTable = OpenTable(KEY_ALL_ACCESS);
    ASSERT_NE(nullptr, hTable);
    RegDeleteKeyA(hTable, "0002");
    RegCloseKey(hTable);
    EXPECT_EQ(RoleChecker, MatchNow("shared"));
}

TEST_F(AccessCodeTable, DamagedEntriesAreSkipped)
{
    auto d = Digest("SHARED");
    std::string shortHash = d.second.substr(2);
    std::string badSalt = "zz" + d.first.substr(2);
    PutEntry("0001", 3, d.first.c_str(), d.second.c_str());               // role never assigned
    PutEntry("0002", 9, d.first.c_str(), d.second.c_str());               // no such role
    PutEntry("0003", RoleAdmin, badSalt.c_str(), d.second.c_str());       // salt not hex
    PutEntry("0004", RoleAdmin, d.first.c_str(), shortHash.c_str());      // digest cut short
    PutEntry("0005", RoleAdmin, d.first.c_str(), nullptr);                // no digest
    PutEntry("first", RoleAdmin, d.first.c_str(), d.second.c_str());      // not a number
    // None of the six damaged entries matches, though most of them hold the digest of SHARED.
    EXPECT_EQ(RoleNone, MatchNow("SHARED"));

    // A valid entry written after the damaged ones is still found, so a skipped entry doesn't end
    // the load.
    PutEntry("0006", RoleFirmLoader, d.first.c_str(), d.second.c_str());
    EXPECT_EQ(RoleFirmLoader, MatchNow("SHARED"));
}

TEST_F(AccessCodeTable, MissingTableMatchesNothing)
{
    CAccessCodeTable table;
    // Load reports the missing key with false, and Match on the empty table still gives RoleNone.
    EXPECT_FALSE(table.Load(Machine()));
    EXPECT_EQ(RoleNone, table.Match("GLINTO"));
}

TEST_F(AccessCodeTable, RewritingACodeKeepsItsPlaceNewCodesGoLast)
{
    InstallExampleCodes();
    // Table size nine shows the rewrite of an existing code added no entry: written again in lower
    // case with a new role, it keeps index 1. NEWCODE is new and goes to index 8, after the eight
    // examples; FindEntry takes the text in any case.
    ASSERT_EQ(ERROR_SUCCESS, WriteAccessCode(RoleChecker, "quentlimb", Machine()));
    ASSERT_EQ(ERROR_SUCCESS, WriteAccessCode(RoleService, "NEWCODE", Machine()));
    CAccessCodeTable table;
    ASSERT_TRUE(table.Load(Machine()));
    ASSERT_EQ(9u, table.GetEntries().size());
    EXPECT_EQ(1, table.FindEntry("QUENTLIMB"));
    EXPECT_EQ(RoleChecker, table.Match("QUENTLIMB"));
    EXPECT_EQ(8, table.FindEntry("newcode"));
    EXPECT_EQ(RoleService, table.Match("newcode"));
}

TEST_F(AccessCodeTable, RefusesEmptyCodesAndUnknownRoles)
{
    // The empty code, role 3, RoleNone and role 8 are all refused before anything is written, so
    // the table key never comes into being.
    EXPECT_EQ(ERROR_INVALID_PARAMETER, WriteAccessCode(RoleService, "", Machine()));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, WriteAccessCode(3, "CODE", Machine()));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, WriteAccessCode(RoleNone, "CODE", Machine()));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, WriteAccessCode(8, "CODE", Machine()));
    EXPECT_EQ(nullptr, OpenTable(KEY_READ)) << "nothing written";
}

// The table holds codes up to kAccessCodeMaxLength characters; a longer text
// is no code, whatever the table holds: not even an entry made by hand from
// such a text matches it.
TEST_F(AccessCodeTable, TextsLongerThanTheLongestCodeAreNoCodes)
{
    // With kAccessCodeMaxLength as N, the N-character code is written and matches, and the N+1 one
    // is refused. Even a hand-made entry holding its digest leaves it unmatched, and so does a
    // text over a million characters longer.
    const std::string longest(kAccessCodeMaxLength, 'Q');
    const std::string longer = longest + "Q";
    EXPECT_EQ(ERROR_INVALID_PARAMETER, WriteAccessCode(RoleService, longer.c_str(), Machine()));
    EXPECT_EQ(nullptr, OpenTable(KEY_READ)) << "nothing written";
    ASSERT_EQ(ERROR_SUCCESS, WriteAccessCode(RoleChecker, longest.c_str(), Machine()));
    const auto hashed = Digest(longer.c_str());
    PutEntry("0002", RoleAdmin, hashed.first.c_str(), hashed.second.c_str());

    EXPECT_EQ(RoleChecker, MatchNow(longest.c_str()));
    EXPECT_EQ(RoleNone, MatchNow(longer.c_str()));
    EXPECT_EQ(RoleNone, MatchNow((longest + std::string(1 << 20, 'Q')).c_str()));
    CAccessCodeTable table;
    ASSERT_TRUE(table.Load(Machine()));
    EXPECT_EQ(2u, table.GetEntries().size()) << "both entries were loaded";
}

TEST_F(AccessCodeTable, ClearRemovesEveryEntry)
{
    InstallExampleCodes();
    ASSERT_EQ(ERROR_SUCCESS, ClearAccessCodes(Machine()));
    CAccessCodeTable table;
    // Clearing leaves a table that loads with no entries, unlike a missing table, whose Load
    // fails.
    EXPECT_TRUE(table.Load(Machine()));
    EXPECT_TRUE(table.GetEntries().empty());
    EXPECT_EQ(RoleNone, table.Match("GLINTO"));
}
