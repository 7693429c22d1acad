#pragma once
// Growable byte array of the class library. Bytes added by growth start as
// zero; GetData stays valid until the next change of size.
#include <windows.h>
#include <vector>

class CByteArray {
public:
    CByteArray() = default;
    CByteArray(const CByteArray&) = default;
    CByteArray& operator=(const CByteArray&) = default;
    virtual ~CByteArray() = default;

    INT_PTR GetSize() const { return (INT_PTR)m_data.size(); }
    INT_PTR GetCount() const { return GetSize(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return m_data.empty(); }
    // nGrowBy is accepted for compatibility; growth is geometric.
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1);
    void RemoveAll() { m_data.clear(); }

    BYTE GetAt(INT_PTR i) const { return m_data[(size_t)i]; }
    void SetAt(INT_PTR i, BYTE b) { m_data[(size_t)i] = b; }
    BYTE& ElementAt(INT_PTR i) { return m_data[(size_t)i]; }
    BYTE operator[](INT_PTR i) const { return m_data[(size_t)i]; }
    BYTE& operator[](INT_PTR i) { return m_data[(size_t)i]; }
    const BYTE* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    BYTE* GetData() { return m_data.empty() ? nullptr : m_data.data(); }

    INT_PTR Add(BYTE b);
    // Appends the other array's bytes; returns the old size.
    INT_PTR Append(const CByteArray& src);
    void Copy(const CByteArray& src) { m_data = src.m_data; }
    void RemoveAt(INT_PTR i, INT_PTR nCount = 1);

private:
    std::vector<BYTE> m_data;
};
