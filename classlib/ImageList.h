#pragma once
// CImageList: an image list of the common controls, destroyed with the
// object (or when it takes another). Controls that show it only borrow it:
// the list must outlive them.
#include <windows.h>
#include <commctrl.h>

class CBitmap;

class CImageList {
public:
    CImageList() = default;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;
    ~CImageList();

    HIMAGELIST m_hImageList = nullptr;

    operator HIMAGELIST() const { return m_hImageList; }
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }

    // Images of cx by cy (ILC_ flags), room for nInitial, growing by nGrow;
    // the list held before is destroyed.
    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
    // Appends the images of a strip (with its mask, when given); the index
    // of the first, -1 on failure. The bitmaps stay the caller's.
    int Add(CBitmap* pbmImage, CBitmap* pbmMask);
    BOOL DeleteImageList();
};
