#pragma once
// Whole scanned images: a descriptor of the pixel layout and the pixel
// memory the image owns.
#include "MemoryBlock.h"
#include "HandleOwner.h"
#include "Message.h"

#include <windows.h>

#include "CPtrList.h"

// The pixel layout. 17 32-bit fields in the 32-bit build; the pixel address
// is pointer-sized, and dwSize holds the record's size either way.
struct tagOVNIMAGEINFO2 {
    DWORD dwSize;
    BYTE* pBits;              // first pixel byte; null without memory
    DWORD dwSpare1;
    DWORD dwSpare2;
    int nWidth;               // pixels per line
    int nHeight;              // lines
    int nStride;              // bytes of a line (layout 0) or of one plane of a line (layout 1)
    int nDataSize;            // bytes of pixel memory
    int nBitsPerSample;       // 8 or 12 here
    int nSamplesPerPixel;     // 1 grey, 3 colour
    int nLayout;              // 0 interleaved; 1 the planes of a line one after another
    int nXResolution;
    int nYResolution;
    DWORD dwSpare3;
    DWORD dwSpare4;
    DWORD dwSpare5;
    DWORD dwSpare6;
};
#if !defined(_WIN64)
static_assert(sizeof(tagOVNIMAGEINFO2) == 68, "the image descriptor is 68 bytes");
#endif

enum { IMAGE_LAYOUT_INTERLEAVED = 0, IMAGE_LAYOUT_PLANES = 1 };

class CImage : public tagOVNIMAGEINFO2 {
public:
    CImage();
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;
    virtual ~CImage();

    // Allocates line pitch × height bytes; a height of 0 succeeds without
    // memory. FALSE for a layout without a line pitch or memory refused.
    BOOL Create(int nWidth, int nStride, int nHeight, int nBitsPerSample, int nSamplesPerPixel, int nLayout);
    // The other's geometry (its stride, so the same line pitch), resolutions
    // and flag.
    BOOL CreateLike(const CImage& other);
    // Create that keeps the memory it has when it holds the new size (its
    // bytes are then left as they were); FALSE as Create.
    BOOL Reshape(int nWidth, int nStride, int nHeight, int nBitsPerSample, int nSamplesPerPixel, int nLayout);
    void Free();
    BOOL SetBufferSize(SIZE_T nBytes);
    void SetResolution(int x, int y = -1);
    // Bytes from one line to the next: nStride (layout 0), samples × nStride
    // (layout 1), -1 for any other layout.
    int GetLineBytes() const;
    BYTE* GetPixelPtr(int x, int y) const;
    // Byte column x of an 8-bit grey image, top line first.
    BOOL GetColumn(CMemoryBlock& column, int x) const;
    // Takes the other's memory, descriptor and flag; the other is left empty.
    BOOL MoveFrom(CImage& other);
    // A BMP of the image; FALSE when the file cannot be made or a write fails.
    BOOL SaveBitmap(const char* pszPath) const;

    const CMemoryBlock& Memory() const { return m_Memory; }
    BOOL m_bInvertPalette = FALSE;    // 1-bit BMPs: white for 0

protected:
    void SetDefaultDescriptor();
    void SetGeometry(int nWidth, int nStride, int nHeight, int nBitsPerSample, int nSamplesPerPixel, int nLayout);

private:
    CMemoryBlock m_Memory;
};

// An image travelling between threads (record type 7).
class CMessageImage : public CImage, public CMessage {
public:
    CMessageImage() = default;
    // Create's result is not reported: an image without memory has no lines
    // to give.
    CMessageImage(int nWidth, int nStride, int nHeight, int nBitsPerSample, int nSamplesPerPixel, int nLayout);
    int GetType() const override;
};

// The line images of a page, moved (not copied) into a list and joined
// once into one image. The strip's descriptor has the first piece's
// geometry, the sum of the heights and of the data sizes, and no memory.
class CImageStrip : public CImage {
public:
    CImageStrip() = default;
    ~CImageStrip() override;

    virtual INT_PTR GetPieceCount() const { return m_Pieces.GetCount(); }
    virtual BOOL IsEmpty() const { return m_Pieces.IsEmpty(); }

    // The image's memory and descriptor become the last piece.
    BOOL Append(CImage& image);
    // The first piece into image; FALSE when there is none.
    BOOL TakeFirst(CImage& image);
    // All pieces one after another into image; FALSE when it cannot be made
    // or the pieces do not fit.
    BOOL Join(CImage& image);

private:
    CPtrList m_Pieces;  // of CImage*
};

// A plain file of the image writers.
class CImageFile {
public:
    CImageFile();
    CImageFile(const CImageFile&) = delete;
    CImageFile& operator=(const CImageFile&) = delete;
    ~CImageFile();

    // Opens with the current settings, which stay until Close; a writing
    // open first makes the file's folder (one level). FALSE leaves no
    // handle.
    BOOL Open(const char* pszPath);
    // Bytes written; 0 on failure.
    DWORD Write(const void* pData, DWORD nCount);
    // Writes all bytes, in pieces when needed; FALSE at the first failure.
    BOOL WriteAll(const void* pData, SIZE_T nCount);
    void Close();
    BOOL IsOpen() const { return m_hFile.IsValid(); }

    CHandle m_hFile;
    char* m_pszPath;
    DWORD m_dwAccess;
    DWORD m_dwShareMode;
    LPSECURITY_ATTRIBUTES m_pSecurity;
    DWORD m_dwCreation;
    DWORD m_dwAttributes;
    HANDLE m_hTemplate;

private:
    void SetDefaults();
};
