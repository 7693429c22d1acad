#pragma once
// The raw capture's conversions: packed 12-bit lines to 16-bit samples and
// the pixel layouts its image files take.
#include <windows.h>

#include <vector>

// Whole lines of packed 12-bit samples (nPlanes plane lines of
// nPlaneBytes each) into 16-bit lines of nPlanes × nSides × nPixels
// samples, each plane's samples in page order: one side reversed from
// readout order; two sides (alternating samples) as the first side then
// the second, side by side. FALSE when a line is too short.
// Whether nLines whole lines of that layout lie in nPackedBytes and a plane
// line holds its samples.
BOOL RawLinesFit(INT_PTR nPackedBytes, INT_PTR nLines, int nPlaneBytes, int nPlanes, int nSides, int nPixels);
// One line of UnpackRawLines into out (nPlanes × nSides × nPixels samples).
void UnpackRawLine(const BYTE* pLine, int nPlaneBytes, int nPlanes, int nSides, int nPixels, WORD* out);
BOOL UnpackRawLines(const BYTE* pPacked, INT_PTR nPackedBytes, INT_PTR nLines, int nPlaneBytes, int nPlanes, int nSides,
                    int nPixels, std::vector<WORD>& out);
// Lines of three planes of nWidth samples into pixels of three samples,
// planes in the order first, second, third.
void PlanesToPixels(const WORD* pPlanes, INT_PTR nLines, int nWidth, std::vector<WORD>& out);
// Every sample's top eight of its twelve bits; with bSwapTriples each
// pixel's first and third samples trade places.
void SamplesTo8Bit(const std::vector<WORD>& in, BOOL bSwapTriples, std::vector<BYTE>& out);
void SamplesTo8Bit(const WORD* in, size_t n, BOOL bSwapTriples, BYTE* out);
