/*
 * CImage is its own pixel descriptor and owns the pixel memory; SetBufferSize is what points pBits
 * and nDataSize at that memory, and Create and Reshape start from the reset descriptor that Free
 * leaves. Copying an image is not allowed: MoveFrom hands over memory and descriptor and leaves
 * the source empty. CImageStrip collects line images that way, and Join copies them back to back
 * into one image shaped like the strip. CImageFile keeps the CreateFile settings an Open uses, and
 * Close puts them back to their defaults.
 */
#include "Image.h"

#include <new>
#include <stdlib.h>
#include <string.h>

CImage::CImage()
{
    SetDefaultDescriptor();
}

CImage::~CImage() = default;

void CImage::SetDefaultDescriptor()
{
    tagOVNIMAGEINFO2& d = *this;
    // Zeroes every descriptor field, pBits included; m_bInvertPalette is not part of the
    // descriptor and keeps its value.
    memset(&d, 0, sizeof d);
    d.dwSize = sizeof(tagOVNIMAGEINFO2);
    d.nLayout = IMAGE_LAYOUT_PLANES;
}

void CImage::SetGeometry(int nWidth_, int nStride_, int nHeight_, int nBits, int nSamples, int nLayout_)
{
    nWidth = nWidth_;
    nStride = nStride_;
    nHeight = nHeight_;
    nBitsPerSample = nBits;
    nSamplesPerPixel = nSamples;
    nLayout = nLayout_;
}

BOOL CImage::Create(int nWidth_, int nStride_, int nHeight_, int nBits, int nSamples, int nLayout_)
{
    Free();
    SetGeometry(nWidth_, nStride_, nHeight_, nBits, nSamples, nLayout_);
    // Planes of 3 samples with a stride of 1000 give a pitch of 3000, so 10 lines need 30000
    // bytes; an unknown layout gives −1 and fails.
    const int pitch = GetLineBytes();
    if (pitch < 0 || nHeight_ < 0)
        return FALSE;
    const ULONGLONG bytes = (ULONGLONG)pitch * (ULONGLONG)nHeight_;
    // No bytes: success, with pBits null and nDataSize 0 from the reset descriptor.
    if (bytes == 0)
        return TRUE;
    // nDataSize is a 32-bit field.
    if (bytes > 0x7FFFFFFF)
        return FALSE;
    return SetBufferSize((SIZE_T)bytes);
}

BOOL CImage::CreateLike(const CImage& other)
{
    // The other's stride, not its line pitch: with planes the pitch is
    // samples × stride, and passing it as stride would make every line
    // samples times too long.
    if (!Create(other.nWidth, other.nStride, other.nHeight, other.nBitsPerSample, other.nSamplesPerPixel,
                other.nLayout))
        return FALSE;
    nXResolution = other.nXResolution;
    nYResolution = other.nYResolution;
    m_bInvertPalette = other.m_bInvertPalette;
    return TRUE;
}

BOOL CImage::Reshape(int nWidth_, int nStride_, int nHeight_, int nBits, int nSamples, int nLayout_)
{
    // The descriptor starts again from the default; the memory stays when
    // it holds the new lines.
    CMemoryBlock keep;
    keep.MoveFrom(m_Memory);
    Free();
    SetGeometry(nWidth_, nStride_, nHeight_, nBits, nSamples, nLayout_);
    const int pitch = GetLineBytes();
    const ULONGLONG bytes = pitch > 0 && nHeight_ > 0 ? (ULONGLONG)pitch * (ULONGLONG)nHeight_ : 0;
    // Memory too small, or nothing to hold: the kept block is released before Create allocates
    // afresh. Either way the resolutions are back at 0.
    if (bytes == 0 || bytes > (ULONGLONG)keep.GetCapacity() || bytes > 0x7FFFFFFF) {
        keep.Release();
        return Create(nWidth_, nStride_, nHeight_, nBits, nSamples, nLayout_);
    }
    m_Memory.MoveFrom(keep);
    return SetBufferSize((SIZE_T)bytes);
}

