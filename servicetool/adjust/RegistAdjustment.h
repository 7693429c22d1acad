#pragma once
// The registration adjustment: where a dark chart's leading and trailing
// edges appear in two image columns gives the two registration corrections.
#include "MemoryBlock.h"

#include <windows.h>

// Line of a bright-to-dark drop of more than nThreshold between bytes four
// apart, reading forward: i + 2 for the first i; 0 when there is none or
// the column has 4 bytes or fewer.
int SearchTopEdge(const CMemoryBlock& column, int nThreshold);
// Reading backward from the end, the last dark-to-bright rise of more than
// nThreshold at i gives length - i - 3; 0 as above.
int SearchBottomEdge(const CMemoryBlock& column, int nThreshold);
// The smaller result of the two columns (a column without an edge gives 0).
int SearchTopEdgeOfTwo(const CMemoryBlock& columnA, const CMemoryBlock& columnB, int nThreshold);
int SearchBottomEdgeOfTwo(const CMemoryBlock& columnA, const CMemoryBlock& columnB, int nThreshold);

// One "%d\n" line per byte; FALSE when the file cannot be made or written.
BOOL WriteColumnText(const char* pszPath, const CMemoryBlock& column);

// The two image columns the edges are read from, at this X resolution
// and maximum width in pixels; positions in micrometres from the middle.
int RegistColumnA(int nXResolution, int nMaxWidth, int nDocPos);
int RegistColumnB(int nXResolution, int nMaxWidth, int nCardPos);

// Corrections from the edges (lines at nYResolution) and r.
struct RegistCorrection {
    int off = 0;
    int h = 0;
};
RegistCorrection ComputeRegistCorrection(int nTop, int nBottom, int nYResolution, int r);
// A correction this large (either value) means the measurement failed.
BOOL RegistCorrectionSuspect(const RegistCorrection& c);
