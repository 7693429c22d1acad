/*
 * Implements the byte array's changes of size over its std::vector.
 */
#include "CByteArray.h"

void CByteArray::SetSize(INT_PTR nNewSize, INT_PTR)
{
    // A negative size empties the array; bytes added by growth are zero.
    m_data.resize(nNewSize > 0 ? (size_t)nNewSize : 0, 0);
}

INT_PTR CByteArray::Add(BYTE b)
{
    m_data.push_back(b);
    return GetUpperBound();
}

INT_PTR CByteArray::Append(const CByteArray& src)
{
    INT_PTR old = GetSize();
    m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
    return old;
}

void CByteArray::RemoveAt(INT_PTR i, INT_PTR nCount)
{
    // A bad start or a non-positive count does nothing, and a count past the end stops at the end:
    // i=2 and nCount=10 on 5 bytes erase bytes 2 to 4.
    if (i < 0 || nCount <= 0 || (size_t)i >= m_data.size())
        return;
    size_t end = (size_t)(i + nCount);
    if (end > m_data.size())
        end = m_data.size();
    m_data.erase(m_data.begin() + i, m_data.begin() + (ptrdiff_t)end);
}
