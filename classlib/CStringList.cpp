/*
 * Deletes the heap CString copies that the pointer list holds as it removes them, returning the
 * head's text by value.
 */
#include "CStringList.h"

CString CStringList::RemoveHead()
{
    CString* p = (CString*)m_list.RemoveHead();
    CString s(*p);
    delete p;
    return s;
}

void CStringList::RemoveAt(POSITION pos)
{
    delete (CString*)m_list.GetAt(pos);
    m_list.RemoveAt(pos);
}

void CStringList::RemoveAll()
{
    for (POSITION pos = m_list.GetHeadPosition(); pos;)
        delete (CString*)m_list.GetNext(pos);
    m_list.RemoveAll();
}