void CImage::Free()
{
    m_Memory.Release();
    SetDefaultDescriptor();
}

BOOL CImage::SetBufferSize(SIZE_T nBytes)
{
    if (nBytes > 0x7FFFFFFF || !m_Memory.SetSize(nBytes))
        return FALSE;
    pBits = m_Memory.GetData();
    nDataSize = (int)m_Memory.GetSize();
    return TRUE;
}

void CImage::SetResolution(int x, int y)
{
    nXResolution = x;
    // The default −1 for y makes both resolutions x.
    nYResolution = y == -1 ? x : y;
}

int CImage::GetLineBytes() const
{
    switch (nLayout) {
    case IMAGE_LAYOUT_INTERLEAVED:
        return nStride;
    case IMAGE_LAYOUT_PLANES:
        return nSamplesPerPixel * nStride;
    default:
        return -1;
    }
}

BYTE* CImage::GetPixelPtr(int x, int y) const
{
    // x is added as a byte offset within the line, with no range check.
    return pBits + (INT_PTR)y * GetLineBytes() + x;
}

BOOL CImage::GetColumn(CMemoryBlock& column, int x) const
{
    if (nBitsPerSample != 8 || nSamplesPerPixel != 1)
        return FALSE;
    const int pitch = GetLineBytes();
    // A column outside the lines would read past the image memory.
    if (x < 0 || x >= pitch || (ULONGLONG)pitch * (ULONGLONG)nHeight > (ULONGLONG)m_Memory.GetSize())
        return FALSE;
    // Height 0 counts as success even when the block refuses a size of 0.
    if (!column.SetSize((SIZE_T)nHeight))
        return nHeight == 0 ? TRUE : FALSE;
    BYTE* out = column.GetData();
    const BYTE* in = pBits + x;
    for (int y = 0; y < nHeight; ++y, in += pitch)
        out[y] = *in;
    return TRUE;
}

BOOL CImage::MoveFrom(CImage& other)
{
    if (&other == this)
        return TRUE;
    m_Memory.MoveFrom(other.m_Memory);
    // The descriptor copy brings the other's pBits along; it is then read again from the memory
    // now held here.
    static_cast<tagOVNIMAGEINFO2&>(*this) = static_cast<const tagOVNIMAGEINFO2&>(other);
    pBits = m_Memory.GetData();
    m_bInvertPalette = other.m_bInvertPalette;
    other.SetDefaultDescriptor();
    other.m_bInvertPalette = FALSE;
    return TRUE;
}

// ---- CMessageImage

CMessageImage::CMessageImage(int nWidth_, int nStride_, int nHeight_, int nBits, int nSamples, int nLayout_)
{
    Create(nWidth_, nStride_, nHeight_, nBits, nSamples, nLayout_);
}

int CMessageImage::GetType() const
{
    return MSGTYPE_IMAGE;
}

// ---- CImageStrip

CImageStrip::~CImageStrip()
{
    // The strip owns its pieces and deletes each one.
    while (!m_Pieces.IsEmpty())
        delete (CImage*)m_Pieces.RemoveHead();
}

BOOL CImageStrip::Append(CImage& image)
{
    CImage* pPiece = new (std::nothrow) CImage;
    if (!pPiece)
        return FALSE;
    pPiece->MoveFrom(image);
    // Only the first piece sets the geometry; later pieces add their heights and data sizes, so
    // three pieces of 100 lines and 300000 bytes give 300 lines and 900000 bytes.
    if (m_Pieces.IsEmpty()) {
        nWidth = pPiece->nWidth;
        nStride = pPiece->nStride;
        nBitsPerSample = pPiece->nBitsPerSample;
        nSamplesPerPixel = pPiece->nSamplesPerPixel;
        nLayout = pPiece->nLayout;
        nXResolution = pPiece->nXResolution;
        nYResolution = pPiece->nYResolution;
    }
    m_Pieces.AddTail(pPiece);
    nHeight += pPiece->nHeight;
    nDataSize += pPiece->nDataSize;
    return TRUE;
}

