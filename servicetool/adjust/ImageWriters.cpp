/*
 * Writes uncompressed BMP and little-endian TIFF files. Each public writer creates the file
 * through CreateForWriting, writes a header built in memory by BmpHeaders or TiffHeader, then
 * passes a per-row fill callback to WriteRows. WriteRows batches rows into pieces of about
 * WritePiece bytes. It hands them to a CPieceWriter when the file spans several pieces, or to one
 * reused, cleared block otherwise. BMP rows go through WriteRowsBottomUp, which reverses the line
 * order, while TIFF lines go top-down through WriteTiffWith.
 */
#include "ImageWriters.h"
#include "ScanSaving.h"

#include "Image.h"
#include "MemoryBlock.h"
#include "PieceWriter.h"

#include <string.h>

#include <functional>
#include <string>

namespace {

// A BMP file header is 14 bytes and the BITMAPINFOHEADER 40, so the palette or pixels start at
// byte 54.
const DWORD FileHeaderSize = 14;
const DWORD InfoHeaderSize = 40;
// Rows are gathered into pieces of about this size before each write:
// large enough that the writes and the hand-overs to the writing thread
// are few, small enough that the two pieces in turn stay memory the
// process keeps warm (larger blocks are fresh pages for every file, each
// first touched at a cost).
const SIZE_T WritePiece = 1024 * 1024;

// Little-endian stores into a header vector already sized to hold at + 2 bytes (Put32: at + 4);
// bits of value above the stored width are dropped.
void Put16(std::vector<BYTE>& v, size_t at, DWORD value)
{
    v[at] = (BYTE)value;
    v[at + 1] = (BYTE)(value >> 8);
}

void Put32(std::vector<BYTE>& v, size_t at, DWORD value)
{
    Put16(v, at, value & 0xFFFF);
    Put16(v, at + 2, value >> 16);
}

// File rows 0 .. count - 1 of rowBytes each, made by fill(row, out) and
// gathered into large writes; FALSE at the first failed write. A file of
// more than one piece makes its next piece while the last is written.
template <class Fill>
BOOL WriteRows(CImageFile& file, int nCount, DWORD dwRowBytes, Fill fill)
{
    // Nothing to write counts as success, so an empty image leaves just the header.
    if (nCount <= 0 || dwRowBytes == 0)
        return TRUE;
    // Example: 3000-byte rows give 1048576 / 3000 = 349 rows per piece; a row wider than a piece
    // still gets a piece of its own, and a short image shrinks the piece to its height.
    SIZE_T rowsPerPiece = WritePiece / dwRowBytes;
    if (rowsPerPiece == 0)
        rowsPerPiece = 1;
    if (rowsPerPiece > (SIZE_T)nCount)
        rowsPerPiece = (SIZE_T)nCount;
    // Only images taller than one piece use the overlapping writer; if it cannot be made ready,
    // the single-block loop below writes the same rows instead.
    if (rowsPerPiece < (SIZE_T)nCount) {
        CPieceWriter pieces(file, rowsPerPiece * dwRowBytes);
        if (pieces.IsReady()) {
            int row = 0;
            while (row < nCount) {
                BYTE* out = pieces.Next();
                SIZE_T n = 0;
                for (; n < rowsPerPiece && row < nCount; ++n, ++row)
                    fill(row, out + n * dwRowBytes);
                // Put hands over the filled bytes of this piece, which are fewer than a full piece
                // only for the last one.
                if (!pieces.Put(n * dwRowBytes))
                    return FALSE;
            }
            // Finish reports the outcome of writes still pending, so a late failure still returns
            // FALSE.
            return pieces.Finish();
        }
    }
    // Cleared once: the fills leave a row's padding alone, so it stays 0.
    CMemoryBlock piece;
    // The block is reused for every piece, and the last piece writes only its n rows.
    if (!piece.SetSize(rowsPerPiece * dwRowBytes))
        return FALSE;
    memset(piece.GetData(), 0, piece.GetSize());
    int row = 0;
    while (row < nCount) {
        SIZE_T n = 0;
        for (; n < rowsPerPiece && row < nCount; ++n, ++row)
            fill(row, piece.GetData() + n * dwRowBytes);
        if (!file.WriteAll(piece.GetData(), n * dwRowBytes))
            return FALSE;
    }
    return TRUE;
}

// Bitmap rows: the last image line first.
template <class Fill>
BOOL WriteRowsBottomUp(CImageFile& file, int nHeight, DWORD dwRowBytes, Fill fill)
{
    return WriteRows(file, nHeight, dwRowBytes, [&](int row, BYTE* out) { fill(nHeight - 1 - row, out); });
}

// Creates or truncates the file. Only CImage::SaveBitmap makes a missing
// folder (CImageFile does that for every writing open); the plain writers
// want the folder to be there.
BOOL CreateForWriting(CImageFile& file, const char* pszPath, bool bMakeFolder)
{
    // A null path fails without opening anything.
    if (!pszPath)
        return FALSE;
    if (!bMakeFolder) {
        // The folder ends at the later of the last backslash and the last forward slash; a bare
        // file name, or a single separator at the very start, skips the check.
        const char* slash = strrchr(pszPath, '\\');
        const char* other = strrchr(pszPath, '/');
        if (other > slash)
            slash = other;
        if (slash && slash != pszPath) {
            std::string folder(pszPath, slash);
            // "C:" alone is the current folder of the drive.
            if (folder.size() > 2 || folder[folder.size() - 1] != ':') {
                // A path inside a folder named out needs out to exist as a directory, while a path
                // directly under a drive such as C: is not checked.
                DWORD attributes = ::GetFileAttributesA(folder.c_str());
                if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                    return FALSE;
            }
        }
    }
    // Write access with CREATE_ALWAYS replaces any existing file of that name.
    file.m_dwAccess = GENERIC_WRITE;
    file.m_dwCreation = CREATE_ALWAYS;
    return file.Open(pszPath);
}

BOOL StartTiff(CImageFile& file, const char* pszPath, int nWidth, int nHeight, int nDpi, int nType,
               DWORD* pLineBytes);

// The TIFF's header, then its lines top-down, each made by
// fill(line, out, lineBytes); 0 on success.
template <class Fill>
int WriteTiffWith(const char* pszPath, int nWidth, int nHeight, int nDpi, int nType, Fill fill)
{
    CImageFile file;
    DWORD lineBytes = 0;
    if (!StartTiff(file, pszPath, nWidth, nHeight, nDpi, nType, &lineBytes))
        return -1;
    // A height of zero or less, or a zero line width, leaves only the header and still succeeds.
    if (nHeight <= 0 || lineBytes == 0)
        return 0;
    return WriteRows(file, nHeight, lineBytes, [&](int y, BYTE* out) { fill(y, out, lineBytes); }) ? 0 : -1;
}

} // namespace

