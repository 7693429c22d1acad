#pragma once
// A byte array that is also a record (type 5): image-data blocks, command
// blocks and device pages travel in it. Multi-byte fields are big-endian,
// as the scanner stores them (the DevicePage field helpers, bounds-checked).
#include "CByteArray.h"
#include "Message.h"

class CMsgBuffer : public CByteArray, public CMessage {
public:
    CMsgBuffer() = default;
    explicit CMsgBuffer(INT_PTR nSize); // nSize zero bytes

    int GetType() const override;

    // A field that does not lie wholly inside the buffer reads as 0 and is
    // not written: a bad offset must not reach the neighbouring heap.
    BYTE GetByte(INT_PTR nOffset) const;
    WORD GetWord(INT_PTR nOffset) const;
    DWORD GetDword(INT_PTR nOffset) const;
    void SetByte(INT_PTR nOffset, DWORD value);
    void SetWord(INT_PTR nOffset, DWORD value);
    void SetUInt24(INT_PTR nOffset, DWORD value);
    void SetDword(INT_PTR nOffset, DWORD value);

    void Fill(BYTE b);
    // Resizes to nCount and copies nCount bytes in (zeros when pData is null).
    void SetData(const void* pData, INT_PTR nCount);
    // Unsigned sum of all bytes, modulo 2^32.
    DWORD Sum() const;
    // Column means of the rows of out.GetSize() bytes, halves rounded up; a
    // trailing part row is ignored. With no whole row the output is zeroed.
    void AverageColumns(CByteArray& out) const;
    // Swaps the bytes of every 16-bit word; an odd last byte stays.
    void SwapWords();

private:
    bool FieldFits(INT_PTR nOffset, INT_PTR nWidth) const;
};
