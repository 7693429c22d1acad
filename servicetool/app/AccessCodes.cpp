/*
 * Keeps the access-code table in the registry. Load reads each numbered entry key into a vector
 * sorted by number. FindEntry and Match upper-case a typed code, derive its PBKDF2 key with each
 * entry's salt and compare the result with the stored digest. WriteAccessCode and ClearAccessCodes
 * change the stored entries. Salts and digests are stored as hex text and converted by BytesToHex
 * and HexToBytes. WriteAccessCode loads the table first, so a code that is already stored keeps
 * its entry number.
 */
#include "AccessCodes.h"
#include "UserRole.h"
#include "RegKeyHandle.h"
#include <bcrypt.h>
#include <wincrypt.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

// The table's key under the root passed to Load, WriteAccessCode and ClearAccessCodes; each entry
// is a subkey of it.
const char kAccessCodesKey[] = "SOFTWARE\\Tarvo Electronics Inc.\\TulmoII-ServiceTool\\AccessCodes";

namespace {

// A verify-only context of the AES provider, the one that knows SHA-256.
class CCryptContext {
public:
    // Acquires the context used for CryptGenRandom; on failure the handle stays 0, which the
    // caller tests through Get before use.
    CCryptContext()
    {
        if (!CryptAcquireContextA(&m_hProv, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT))
            m_hProv = 0;
    }
    ~CCryptContext()
    {
        if (m_hProv)
            CryptReleaseContext(m_hProv, 0);
    }
    CCryptContext(const CCryptContext&) = delete;
    CCryptContext& operator=(const CCryptContext&) = delete;
    HCRYPTPROV Get() const { return m_hProv; }

private:
    HCRYPTPROV m_hProv = 0;
};

// A value counts only when it is a REG_DWORD of exactly four bytes; on any failure value is left
// untouched.
bool QueryDword(HKEY hKey, const char* pszName, DWORD& value)
{
    DWORD type = REG_NONE, v = 0, size = sizeof(v);
    if (RegQueryValueExA(hKey, pszName, nullptr, &type, (BYTE*)&v, &size) != ERROR_SUCCESS)
        return false;
    if (type != REG_DWORD || size != sizeof(v))
        return false;
    value = v;
    return true;
}

bool QueryHex(HKEY hKey, const char* pszName, BYTE* pData, size_t nBytes)
{
    // The buffer holds the 64 hex digits of a digest plus two more bytes; size leaves the last
    // byte out of the read so a terminator always fits, and a longer value fails the query.
    char buf[2 * kAccessDigestSize + 2] = {};
    DWORD type = REG_NONE, size = sizeof(buf) - 1;
    if (RegQueryValueExA(hKey, pszName, nullptr, &type, (BYTE*)buf, &size) != ERROR_SUCCESS)
        return false;
    if (type != REG_SZ)
        return false;
    // The stored text need not end in a terminator, so one is placed after the bytes read;
    // HexToBytes then demands exactly 2 * nBytes digits, so a 16-byte salt needs 32.
    buf[std::min<size_t>(size, sizeof(buf) - 1)] = '\0';
    return HexToBytes(buf, pData, nBytes);
}

// The failed call's error, never ERROR_SUCCESS.
LONG LastErrorOr(LONG fallback)
{
    DWORD e = GetLastError();
    return e ? (LONG)e : fallback;
}

LONG SetText(HKEY hKey, const char* pszName, const CString& text)
{
    // The length counts the terminating NUL, as REG_SZ data should.
    return RegSetValueExA(hKey, pszName, 0, REG_SZ, (const BYTE*)text.GetString(), (DWORD)text.GetLength() + 1);
}

// Entry numbers are plain decimal key names.
bool ParseEntryNumber(const char* pszName, unsigned& n)
{
    // Empty names and names of more than nine digits are refused, so v stays below 10^9 and cannot
    // overflow; "0004" and "4" both give 4, so two keys can carry one number.
    if (!*pszName || strlen(pszName) > 9)
        return false;
    unsigned v = 0;
    for (const char* p = pszName; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        v = v * 10 + (unsigned)(*p - '0');
    }
    n = v;
    return true;
}

// A text longer than any code is never copied or hashed; strnlen stops
// looking one character past the longest code.
bool IsCodeLength(const char* pszCode)
{
    const size_t n = pszCode ? strnlen(pszCode, kAccessCodeMaxLength + 1) : 0;
    return n > 0 && n <= kAccessCodeMaxLength;
}

CString UpperCode(const char* pszCode)
{
    CString code(pszCode ? pszCode : "");
    // Codes are stored and compared upper-cased, so "ab12" and "AB12" reach the same entry.
    code.MakeUpper();
    return code;
}

} // namespace

