#pragma once
// The image-sensor version box of the main dialog and the factory tool: an
// extended combo box with the three generations, each with its picture.
#include <windows.h>
#include <commctrl.h>

// A list of the 48 x 48 pictures of the three items (8-bit colour),
// growing by nGrow; null when it cannot be made.
HIMAGELIST CreateImageSensorImageList(int nGrow);
// Empties the box and adds the three items with their pictures.
void FillImageSensorSelector(HWND hSelector, HIMAGELIST hImageList);
