/*
 * Gives a resizable byte buffer bounds-checked field access at byte offsets and a few whole-buffer
 * operations: fill, replace contents, byte sum, column averaging and byte-pair swapping. Byte
 * order is left to the DevicePage helpers. Every field accessor asks FieldFits first, so an
 * out-of-range read yields 0 and an out-of-range write is dropped.
 */
#include "MsgBuffer.h"
#include "DevicePages.h"
#include <cstring>
#include <vector>

CMsgBuffer::CMsgBuffer(INT_PTR nSize)
{
    SetSize(nSize);
}

int CMsgBuffer::GetType() const
{
    return MSGTYPE_BUFFER;
}

bool CMsgBuffer::FieldFits(INT_PTR nOffset, INT_PTR nWidth) const
{
    // Written as offset <= size - width so that no offset + width sum can overflow. With size 10
    // and width 4, offset 6 fits (bytes 6..9) and offset 7 does not. A width above the size makes
    // the limit negative, so no offset fits.
    return nOffset >= 0 && nOffset <= GetSize() - nWidth;
}

BYTE CMsgBuffer::GetByte(INT_PTR nOffset) const
{
    return FieldFits(nOffset, 1) ? DevicePage::GetByte(GetData(), (size_t)nOffset) : 0;
}

WORD CMsgBuffer::GetWord(INT_PTR nOffset) const
{
    return FieldFits(nOffset, 2) ? DevicePage::GetWord(GetData(), (size_t)nOffset) : 0;
}

DWORD CMsgBuffer::GetDword(INT_PTR nOffset) const
{
    return FieldFits(nOffset, 4) ? DevicePage::GetDword(GetData(), (size_t)nOffset) : 0;
}

void CMsgBuffer::SetByte(INT_PTR nOffset, DWORD value)
{
    if (FieldFits(nOffset, 1))
        DevicePage::SetByte(GetData(), (size_t)nOffset, value);
}

void CMsgBuffer::SetWord(INT_PTR nOffset, DWORD value)
{
    if (FieldFits(nOffset, 2))
        DevicePage::SetWord(GetData(), (size_t)nOffset, value);
}

void CMsgBuffer::SetUInt24(INT_PTR nOffset, DWORD value)
{
    if (FieldFits(nOffset, 3))
        DevicePage::SetUInt24(GetData(), (size_t)nOffset, value);
}

void CMsgBuffer::SetDword(INT_PTR nOffset, DWORD value)
{
    if (FieldFits(nOffset, 4))
        DevicePage::SetDword(GetData(), (size_t)nOffset, value);
}

void CMsgBuffer::Fill(BYTE b)
{
    if (GetSize() > 0)
        memset(GetData(), b, (size_t)GetSize());
}

void CMsgBuffer::SetData(const void* pData, INT_PTR nCount)
{
    // Null data or a non-positive count: the buffer is emptied first, so a positive count comes
    // back as that many zero bytes rather than the old contents.
    if (!pData || nCount <= 0) {
        SetSize(0);
        SetSize(nCount);
        return;
    }
    // A source inside this buffer would move or be overwritten by the resize.
    const BYTE* src = (const BYTE*)pData;
    const BYTE* own = GetData();
    // Only the bytes from src to the buffer's end (nHave), capped at nCount, are saved before the
    // resize. Any further length after the resize stays zero.
    if (own && src >= own && src < own + GetSize()) {
        INT_PTR nHave = (own + GetSize()) - src;
        std::vector<BYTE> copy(src, src + (nCount < nHave ? nCount : nHave));
        SetSize(0);
        SetSize(nCount);
        memcpy(GetData(), copy.data(), copy.size());
        return;
    }
    SetSize(nCount);
    memcpy(GetData(), pData, (size_t)nCount);
}

DWORD CMsgBuffer::Sum() const
{
    DWORD sum = 0;
    const BYTE* p = GetData();
    // The DWORD total wraps modulo 2^32.
    for (INT_PTR i = 0; i < GetSize(); ++i)
        sum += p[i];
    return sum;
}

void CMsgBuffer::AverageColumns(CByteArray& out) const
{
    const INT_PTR n = out.GetSize();
    if (n <= 0)
        return;
    // Rows of n bytes each: with 10 bytes and n = 4, rows = 2 and bytes 8 and 9 are not read.
    const INT_PTR rows = GetSize() / n;
    BYTE* dst = out.GetData();
    if (rows <= 0) {
        memset(dst, 0, (size_t)n);
        return;
    }
    const BYTE* src = GetData();
    for (INT_PTR col = 0; col < n; ++col) {
        unsigned long long sum = 0;
        for (INT_PTR row = 0; row < rows; ++row)
            sum += src[row * n + col];
        // Adding rows/2 rounds to the nearest value: a column sum of 3 over 2 rows gives (3 + 1) /
        // 2 = 2.
        dst[col] = (BYTE)((sum + (unsigned long long)rows / 2) / (unsigned long long)rows);
    }
}

void CMsgBuffer::SwapWords()
{
    BYTE* p = GetData();
    // The test i + 1 < size stops before a lone final byte.
    for (INT_PTR i = 0; i + 1 < GetSize(); i += 2) {
        BYTE t = p[i];
        p[i] = p[i + 1];
        p[i + 1] = t;
    }
}