BOOL CImageStrip::TakeFirst(CImage& image)
{
    if (m_Pieces.IsEmpty())
        return FALSE;
    CImage* pPiece = (CImage*)m_Pieces.RemoveHead();
    nHeight -= pPiece->nHeight;
    nDataSize -= pPiece->nDataSize;
    image.MoveFrom(*pPiece);
    delete pPiece;
    return TRUE;
}

BOOL CImageStrip::Join(CImage& image)
{
    // Created from the strip's totals before any piece is taken, since TakeFirst lowers them; the
    // capacity is pitch × total height.
    if (!image.CreateLike(*this))
        return FALSE;
    const SIZE_T capacity = image.Memory().GetSize();
    SIZE_T done = 0;
    CImage piece;
    while (TakeFirst(piece)) {
        const SIZE_T n = (SIZE_T)piece.nDataSize;
        // Compared as a remainder so that done + n cannot wrap around.
        if (n > capacity - done)
            return FALSE;
        if (n)
            memcpy(image.pBits + done, piece.pBits, n);
        done += n;
        piece.Free();
    }
    return TRUE;
}

// ---- CImageFile

CImageFile::CImageFile() : m_pszPath(nullptr)
{
    SetDefaults();
}

CImageFile::~CImageFile()
{
    Close();
    free(m_pszPath);
}

void CImageFile::SetDefaults()
{
    m_dwAccess = GENERIC_READ | GENERIC_WRITE;
    m_dwShareMode = FILE_SHARE_READ;
    m_pSecurity = nullptr;
    m_dwCreation = OPEN_ALWAYS;
    m_dwAttributes = FILE_ATTRIBUTE_NORMAL;
    m_hTemplate = nullptr;
}

BOOL CImageFile::Open(const char* pszPath)
{
    // The handle of an earlier open goes, the settings stay: they are what
    // this open is asked to do (a writer's create-always truncates the file
    // it writes over). Only Close restores the defaults.
    m_hFile.Close();
    // A null path fails with the earlier handle already closed.
    if (!pszPath)
        return FALSE;
    char* copy = _strdup(pszPath);
    if (!copy)
        return FALSE;
    // The stored path changes only once its copy succeeded.
    free(m_pszPath);
    m_pszPath = copy;
    if (m_dwAccess & GENERIC_WRITE) {
        char folder[MAX_PATH];
        // Only the last folder of the path is made, cut at whichever separator comes later; a
        // failure, such as a folder that already exists, is ignored and left to CreateFileA. For
        // out\scan\a.bmp, out\scan is made and out must exist.
        if (lstrlenA(pszPath) < MAX_PATH) {
            lstrcpyA(folder, pszPath);
            char* slash = strrchr(folder, '\\');
            char* other = strrchr(folder, '/');
            if (other > slash)
                slash = other;
            if (slash && slash != folder) {
                *slash = '\0';
                ::CreateDirectoryA(folder, nullptr);
            }
        }
    }
    m_hFile.Reset(::CreateFileA(pszPath, m_dwAccess, m_dwShareMode, m_pSecurity, m_dwCreation, m_dwAttributes,
                                m_hTemplate));
    return m_hFile.IsValid();
}

DWORD CImageFile::Write(const void* pData, DWORD nCount)
{
    DWORD written = 0;
    if (!m_hFile.IsValid() || !::WriteFile(m_hFile, pData, nCount, &written, nullptr))
        return 0;
    return written;
}

BOOL CImageFile::WriteAll(const void* pData, SIZE_T nCount)
{
    const BYTE* p = (const BYTE*)pData;
    while (nCount > 0) {
        // WriteFile takes a DWORD count, so large buffers go in pieces of at most 1 GiB; a short
        // write ends with FALSE.
        DWORD piece = nCount > 0x40000000 ? 0x40000000 : (DWORD)nCount;
        if (Write(p, piece) != piece)
            return FALSE;
        p += piece;
        nCount -= piece;
    }
    return TRUE;
}

void CImageFile::Close()
{
    m_hFile.Close();
    SetDefaults();
}
