/*
 * Makes the selector's image list from one bitmap strip resource, and fills an extended combo box
 * with three items. Item i uses picture i for both its normal and selected state, and
 * GetImageSensorItemText(i) for its text.
 */
#include "ImageSensorSelector.h"
#include "AfxCore.h"
#include "ParvaneToolDlg.h"
#include "TulmoToolIIResource.h"

namespace {

const int kItemCount = 3;
const int kImageSize = 48;

} // namespace

HIMAGELIST CreateImageSensorImageList(int nGrow)
{
    HIMAGELIST hList = ImageList_Create(kImageSize, kImageSize, ILC_COLOR8, kItemCount, nGrow);
    HBITMAP hStrip = (HBITMAP)LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDB_IMAGE_SENSOR_VERSIONS),
                                         IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    // A strip that fails to load still returns the list, but with no pictures. The bitmap is
    // deleted in every case, because the list keeps its own copy of the images.
    if (hList && hStrip)
        ImageList_Add(hList, hStrip, nullptr);
    if (hStrip)
        DeleteObject(hStrip);
    return hList;
}

void FillImageSensorSelector(HWND hSelector, HIMAGELIST hImageList)
{
    ::SendMessageA(hSelector, CBEM_SETIMAGELIST, 0, (LPARAM)hImageList);
    ::SendMessageA(hSelector, CB_RESETCONTENT, 0, 0);
    // Indices 0 to 2 are both the item positions and the picture indices.
    for (int i = 0; i < kItemCount; ++i) {
        COMBOBOXEXITEMA item{};
        item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
        item.iItem = i;
        item.pszText = const_cast<char*>(GetImageSensorItemText(i));
        item.iImage = i;
        item.iSelectedImage = i;
        ::SendMessageA(hSelector, CBEM_INSERTITEMA, 0, (LPARAM)&item);
    }
}
