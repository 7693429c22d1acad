#pragma once
// What the sensor monitor does with one averaged calibration line: the
// statistics texts of each side, the shading correction of the shown copy
// and the plane reordering of the shading files saved from it.
#include "CString.h"
#include "SumBuf.h"

// Values of one line of the monitor: sides × image type × pixels; 0 when
// any factor is not positive.
int MonitorLineCount(int bDuplex, int nImageType, int nPixelsPerLine);

// The shading tables fit the line: a black line at all and a white line of
// exactly nCount values (nCount above 0).
BOOL MonitorShadingPossible(const CSumBuf& black, const CSumBuf& white, int nCount);

// Corrects the first nCount values of line with the white line's gains and
// the black line's levels; a line or table shorter than nCount (or a count
// that is not positive) leaves the line as read. TRUE when corrected.
BOOL ApplyMonitorShading(CSumBuf& line, const CSumBuf& white, const CSumBuf& black, int nCount);

// "R : Max = ..." three lines, one per plane, of one side's planes. A
// plane without values prints 0 throughout.
CString FormatColourStats(const CSumBuf& red, const CSumBuf& green, const CSumBuf& blue);
// "F : Max = ..." or "B : Max = ..." of one side of a gray line.
CString FormatGrayStats(char chSide, const CSumBuf& side);

// The front (1016) and back (1017) texts of a line: colour (image type 3)
// splits it into red, green and blue planes of front and back halves, gray
// (1) into halves. FALSE for another image type: nothing to show.
BOOL FormatMonitorStats(const CSumBuf& line, int nImageType, CString& front, CString& back);

// The file names whose lines are saved as pixel triples: "cwhite.txt" and
// "cblack.txt", exactly, without the folder.
BOOL IsPlaneTripleFileName(const char* pszFileName);
// Third, second and first plane value for each position of the first of
// three consecutive planes.
void ReorderPlaneTriples(const CSumBuf& line, CSumBuf& triples);