DWORD BmpRowBytes(int nWidth, int nBitsPerPixel)
{
    // Bits are rounded up to whole 32-bit words: 101 pixels at 24 bits give (2424 + 31) / 32 * 4 =
    // 304 bytes, 10 pixels at 1 bit give 4. The 64-bit product keeps wide rows from wrapping
    // before the division.
    return (DWORD)(((ULONGLONG)nWidth * (ULONGLONG)nBitsPerPixel + 31) / 32 * 4);
}

LONG BmpPixelsPerMetre(int nDpi)
{
    // One inch is 0.0254 m, so 300 dpi gives 3000000 / 254 = 11811 pixels per metre, truncated.
    return (LONG)((LONGLONG)nDpi * 10000 / 254);
}

int BmpPaletteEntries(int nBitsPerPixel)
{
    switch (nBitsPerPixel) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

std::vector<BYTE> BmpHeaders(int nWidth, int nHeight, int nBitsPerPixel, DWORD dwImageSize, LONG nPixelsPerMetre,
                             BOOL bInvertPalette, BOOL bCountImportant)
{
    const int entries = BmpPaletteEntries(nBitsPerPixel);
    // Pixels start after both headers and 4 bytes per palette entry: 54 for 24 bits, 1078 for 8
    // bits.
    const DWORD offset = FileHeaderSize + InfoHeaderSize + 4 * (DWORD)entries;
    // A negative height counts as no rows for the size check and the file-size field.
    const ULONGLONG fileSize =
        offset + (ULONGLONG)BmpRowBytes(nWidth, nBitsPerPixel) * (ULONGLONG)(nHeight > 0 ? nHeight : 0);
    if (fileSize > 0xFFFFFFFFull)
        return std::vector<BYTE>();
    std::vector<BYTE> h(offset, 0);
    h[0] = 'B';
    h[1] = 'M';
    Put32(h, 2, (DWORD)fileSize);
    Put32(h, 10, offset);
    Put32(h, 14, InfoHeaderSize);
    Put32(h, 18, (DWORD)nWidth);
    Put32(h, 22, (DWORD)nHeight);
    Put16(h, 26, 1);
    Put16(h, 28, (DWORD)nBitsPerPixel);
    // Compression 0 marks uncompressed rows.
    Put32(h, 30, 0);
    Put32(h, 34, dwImageSize);
    Put32(h, 38, (DWORD)nPixelsPerMetre);
    Put32(h, 42, (DWORD)nPixelsPerMetre);
    Put32(h, 46, (DWORD)entries);
    Put32(h, 50, bCountImportant ? (DWORD)entries : 0);
    const size_t pal = FileHeaderSize + InfoHeaderSize;
    for (int i = 0; i < entries; ++i) {
        BYTE level;
        // Each palette entry is blue, green, red and a zero byte, with all three colours set to
        // one level. At 1 bit, entry 1 is white unless bInvertPalette swaps it; at 4 bits, i * 17
        // runs 0, 17 .. 255.
        if (nBitsPerPixel == 1)
            level = (BYTE)(((i == 1) != (bInvertPalette != FALSE)) ? 255 : 0);
        else if (nBitsPerPixel == 4)
            level = (BYTE)(i * 17);
        else
            level = (BYTE)i;
        h[pal + 4 * i] = level;
        h[pal + 4 * i + 1] = level;
        h[pal + 4 * i + 2] = level;
    }
    return h;
}

int SaveBitmapFile(const char* pszPath, const BYTE* pLines, int nWidth, int nHeight, int nDpi, int nType,
                   int nStride)
{
    return SaveBitmapLines(pszPath, nWidth, nHeight, nDpi, nType,
                           [&](int line) { return pLines + (INT_PTR)line * nStride; });
}

int SaveBitmapLines(const char* pszPath, int nWidth, int nHeight, int nDpi, int nType,
                    const std::function<const BYTE*(int)>& line)
{
    // Bytes taken from each source line: type 1 rounds pixels up to whole bytes (10 pixels: 2),
    // while types 8 and 24 take one or three bytes per pixel.
    const SIZE_T dataBytes = nType == 1 ? ((SIZE_T)nWidth + 7) / 8 : (SIZE_T)nWidth * (SIZE_T)(nType / 8);
    // The palette written here makes bit value 1 white, so type 1 source bytes are inverted to
    // keep a set source bit black.
    const BOOL invert = nType == 1;
    return SaveBitmapRows(pszPath, nWidth, nHeight, nDpi, nType, [&](int y, BYTE* row) {
        const BYTE* src = line(y);
        if (invert) {
            for (SIZE_T i = 0; i < dataBytes; ++i)
                row[i] = (BYTE)~src[i];
        } else {
            memcpy(row, src, dataBytes);
        }
    });
}

int SaveBitmapRows(const char* pszPath, int nWidth, int nHeight, int nDpi, int nType,
                   const std::function<void(int, BYTE*)>& fill)
{
    CImageFile file;
    // The file is created before the type check, so an unsupported type leaves an empty file and
    // returns 0.
    if (!CreateForWriting(file, pszPath, false))
        return -1;
    if (nType != 1 && nType != 8 && nType != 24)
        return 0;
    const DWORD rowBytes = BmpRowBytes(nWidth, nType);
    // Image size 0 and no important-colour count are written; pixels per metre come from nDpi.
    std::vector<BYTE> headers = BmpHeaders(nWidth, nHeight, nType, 0, BmpPixelsPerMetre(nDpi), FALSE, FALSE);
    // An empty header vector means the file would pass 4 GiB.
    if (headers.empty() || !file.WriteAll(headers.data(), headers.size()))
        return -1;
    return WriteRowsBottomUp(file, nHeight, rowBytes, fill) ? 0 : -1;
}

DWORD TiffLineBytes(int nWidth, int nType)
{
    switch (nType) {
    case 8:
        return (DWORD)nWidth;
    case 16:
        return 2 * (DWORD)nWidth;
    case 24:
        return 3 * (DWORD)nWidth;
    case 48:
        return 6 * (DWORD)nWidth;
    default:
        return 0;
    }
}

std::vector<BYTE> TiffHeader(int nWidth, int nHeight, int nDpi, int nType)
{
    // Example: 100 pixels of type 48 give 600 line bytes, and of type 8 give 100.
    const DWORD lineBytes = TiffLineBytes(nWidth, nType);
    if (nType != 8 && nType != 16 && nType != 24 && nType != 48)
        return std::vector<BYTE>();
    const bool colour = nType == 24 || nType == 48;
    // Types 16 and 48 carry 16 bits per sample, and types 8 and 24 carry 8.
    const DWORD bits = (nType == 16 || nType == 48) ? 16 : 8;
    // The fixed layout is byte order II, magic 42, and the first directory at offset 8 with 12
    // entries from byte 10 to 154. A zero next-directory offset sits at 154, resolution rationals
    // at 160 and 168, the colour bits-per-sample array at 224, and pixels from byte 256.
    std::vector<BYTE> h(TIFF_HEADER_SIZE, 0);
    h[0] = 'I';
    h[1] = 'I';
    Put16(h, 2, 42);
    Put32(h, 4, 8);
    Put16(h, 8, 12);
    enum { SHORT = 3, LONG_ = 4, RATIONAL = 5 };
    size_t at = 10;
    auto entry = [&](DWORD tag, DWORD type, DWORD count, DWORD value) {
        Put16(h, at, tag);
        Put16(h, at + 2, type);
        Put32(h, at + 4, count);
        // A single SHORT sits in the first two bytes of the 4-byte value field; any other value
        // there is an offset or a 32-bit value.
        if (type == SHORT && count == 1)
            Put16(h, at + 8, value);
        else
            Put32(h, at + 8, value);
        at += 12;
    };
    // Tags go in ascending order: subfile type, width, length, bits per sample, compression 1
    // (none), photometric 2 (RGB) or 1 (black is zero), strip offset, samples per pixel, strip
    // byte count, X and Y resolution, and resolution unit 2 (inch).
    entry(254, LONG_, 1, 0);
    entry(256, LONG_, 1, (DWORD)nWidth);
    entry(257, LONG_, 1, (DWORD)nHeight);
    if (colour)
        entry(258, SHORT, 3, 224);
    else
        entry(258, SHORT, 1, bits);
    entry(259, SHORT, 1, 1);
    entry(262, SHORT, 1, colour ? 2 : 1);
    // All lines form a single strip starting right after the fixed header, whose byte count is
    // lineBytes times the height, with a negative height counted as zero.
    entry(273, LONG_, 1, TIFF_HEADER_SIZE);
    entry(277, SHORT, 1, colour ? 3 : 1);
    entry(279, LONG_, 1, (DWORD)((ULONGLONG)lineBytes * (ULONGLONG)(nHeight > 0 ? nHeight : 0)));
    entry(282, RATIONAL, 1, 160);
    entry(283, RATIONAL, 1, 168);
    entry(296, SHORT, 1, 2);
    Put32(h, at, 0);
    // The resolution enters the numerators' low 16 bits only.
    Put16(h, 160, (DWORD)nDpi & 0xFFFF);
    // Denominator 1 makes each resolution nDpi pixels per inch; because the vector starts zeroed,
    // the numerators' upper 16 bits stay 0.
    Put32(h, 164, 1);
    Put16(h, 168, (DWORD)nDpi & 0xFFFF);
    Put32(h, 172, 1);
    if (colour) {
        Put16(h, 224, bits);
        Put16(h, 226, bits);
        Put16(h, 228, bits);
    }
    return h;
}

int WriteTiffFile(const char* pszPath, const WORD* pSamples, int nWidth, int nHeight, int nStride, int nDpi,
                  int nType)
{
    const BYTE* base = (const BYTE*)pSamples;
    // Unscaled types can go straight from the caller's lines when they lie
    // back to back.
    const DWORD lineBytes = TiffLineBytes(nWidth, nType);
    // Example: 100 pixels of type 48 with a 600-byte stride are written from pSamples in one call.
    // Types 8 and 24 always take the per-line path because their samples are shifted.
    if ((nType == 16 || nType == 48) && nHeight > 0 && (DWORD)nStride == lineBytes) {
        CImageFile file;
        DWORD unused = 0;
        if (!StartTiff(file, pszPath, nWidth, nHeight, nDpi, nType, &unused))
            return -1;
        return file.WriteAll(base, (SIZE_T)lineBytes * (SIZE_T)nHeight) ? 0 : -1;
    }
    // Lines are addressed in bytes, so nStride is a byte count per line.
    return WriteTiffLines(pszPath, nWidth, nHeight, nDpi, nType,
                          [&](int y) { return (const WORD*)(base + (INT_PTR)y * nStride); });
}

int WriteTiffLines(const char* pszPath, int nWidth, int nHeight, int nDpi, int nType,
                   const std::function<const WORD*(int)>& line)
{
    // Types 8 and 24 read one 16-bit word per output byte and keep its bits 4..11, so 4095 becomes
    // 255.
    const bool shrink = nType == 8 || nType == 24;
    return WriteTiffWith(pszPath, nWidth, nHeight, nDpi, nType, [&](int y, BYTE* out, DWORD lineBytes) {
        const BYTE* src = (const BYTE*)line(y);
        if (shrink) {
            const WORD* samples = (const WORD*)src;
            for (DWORD i = 0; i < lineBytes; ++i)
                out[i] = (BYTE)(samples[i] >> 4);
        } else {
            memcpy(out, src, lineBytes);
        }
    });
}

int WriteTiffSamples(const char* pszPath, int nWidth, int nHeight, int nDpi, int nType,
                     const std::function<void(int, WORD*)>& fill)
{
    // Only the 16-bit types can take words filled in place, and this check comes before any file
    // is created.
    if (nType != 16 && nType != 48)
        return -1;
    // Lines of whole words start on a word in the piece.
    return WriteTiffWith(pszPath, nWidth, nHeight, nDpi, nType,
                         [&](int y, BYTE* out, DWORD) { fill(y, (WORD*)out); });
}

namespace {

// Creates the file and writes the header of its type; the bytes of a line
// in *pLineBytes.
BOOL StartTiff(CImageFile& file, const char* pszPath, int nWidth, int nHeight, int nDpi, int nType,
               DWORD* pLineBytes)
{
    // An unsupported type gives an empty header and fails before any file is created.
    std::vector<BYTE> header = TiffHeader(nWidth, nHeight, nDpi, nType);
    if (header.empty() || !CreateForWriting(file, pszPath, false) || !file.WriteAll(header.data(), header.size()))
        return FALSE;
    *pLineBytes = TiffLineBytes(nWidth, nType);
    return TRUE;
}

} // namespace

// ---- CImage::SaveBitmap

BOOL CImage::SaveBitmap(const char* pszPath) const
{
    CImageFile file;
    // Unlike the plain writers, this open may create a missing folder.
    if (!CreateForWriting(file, pszPath, true))
        return FALSE;
    // Bits per pixel are samples times bits per sample. Pixels per metre are written as 0, and the
    // palette's entry count also fills the important-colours field.
    const int bpp = nSamplesPerPixel * nBitsPerSample;
    const DWORD rowBytes = BmpRowBytes(nWidth, bpp);
    const int height = nHeight > 0 ? nHeight : 0;
    std::vector<BYTE> headers = BmpHeaders(nWidth, nHeight, bpp, (DWORD)((ULONGLONG)rowBytes * (ULONGLONG)height),
                                           0, m_bInvertPalette, TRUE);
    if (headers.empty() || !file.WriteAll(headers.data(), headers.size()))
        return FALSE;
    const int pitch = GetLineBytes();
    // A zero or negative height writes only the headers.
    if (height == 0)
        return TRUE;
    // Every row must come from inside the image memory.
    if (pitch < 0 || !pBits || (ULONGLONG)pitch * (ULONGLONG)height > (ULONGLONG)Memory().GetSize())
        return FALSE;
    // Three samples stored as planes are interleaved per row through InterleavePlanes with
    // nStride. Three interleaved samples are swapped from RGB into the BMP's blue, green, red
    // order, and anything else is copied byte for byte.
    const bool planes = nSamplesPerPixel == 3 && nLayout == IMAGE_LAYOUT_PLANES;
    const bool swapRgb = nSamplesPerPixel == 3 && nLayout == IMAGE_LAYOUT_INTERLEAVED;
    // Bytes copied from one source line are nWidth samples of nBitsPerSample, rounded up to whole
    // bytes.
    const SIZE_T copyBytes = ((SIZE_T)nWidth * (SIZE_T)nBitsPerSample + 7) / 8;
    if (!planes && !swapRgb && copyBytes > (SIZE_T)pitch)
        return FALSE;
    // Each row layout must fit its source: the copied bytes within the pitch, and the plane width
    // or three bytes per pixel within nStride.
    if (planes && (SIZE_T)nWidth > (SIZE_T)nStride)
        return FALSE;
    if (swapRgb && (SIZE_T)nWidth * 3 > (SIZE_T)nStride)
        return FALSE;
    return WriteRowsBottomUp(file, height, rowBytes, [&](int line, BYTE* row) {
        // line counts from the top of the image, and WriteRowsBottomUp asks for the last one
        // first.
        const BYTE* src = pBits + (INT_PTR)line * pitch;
        if (planes) {
            InterleavePlanes(row, src, nWidth, nStride);
        } else if (swapRgb) {
            for (int x = 0; x < nWidth; ++x) {
                row[3 * x] = src[3 * x + 2];
                row[3 * x + 1] = src[3 * x + 1];
                row[3 * x + 2] = src[3 * x];
            }
        } else {
            memcpy(row, src, copyBytes);
        }
    });
}