namespace {

// The HMAC-SHA-256 algorithm of the platform's crypto primitives, closed on
// every way out.
class CHmacAlgorithm {
public:
    CHmacAlgorithm()
    {
        // The HMAC flag makes the handle usable for BCryptDeriveKeyPBKDF2; on failure the handle
        // is null and Pbkdf2Sha256 returns FALSE.
        if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&m_hAlg, BCRYPT_SHA256_ALGORITHM, nullptr,
                                                        BCRYPT_ALG_HANDLE_HMAC_FLAG)))
            m_hAlg = nullptr;
    }
    ~CHmacAlgorithm()
    {
        if (m_hAlg)
            BCryptCloseAlgorithmProvider(m_hAlg, 0);
    }
    CHmacAlgorithm(const CHmacAlgorithm&) = delete;
    CHmacAlgorithm& operator=(const CHmacAlgorithm&) = delete;
    BCRYPT_ALG_HANDLE Get() const { return m_hAlg; }

private:
    BCRYPT_ALG_HANDLE m_hAlg = nullptr;
};

} // namespace

BOOL Pbkdf2Sha256(const BYTE* pPassword, size_t nPassword, const BYTE* pSalt, size_t nSalt, DWORD nIterations,
                  BYTE (&key)[kAccessDigestSize])
{
    CHmacAlgorithm hmac;
    // The lengths are passed as ULONG, so anything above 32 bits is refused rather than cut; zero
    // iterations are refused too.
    if (!hmac.Get() || nIterations == 0 || nPassword > 0xFFFFFFFFu || nSalt > 0xFFFFFFFFu)
        return FALSE;
    // The primitives take non-const buffers they only read.
    static BYTE none;
    // An empty password or salt is passed as a pointer to none with length 0, so the primitive
    // never gets a null buffer; the 32-byte key is a single SHA-256 block.
    const NTSTATUS status = BCryptDeriveKeyPBKDF2(
        hmac.Get(), nPassword ? const_cast<BYTE*>(pPassword) : &none, (ULONG)nPassword,
        nSalt ? const_cast<BYTE*>(pSalt) : &none, (ULONG)nSalt, nIterations, key, (ULONG)sizeof key, 0);
    return BCRYPT_SUCCESS(status) ? TRUE : FALSE;
}

BOOL HashAccessCode(const BYTE* pSalt, size_t nSalt, const char* pszCode, BYTE (&digest)[kAccessDigestSize])
{
    // A null code is hashed as empty text; the terminator is not among the hashed bytes.
    const size_t nCode = pszCode ? strlen(pszCode) : 0;
    return Pbkdf2Sha256((const BYTE*)pszCode, nCode, pSalt, nSalt, kAccessHashIterations, digest);
}

bool DigestsEqual(const BYTE* a, const BYTE* b, size_t nBytes)
{
    // volatile makes each OR a real store, so the loop runs over all nBytes however early the
    // first difference sits.
    volatile BYTE diff = 0;
    for (size_t i = 0; i < nBytes; ++i)
        diff = (BYTE)(diff | (a[i] ^ b[i]));
    return diff == 0;
}

CString BytesToHex(const BYTE* pData, size_t nBytes)
{
    static const char kDigits[] = "0123456789abcdef";
    CString out;
    for (size_t i = 0; i < nBytes; ++i) {
        // High nibble first: 0xA7 becomes "a7".
        out += kDigits[pData[i] >> 4];
        out += kDigits[pData[i] & 0x0F];
    }
    return out;
}

bool HexToBytes(const char* pszHex, BYTE* pData, size_t nBytes)
{
    // Length is checked first: 31 or 33 digits for a 16-byte salt fail before any decoding.
    if (!pszHex || strlen(pszHex) != 2 * nBytes)
        return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    // Decoded into a scratch vector and copied only when every digit is valid, so pData stays
    // unchanged on failure.
    std::vector<BYTE> out(nBytes);
    for (size_t i = 0; i < nBytes; ++i) {
        int hi = nibble(pszHex[2 * i]), lo = nibble(pszHex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[i] = (BYTE)(hi << 4 | lo);
    }
    std::copy(out.begin(), out.end(), pData);
    return true;
}

BOOL CAccessCodeTable::Load(HKEY hRoot)
{
    // Cleared first, so a failed open leaves an empty table rather than the previous entries.
    m_entries.clear();
    CRegKeyHandle hTable;
    if (hTable.Open(hRoot, kAccessCodesKey, KEY_READ) != ERROR_SUCCESS)
        return FALSE;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD cch = sizeof(name);
        // A read error on one subkey skips only that index; the loop ends only at
        // ERROR_NO_MORE_ITEMS.
        LONG r = RegEnumKeyExA(hTable, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        AccessCodeEntry e;
        if (r != ERROR_SUCCESS || !ParseEntryNumber(name, e.nNumber))
            continue;
        CRegKeyHandle hEntry;
        if (hEntry.Open(hTable, name, KEY_READ) != ERROR_SUCCESS)
            continue;
        DWORD role = 0;
        // The 0xFF bound keeps large DWORDs from wrapping when cast to int before IsUserRole sees
        // them.
        if (!QueryDword(hEntry, "Role", role) || role > 0xFF || !IsUserRole((int)role))
            continue;
        e.nRole = (int)role;
        // Salt and hash must both decode to their full sizes; a short, long or non-hex value drops
        // the whole entry.
        if (!QueryHex(hEntry, "Salt", e.salt, sizeof(e.salt)) ||
            !QueryHex(hEntry, "Hash", e.digest, sizeof(e.digest)))
            continue;
        m_entries.push_back(e);
    }
    // The sort is stable, so entries that parse to the same number, such as "4" and "0004", keep
    // their enumeration order, and that order decides which one matches first.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const AccessCodeEntry& a, const AccessCodeEntry& b) { return a.nNumber < b.nNumber; });
    return TRUE;
}

int CAccessCodeTable::FindEntry(const char* pszText) const
{
    // Null, empty and over-long text is rejected before any key is derived.
    if (!IsCodeLength(pszText))
        return -1;
    const CString code = UpperCode(pszText);
    int found = -1;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const AccessCodeEntry& e = m_entries[i];
        BYTE digest[kAccessDigestSize];
        // An entry whose derivation fails cannot match and is passed over.
        if (!HashAccessCode(e.salt, sizeof(e.salt), code, digest))
            continue;
        // found < 0 keeps the first match in table order; the loop still derives keys for the
        // remaining entries, so the time taken does not depend on where the match sits.
        if (DigestsEqual(digest, e.digest, sizeof(digest)) && found < 0)
            found = (int)i;
    }
    return found;
}

