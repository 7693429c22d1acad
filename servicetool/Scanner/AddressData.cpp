/*
 * Parses S1 to S3 data lines into address blocks and converts their hex text into bytes. Parse
 * only splits the line and checks its framing. The bytes are filled in later by
 * CAddressDataEx::Decode, which verifies the checksum with the m_byCheck value that Parse worked
 * out. OverlapLength and CopyOverlap merge blocks that share addresses.
 */
#include "AddressData.h"
#include "FirmwareErrors.h"
#include <algorithm>
#include <cstring>

// Either case: addresses and frame bytes of hand-edited files are accepted.
int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

namespace {

// Reads nDigits hex digits; false when one of them is not hexadecimal.
bool ParseHex(const char* p, int nDigits, DWORD& value)
{
    value = 0;
    for (int i = 0; i < nDigits; ++i) {
        int v = HexDigitValue(p[i]);
        if (v < 0)
            return false;
        value = (value << 4) | (DWORD)v;
    }
    return true;
}

// Data bytes take upper-case digits only, as the firmware tools write them.
int UpperHexValue(char c)
{
    static const char kDigits[] = "0123456789ABCDEF";
    // The zero check matters because strchr also finds the terminator, which would make '\0' read
    // as digit 16.
    const char* hit = c ? strchr(kDigits, c) : nullptr;
    return hit ? (int)(hit - kDigits) : -1;
}

} // namespace

CAddressData::CAddressData(BOOL bDecoded)
    : m_bDecoded(bDecoded)
{
}

CAddressData::CAddressData(DWORD dwAddress, const BYTE* pData, INT_PTR nLength)
    : m_dwAddress(dwAddress)
{
    if (nLength < 0)
        nLength = 0;
    m_Data.SetSize(nLength);
    if (nLength > 0) {
        if (pData)
            memcpy(m_Data.GetData(), pData, (size_t)nLength);
        else
            m_Data.Fill(0xFF);
    }
    // A block of 0xFF filler counts as not decoded.
    m_bDecoded = (pData != nullptr && nLength != 0);
}

CAddressData::CAddressData(const CAddressData& other)
    : CMessage()
{
    *this = other;
}

CAddressData& CAddressData::operator=(const CAddressData& other)
{
    if (this != &other) {
        m_dwAddress = other.m_dwAddress;
        m_byCheck = other.m_byCheck;
        m_Data.Copy(other.m_Data);
        m_strHex = other.m_strHex;
        m_bDecoded = other.m_bDecoded;
        m_nHexLength = other.m_nHexLength;
        m_bBadFrame = other.m_bBadFrame;
    }
    return *this;
}

CAddressData::~CAddressData() = default;

int CAddressData::GetType() const
{
    return MSGTYPE_ADDRESS;
}

void CAddressData::Decode()
{
}

void CAddressData::Clear()
{
    m_dwAddress = 0;
    m_byCheck = 0;
    m_Data.RemoveAll();
    m_strHex.Empty();
    m_nHexLength = 0;
    m_bBadFrame = false;
}

BOOL CAddressData::Parse(const char* pszLine, int nLength)
{
    Clear();
    if (!pszLine)
        return FALSE;
    const int len = nLength < 0 ? (int)strlen(pszLine) : nLength;
    // The shortest acceptable line is six characters: "S", the type, two count digits and two
    // checksum digits.
    if (len < 6 || pszLine[0] != 'S')
        return FALSE;

    int nDigits;
    switch (pszLine[1]) {
    case '1': nDigits = 4; break;
    case '2': nDigits = 6; break;
    case '3': nDigits = 8; break;
    default: return FALSE; // header, count and start-address records
    }
    // Type, count, address and checksum must all fit in the line.
    const int nHex = len - nDigits - 6;
    if (nHex < 0)
        return FALSE;
    DWORD dwAddress;
    if (!ParseHex(pszLine + 4, nDigits, dwAddress))
        return FALSE;

    DWORD dwCount = 0, dwSum = 0;
    // The count byte covers address, data and checksum: a line cut short or
    // run together with the next one does not match it.
    const bool frameOk = ParseHex(pszLine + 2, 2, dwCount) && ParseHex(pszLine + len - 2, 2, dwSum) &&
                         (int)dwCount * 2 == len - 4;

    m_dwAddress = dwAddress;
    // The checksum byte is the complement of the low byte of count + address + data, so count +
    // address + checksum equals the complement of the data sum, modulo 256. Only the low byte of
    // each shifted address term survives the cast. For "S1051000AA55EB": 05 + EB + 10 + 00 =
    // 0x100, which gives 0x00, the complement of AA + 55 = 0xFF.
    m_byCheck = (BYTE)(dwCount + dwSum + (dwAddress >> 24) + (dwAddress >> 16) + (dwAddress >> 8) + dwAddress);
    m_strHex = CString(pszLine + 4 + nDigits, nHex);
    m_nHexLength = nHex;
    m_bBadFrame = !frameOk;
    return TRUE;
}

bool CAddressData::IsEqual(const CAddressData& other) const
{
    const INT_PTR n = std::min(GetLength(), other.GetLength());
    // An empty block compares equal to any block.
    return n == 0 || memcmp(GetData(), other.GetData(), (size_t)n) == 0;
}

void CAddressDataEx::Decode()
{
    // Blocks from non-data lines have no text and stay empty.
    if (m_bDecoded || m_strHex.IsEmpty())
        return;
    // The block is marked as decoded before conversion starts, so a later call returns at once
    // whether or not this call throws.
    m_bDecoded = TRUE;
    m_Data.RemoveAll();
    const int n = m_strHex.GetLength();
    if (n % 2 != 0 || m_bBadFrame)
        throw CRecordDecodeError(CRecordDecodeError::Frame, m_dwAddress);
    m_Data.SetSize(n / 2);
    BYTE sum = 0;
    for (int i = 0; i < n; i += 2) {
        const int hi = UpperHexValue(m_strHex[i]);
        const int lo = UpperHexValue(m_strHex[i + 1]);
        if (hi < 0 || lo < 0) {
            m_Data.SetSize(i / 2); // keep what was converted
            throw CRecordDecodeError(CRecordDecodeError::Digit, m_dwAddress);
        }
        const BYTE b = (BYTE)(hi << 4 | lo);
        m_Data[i / 2] = b;
        sum = (BYTE)(sum + b);
    }
    // A valid record gives the complement of its data sum here; see the computation in Parse.
    if ((BYTE)~sum != m_byCheck)
        throw CRecordDecodeError(CRecordDecodeError::Checksum, m_dwAddress);
}

INT_PTR OverlapLength(const CAddressData& a, const CAddressData& b)
{
    // 64-bit ends: a block may reach the top of the 32-bit address space.
    const INT64 start = std::max<INT64>(a.GetAddress(), b.GetAddress());
    const INT64 end = std::min<INT64>((INT64)a.GetAddress() + a.GetLength(),
                                      (INT64)b.GetAddress() + b.GetLength());
    return start < end ? (INT_PTR)(end - start) : 0;
}

void CopyOverlap(CAddressData& dest, const CAddressData& src)
{
    const INT_PTR n = OverlapLength(dest, src);
    if (n == 0)
        return;
    // Both offsets are non-negative because the overlap starts at or after each block's address.
    const DWORD start = std::max(dest.GetAddress(), src.GetAddress());
    memcpy(dest.GetData() + (start - dest.GetAddress()),
           src.GetData() + (start - src.GetAddress()), (size_t)n);
}
