/*
 * Keeps at most one image list, destroying the old one on Create and on destruction.
 */
#include "ImageList.h"
#include "GdiObjects.h"

CImageList::~CImageList()
{
    DeleteImageList();
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
{
    DeleteImageList();
    m_hImageList = ::ImageList_Create(cx, cy, nFlags, nInitial, nGrow);
    return m_hImageList != nullptr;
}

int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask)
{
    // -1 matches the failure value ImageList_Add itself returns.
    if (!m_hImageList || !pbmImage || !pbmImage->m_hObject)
        return -1;
    // A missing mask is passed as a null bitmap.
    return ::ImageList_Add(m_hImageList, *pbmImage, pbmMask ? (HBITMAP)*pbmMask : nullptr);
}

BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList)
        return FALSE;
    BOOL ok = ::ImageList_Destroy(m_hImageList);
    m_hImageList = nullptr;
    return ok;
}
