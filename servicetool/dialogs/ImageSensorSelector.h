#pragma once
// The image-sensor version box of the main dialog and the factory tool: an
// extended combo box with the three generations, each with its picture.
#include "ImageList.h"
#include <windows.h>
#include <commctrl.h>

// Fills list with the 48 x 48 pictures of the three items (8-bit colour),
// growing by nGrow; FALSE, with the list empty, when it cannot be made.
BOOL CreateImageSensorImageList(CImageList& list, int nGrow);
// Empties the box and adds the three items with their pictures.
void FillImageSensorSelector(HWND hSelector, HIMAGELIST hImageList);

// The firmware version text sorts at or after "1.07.001" (byte by byte).
BOOL IsImageSensorFirmware(const char* pszVersion);
// Selector item for the stored types (front, back) among nItems items:
// 1 for version 1 (type 0), 2 for version 2 (type 2), 0 when the sides
// differ or the type is neither.
int ImageSensorItemFromTypes(int nFront, int nBack, int nItems);
// The types to write for a chosen item: item 1 both 0, item 2 both 2;
// item 0 leaves the values read.
void ImageSensorTypesForItem(int nItem, int& nFront, int& nBack);
// Texts of the selector's three items (not translated).
const char* GetImageSensorItemText(int nItem);
