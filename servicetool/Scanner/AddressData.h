#pragma once
// Address blocks of flash contents: one data record of a Motorola S-record
// firmware file, or bytes read from or bound for the scanner's flash. A
// block is a record (type 6) so that it can travel through a message queue.
#include "CString.h"
#include "Message.h"
#include "MsgBuffer.h"

class CAddressData : public CMessage {
public:
    // An empty block (address 0, no data, no text), to parse a line into.
    explicit CAddressData(BOOL bDecoded = FALSE);
    // nLength bytes at dwAddress, copied from pData or, without it, 0xFF
    // (erased flash). Decoded exactly when bytes were given and nLength != 0.
    CAddressData(DWORD dwAddress, const BYTE* pData, INT_PTR nLength);
    CAddressData(const CAddressData& other);
    CAddressData& operator=(const CAddressData& other);
    ~CAddressData() override;

    int GetType() const override;
    // Converts the hex text into data bytes; throws a CRecordDecodeError on
    // bad data.
    // Blocks of this class are built from bytes and have nothing to convert.
    virtual void Decode();

    // Reads one line of an S-record file; never throws. A line that is not
    // an S1, S2 or S3 data record, or is malformed in its address, leaves
    // an empty block, which overlaps nothing. Returns TRUE for a data record.
    // nLength -1: up to the terminating zero.
    BOOL Parse(const char* pszLine, int nLength = -1);

    DWORD GetAddress() const { return m_dwAddress; }
    BYTE* GetData() { return m_Data.GetData(); }
    const BYTE* GetData() const { return m_Data.GetData(); }
    INT_PTR GetLength() const { return m_Data.GetSize(); }
    CMsgBuffer& GetBuffer() { return m_Data; }
    const CMsgBuffer& GetBuffer() const { return m_Data; }
    INT_PTR OffsetOf(DWORD dwAddress) const { return (INT_PTR)dwAddress - (INT_PTR)m_dwAddress; }

    BYTE GetCheckByte() const { return m_byCheck; }
    const CString& GetHexText() const { return m_strHex; }
    int GetHexLength() const { return m_nHexLength; }
    BOOL IsDecoded() const { return m_bDecoded; }

    // Compares the first bytes of both blocks, as many as the shorter has.
    bool IsEqual(const CAddressData& other) const;

protected:
    void Clear();

    DWORD m_dwAddress = 0;
    BYTE m_byCheck = 0;
    CMsgBuffer m_Data;
    CString m_strHex;
    BOOL m_bDecoded = FALSE;
    int m_nHexLength = 0;
    // The count or checksum characters of the line are not hexadecimal, or
    // the count does not match the line's length: the record cannot be
    // checked, so decoding it must fail.
    bool m_bBadFrame = false;
};

// The block type of the file loader: converts its record's hex text.
class CAddressDataEx : public CAddressData {
public:
    using CAddressData::CAddressData;
    void Decode() override;
};

// Value of a hexadecimal digit of either case; -1 for any other character.
int HexDigitValue(char c);

// Bytes that the ranges [start, start + length) of a and b share.
INT_PTR OverlapLength(const CAddressData& a, const CAddressData& b);
// Copies the source bytes that lie inside the destination's range into the
// destination at the same addresses.
void CopyOverlap(CAddressData& dest, const CAddressData& src);
