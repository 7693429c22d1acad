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
// The same line as pixels: each pixel's nPlanes samples side by side, in
// the order of the planes.
void UnpackRawLinePixels(const BYTE* pLine, int nPlaneBytes, int nPlanes, int nSides, int nPixels, WORD* out);
BOOL UnpackRawLines(const BYTE* pPacked, INT_PTR nPackedBytes, INT_PTR nLines, int nPlaneBytes, int nPlanes, int nSides,
                    int nPixels, std::vector<WORD>& out);
// Lines of three planes of nWidth samples into pixels of three samples,
// planes in the order first, second, third.
void PlanesToPixels(const WORD* pPlanes, INT_PTR nLines, int nWidth, std::vector<WORD>& out);
// Every sample's top eight of its twelve bits; with bSwapTriples each
// pixel's first and third samples trade places.
void SamplesTo8Bit(const std::vector<WORD>& in, BOOL bSwapTriples, std::vector<BYTE>& out);
void SamplesTo8Bit(const WORD* in, size_t n, BOOL bSwapTriples, BYTE* out);

// The raw capture's two image files of a packed page, each row made from
// its packed line as the writer asks for it: no second page (16-bit planes,
// pixels, 8-bit copy) is ever held. The page's nLines lines of nPlanes plane
// lines must fit (RawLinesFit) and stay for the object's life.
class CRawPageFiles {
public:
    CRawPageFiles(const BYTE* pPacked, INT_PTR nBytesPerLine, INT_PTR nLines, int nPlanes, int nSides, int nPixels,
                  int nDpi);
    // The BMP: every sample's top 8 bits, blue, green, red per colour pixel.
    // The writer's result (0 on success).
    int SaveBitmap(const char* pszPath);
    // The 16-bit TIFF: red, green, blue per colour pixel.
    int SaveTiff(const char* pszPath);

private:
    const WORD* Pixels(int y);
    const BYTE* Bytes(int y);

    const BYTE* m_pPacked;
    INT_PTR m_nBytesPerLine;
    INT_PTR m_nLines;
    int m_nPlanes, m_nSides, m_nPixels, m_nDpi;
    int m_nWidth;
    std::vector<WORD> m_pixelLine;
    std::vector<BYTE> m_byteLine;
};
