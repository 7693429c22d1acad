/*
 * Maps the image-sensor types stored for front and back to one of three selector items and back
 * again. It also builds the extended combo box that shows those items with pictures cut from one
 * bitmap strip.
 */
#include "ImageSensorSelector.h"
#include "AfxCore.h"
#include "GdiObjects.h"
#include "TulmoToolIIResource.h"

#include <cstring>

namespace {

const char* const kImageSensorItems[] = {
    "Image sensor version unknown.",
    "Image sensor version 1.",
    "Image sensor version 2.",
};
const int kImageSensorItemCount = (int)(sizeof kImageSensorItems / sizeof kImageSensorItems[0]);

} // namespace

BOOL IsImageSensorFirmware(const char* pszVersion)
{
    // A plain byte comparison: "1.10.000" counts as reaching it, and so does "1.7", since '7'
    // sorts after '0'. Null is compared as empty and gives FALSE.
    return strcmp(pszVersion ? pszVersion : "", "1.07.001") >= 0;
}

int ImageSensorItemFromTypes(int nFront, int nBack, int nItems)
{
    // Examples with 3 items: front 0 and back 0 give 1; front 2 and back 2 give 2; front 0 and
    // back 2 differ and give 0; a type of 5 is out of range, becomes 1 and gives 0.
    if (nFront < 0 || nFront >= nItems)
        nFront = 1;
    if (nBack < 0 || nBack >= nItems)
        nBack = 1;
    if (nFront != nBack)
        nFront = 1;
    if (nFront == 0)
        return 1;
    if (nFront == 2)
        return 2;
    return 0;
}

void ImageSensorTypesForItem(int nItem, int& nFront, int& nBack)
{
    // Item 0, or any other item, leaves both values untouched.
    if (nItem == 1)
        nFront = nBack = 0;
    else if (nItem == 2)
        nFront = nBack = 2;
}

const char* GetImageSensorItemText(int nItem)
{
    return nItem >= 0 && nItem < kImageSensorItemCount ? kImageSensorItems[nItem] : "";
}

namespace {

const int kItemCount = 3;
const int kImageSize = 48;

} // namespace

BOOL CreateImageSensorImageList(CImageList& list, int nGrow)
{
    // On failure it returns before the strip is loaded.
    if (!list.Create(kImageSize, kImageSize, ILC_COLOR8, kItemCount, nGrow))
        return FALSE;
    CBitmap strip;
    // One bitmap strip; Add splits it into 48-pixel-wide images, so the order of pictures in the
    // strip is the order of the items.
    strip.Attach(LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDB_IMAGE_SENSOR_VERSIONS), IMAGE_BITMAP, 0, 0,
                            LR_CREATEDIBSECTION));
    list.Add(&strip, nullptr);
    return TRUE;
}

void FillImageSensorSelector(HWND hSelector, HIMAGELIST hImageList)
{
    ::SendMessageA(hSelector, CBEM_SETIMAGELIST, 0, (LPARAM)hImageList);
    ::SendMessageA(hSelector, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < kItemCount; ++i) {
        COMBOBOXEXITEMA item{};
        item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
        item.iItem = i;
        item.pszText = const_cast<char*>(GetImageSensorItemText(i));
        // The image index equals the item index, both when the item is shown normally and when it
        // is selected.
        item.iImage = i;
        item.iSelectedImage = i;
        ::SendMessageA(hSelector, CBEM_INSERTITEMA, 0, (LPARAM)&item);
    }
}
