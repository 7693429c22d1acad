/*
 * Wraps a CPtrList whose data pointers are each a heap CString made by AddTail from the caller's
 * text. Every removal path deletes the CString it unlinks, and the destructor runs RemoveAll, so a
 * pointer is freed exactly once. References returned by GetNext and GetAt stay valid until that
 * entry is removed.
 */
#pragma once
// List of texts addressed by POSITION; the list owns its copies.
#include "CPtrList.h"
#include "CString.h"

class CStringList {
public:
    explicit CStringList(INT_PTR nBlockSize = 10) : m_list(nBlockSize) {}
    CStringList(const CStringList&) = delete;
    CStringList& operator=(const CStringList&) = delete;
    virtual ~CStringList() { RemoveAll(); }

    INT_PTR GetCount() const { return m_list.GetCount(); }
    INT_PTR GetSize() const { return m_list.GetCount(); }
    bool IsEmpty() const { return m_list.IsEmpty(); }

    // A null lpsz stores an empty string, since the CString constructor treats null as empty.
    POSITION AddTail(LPCSTR lpsz) { return m_list.AddTail(new CString(lpsz)); }
    CString RemoveHead();
    void RemoveAt(POSITION pos);
    void RemoveAll();

    POSITION GetHeadPosition() const { return m_list.GetHeadPosition(); }
    CString& GetNext(POSITION& pos) { return *(CString*)m_list.GetNext(pos); }
    const CString& GetNext(POSITION& pos) const { return *(const CString*)m_list.GetNext(pos); }
    CString& GetAt(POSITION pos) { return *(CString*)m_list.GetAt(pos); }
    const CString& GetAt(POSITION pos) const { return *(const CString*)m_list.GetAt(pos); }

private:
    CPtrList m_list;
};
