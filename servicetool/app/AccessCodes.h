#pragma once
// The access-code table: which code opens which role. It is configuration
// installed with the tool under HKEY_LOCAL_MACHINE, where only an
// administrator can write, and it never holds a code: each entry keeps its
// role, a random salt and the PBKDF2-HMAC-SHA-256 key of the upper-case code
// with that salt. The table can be read by every user, so the key is slow to
// compute: guessing short codes offline costs kAccessHashIterations
// rounds a guess.
//
//   HKLM\SOFTWARE\Tarvo Electronics Inc.\TulmoII-ServiceTool\AccessCodes\<nnnn>
//       "Role"  REG_DWORD  the role (UserRole.h)
//       "Salt"  REG_SZ     16 bytes as 32 hex digits
//       "Hash"  REG_SZ     32 bytes as 64 hex digits
//
// Entries are compared in the order of their numbers <nnnn>; an entry with a
// missing or malformed value, or an unknown role, is skipped.
#include "CString.h"
#include <windows.h>
#include <cstddef>
#include <vector>

extern const char kAccessCodesKey[];

// The longest code the table holds. A longer text is no code: it is refused
// before any key is derived, since a derivation costs in proportion to the
// text's length (a text of megabytes would hold the start-up for minutes).
const size_t kAccessCodeMaxLength = 64;
const size_t kAccessSaltSize = 16;
const size_t kAccessDigestSize = 32;
const DWORD kAccessHashIterations = 10000;

struct AccessCodeEntry {
    unsigned nNumber = 0; // name of the entry's key
    int nRole = 0;
    BYTE salt[kAccessSaltSize] = {};
    BYTE digest[kAccessDigestSize] = {};
};

// PBKDF2 with HMAC-SHA-256 (RFC 8018), one 32-byte block, through the
// platform's own key derivation; FALSE when it fails.
BOOL Pbkdf2Sha256(const BYTE* pPassword, size_t nPassword, const BYTE* pSalt, size_t nSalt, DWORD nIterations,
                  BYTE (&key)[kAccessDigestSize]);
// The stored digest of a code: Pbkdf2Sha256 of its bytes with the entry's
// salt and kAccessHashIterations rounds.
BOOL HashAccessCode(const BYTE* pSalt, size_t nSalt, const char* pszCode, BYTE (&digest)[kAccessDigestSize]);
// Looks at every byte whatever differs first, so the time taken does not
// tell how much of a guess was right.
bool DigestsEqual(const BYTE* a, const BYTE* b, size_t nBytes);

// Lower-case hex digits; HexToBytes wants exactly 2 * nBytes digits (either case).
CString BytesToHex(const BYTE* pData, size_t nBytes);
bool HexToBytes(const char* pszHex, BYTE* pData, size_t nBytes);

class CAccessCodeTable {
public:
    // Replaces the entries by those stored under hRoot; FALSE (and empty)
    // when the table's key cannot be opened.
    BOOL Load(HKEY hRoot = HKEY_LOCAL_MACHINE);
    void Clear() { m_entries.clear(); }
    const std::vector<AccessCodeEntry>& GetEntries() const { return m_entries; }

    // The role of the first entry, in table order, whose code equals the
    // text upper-cased (no blanks trimmed); RoleNone for an empty text, a
    // text longer than kAccessCodeMaxLength, or no match. Every entry is
    // hashed and compared, match or not.
    int Match(const char* pszText) const;
    // Index of the first matching entry, -1 for none; same rules.
    int FindEntry(const char* pszText) const;

private:
    std::vector<AccessCodeEntry> m_entries;
};

// Installer side. Stores the code, upper-cased, for the role: an entry that
// already holds the code gets the new role in its place in the order,
// otherwise a new entry goes at the end. ERROR_INVALID_PARAMETER for an
// unknown role, an empty code or one longer than kAccessCodeMaxLength;
// otherwise ERROR_SUCCESS or the registry's or crypto provider's error.
LONG WriteAccessCode(int nRole, const char* pszCode, HKEY hRoot = HKEY_LOCAL_MACHINE);
// Removes every entry (the table's key stays); ERROR_SUCCESS also when
// there was no table.
LONG ClearAccessCodes(HKEY hRoot = HKEY_LOCAL_MACHINE);