int CAccessCodeTable::Match(const char* pszText) const
{
    int i = FindEntry(pszText);
    return i < 0 ? RoleNone : m_entries[(size_t)i].nRole;
}

LONG WriteAccessCode(int nRole, const char* pszCode, HKEY hRoot)
{
    if (!IsUserRole(nRole) || !IsCodeLength(pszCode))
        return ERROR_INVALID_PARAMETER;
    const CString code = UpperCode(pszCode);

    CAccessCodeTable table;
    // The load result is not checked: with no table the entry list is empty and the new code gets
    // number 1.
    table.Load(hRoot);
    unsigned number = 1;
    // A code already stored is rewritten in its own entry with a fresh salt and the new role, so
    // its place in the order stays.
    const int existing = table.FindEntry(code);
    if (existing >= 0) {
        number = table.GetEntries()[(size_t)existing].nNumber;
    } else {
        // The new number is one past the highest in use: entries 1 and 3 give 4, stored as key
        // "0004".
        for (const AccessCodeEntry& e : table.GetEntries())
            number = std::max(number, e.nNumber + 1);
    }

    AccessCodeEntry e;
    CCryptContext ctx;
    // A fresh random salt is drawn on every write, so rewriting the same code gives a new stored
    // digest.
    if (!ctx.Get() || !CryptGenRandom(ctx.Get(), (DWORD)sizeof(e.salt), e.salt))
        return LastErrorOr(ERROR_INVALID_FUNCTION);
    if (!HashAccessCode(e.salt, sizeof(e.salt), code, e.digest))
        return LastErrorOr(ERROR_INVALID_FUNCTION);

    char name[16];
    // Four digits with leading zeros; numbers above 9999 print wider, and ParseEntryNumber reads
    // both forms back.
    snprintf(name, sizeof(name), "%04u", number);
    CString path = CString(kAccessCodesKey) + "\\" + name;
    CRegKeyHandle hEntry;
    LONG r = hEntry.Create(hRoot, path, KEY_WRITE);
    if (r != ERROR_SUCCESS)
        return r;
    const DWORD role = (DWORD)nRole;
    // Role last: a half-written entry has no role and is skipped.
    RegDeleteValueA(hEntry, "Role");
    if ((r = SetText(hEntry, "Salt", BytesToHex(e.salt, sizeof(e.salt)))) != ERROR_SUCCESS)
        return r;
    if ((r = SetText(hEntry, "Hash", BytesToHex(e.digest, sizeof(e.digest)))) != ERROR_SUCCESS)
        return r;
    // Writing the role completes the entry; its result is the function's result.
    return RegSetValueExA(hEntry, "Role", 0, REG_DWORD, (const BYTE*)&role, sizeof(role));
}

LONG ClearAccessCodes(HKEY hRoot)
{
    CRegKeyHandle hTable;
    // Write access is needed to delete the entry subkeys through this handle.
    LONG r = hTable.Open(hRoot, kAccessCodesKey, KEY_READ | KEY_WRITE);
    // No table means nothing to clear.
    if (r == ERROR_FILE_NOT_FOUND)
        return ERROR_SUCCESS;
    if (r != ERROR_SUCCESS)
        return r;
    // Names are gathered before any delete, since deleting while enumerating by index would shift
    // later subkeys and skip some.
    std::vector<CString> names;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD cch = sizeof(name);
        LONG e = RegEnumKeyExA(hTable, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (e == ERROR_NO_MORE_ITEMS)
            break;
        if (e == ERROR_SUCCESS)
            names.push_back(name);
    }
    for (const CString& name : names) {
        // Stops at the first failed delete; entries deleted before it stay deleted.
        if ((r = RegDeleteKeyA(hTable, name)) != ERROR_SUCCESS)
            return r;
    }
    return ERROR_SUCCESS;
}
