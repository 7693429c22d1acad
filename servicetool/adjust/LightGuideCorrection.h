#pragma once
// The light-guide correction: the white level near the sensor and across
// the empty path for every pixel, both sides and three colour modes; their
// smoothed ratio goes to Dokotai.dat in the temporary folder (the raw ratio
// to DokotaiRaw.dat) and from there into the scanner's flash.
#include "LCAInfoHeaderList.h"
#include "ScannerEngine.h"

// A white sheet fed and held for the near reads, ejected for the far
// reads; measured at 300 dpi, the 600 dpi lines resized from those. Returns
// the entries added to both lists together (12).
int MeasureDokotaiBySheet(CScannerEngine& scanner, CLCAInfoHeaderList& nearList, CLCAInfoHeaderList& farList);
// The operator inserts a white plate, then clears the path (a message box
// each); measured at 300 and at 600 dpi. Returns 12.
int MeasureDokotaiByPlate(CScannerEngine& scanner, CLCAInfoHeaderList& nearList, CLCAInfoHeaderList& farList);

// Selector 0 measures by sheet, any other by plate; then writes both files
// and the flash (the scanner is left in boot mode). Always 0; failures are
// thrown as a CCmdError.
int WriteDokotaiData(CScannerEngine& scanner, int nSelector);
// The same on the application's scanner, as a wait-dialog worker entering
// through CScannerEngine::RunAdjustment: pSelector points to the int
// selector (null: 0).
int WriteDokotaiData(void* pSelector);

// Full paths of the two files in the temporary folder.
CString DokotaiDataPath();
CString DokotaiRawDataPath();
