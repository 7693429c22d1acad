// Flash, memory, checksum, device versions, restarts and initialize.
#include "Scanner.h"

#include "DevicePages.h"
#include "Localization.h"

#include <cstring>

namespace {

// The largest length the 24-bit length field can hold. Memory reads and writes are limited to it,
// while flash transfers are split into pieces instead.
const DWORD MaxTransfer24 = 0xFFFFFF;

CCDB Block(const unsigned char (&tmpl)[10])
{
    return CCDB(tmpl, (INT_PTR)sizeof tmpl);
}

// Patches a 32-bit address and a 24-bit length into a copy of the template. Callers pass lengths
// already checked by CheckRange or limited to one flash piece.
CCDB AddressBlock(const unsigned char (&tmpl)[10], DWORD dwAddress, DWORD nLength)
{
    CCDB block = Block(tmpl);
    block.SetDword(TxCdb::FlashAddress, dwAddress);
    block.SetUInt24(TxCdb::FlashLength, nLength);
    return block;
}

// The block's length field is 24 bits and the address 32: a transfer that
// does not fit would move other bytes than the caller meant.
void CheckRange(DWORD dwAddress, INT_PTR nLength, INT_PTR nMaxLength)
{
    // The length is an INT_PTR, as a CByteArray size is, so a negative value is rejected here as
    // well.
    if (nLength < 0 || nLength > nMaxLength)
        throw new CCmdError("Transfer length out of range.");
    // The sum is taken in 64 bits so it cannot wrap. Address 0xFFFFFF00 with length 0x100 ends
    // exactly at the top and passes, while length 0x101 fails.
    if ((unsigned long long)dwAddress + (unsigned long long)nLength > 0x100000000ULL)
        throw new CCmdError("Address range out of range.");
}

// A text field of a device page: at most nMax bytes, cut at the first zero.
CString PageText(const BYTE* p, size_t nMax)
{
    size_t n = 0;
    // Stops at nMax even when no zero is found, so an unterminated field never reads past its
    // slot.
    while (n < nMax && p[n])
        ++n;
    return CString((const char*)p, (int)n);
}

} // namespace

// The scanner comes back running its boot program: everything that asks
// m_bBootMode must know it, or it sends main-firmware commands (or the
// switch again) to a program that does not take them.
void CScanner::CmdRestartInBootMode()
{
    // NoteBootProgram runs only if the command returned without throwing.
    ExecNoDataDispatch(Block(TxCdb::RestartInBootMode));
    NoteBootProgram();
}

// As with the restart, the switch is recorded only after the command succeeds.
void CScanner::CmdChangeBootMode()
{
    ExecNoDataDispatch(Block(TxCdb::ChangeBootMode));
    NoteBootProgram();
}

void CScanner::CmdReselect()
{
    ExecNoDataDispatch(Block(TxCdb::Reselect));
}

void CScanner::CmdInitialize()
{
    ExecNoDataDispatch(Block(TxCdb::Initialize));
}

// Returns 1 and fills both strings when the device reports a component at nIndex, otherwise 0. A
// failed command also gives 0, and the strings are left untouched on every 0 return.
int CScanner::CmdReadDeviceVersion(int nIndex, CString& strName, CString& strVersion)
{
    // The index field is 16 bits: a larger index names no component.
    if (nIndex < 0 || nIndex > 0xFFFF)
        return 0;
    CCDB block = Block(TxCdb::DeviceVersion);
    block.SetWord(TxCdb::DeviceVersionIndex, (DWORD)nIndex);
    BYTE page[DeviceVersionPage::Size];
    // Zeroed first so that a short answer leaves the text fields empty instead of holding stack
    // bytes.
    memset(page, 0, sizeof page);
    try {
        ReadRawDispatch(block, page, (DWORD)sizeof page);
    } catch (CCmdError* e) {
        // The error goes to CCmdErrorPtr instead of being rethrown, so the failure only becomes
        // the 0 result.
        CCmdErrorPtr dropped(e);
        return 0;
    }
    if (!DeviceVersionPage::IsPresent(page))
        return 0;
    strName = PageText(page + DeviceVersionPage::Name, DeviceVersionPage::NameLength);
    strVersion = PageText(page + DeviceVersionPage::Version, DeviceVersionPage::VersionLength);
    return 1;
}

// Takes two commands in order. The range page is written first, then the result page is read; the
// result block is sent as a bare template with no range fields set.
DWORD CScanner::CmdGetAreaChecksum(DWORD dwStart, DWORD dwLength)
{
    // The device takes the last address: an empty area or one past the top
    // of the address space has none.
    if (dwLength == 0 || (unsigned long long)dwStart + dwLength > 0x100000000ULL)
        throw new CCmdError("Checksum area out of range.");
    CMsgBuffer range(ChecksumPage::Size);
    range.SetDword(ChecksumPage::FirstAddress, dwStart);
    // Example: start 0x1000 with length 0x200 sends last address 0x11FF. The guard above keeps
    // this subtraction from wrapping.
    range.SetDword(ChecksumPage::LastAddress, dwStart + dwLength - 1);
    range.SetDword(ChecksumPage::Checksum, 0);
    WriteRawDispatch(Block(TxCdb::AreaChecksumRange), range.GetData(), (DWORD)range.GetSize());

    // The answer arrives in a page with the same layout, and its checksum field holds the result.
    CMsgBuffer result(ChecksumPage::Size);
    ReadRawDispatch(Block(TxCdb::AreaChecksumResult), result.GetData(), (DWORD)result.GetSize());
    return result.GetDword(ChecksumPage::Checksum);
}

void CScanner::CmdEraseFlash(DWORD dwAddress)
{
    // Only the address field is set; the erase block carries no length.
    CCDB block = Block(TxCdb::FlashErase);
    block.SetDword(TxCdb::FlashAddress, dwAddress);
    ExecNoDataDispatch(block);
}

// Moves nLength bytes from dwAddress in pieces of at most TxCdb::FlashPiece. It writes from pOut
// when pOut is set and otherwise reads into pIn. With a title, it posts one progress line per
// piece.
void CScanner::FlashPieces(DWORD dwAddress, const BYTE* pOut, BYTE* pIn, INT_PTR nLength, const char* pszTitle)
{
    // The whole range is checked once against the 32-bit address space, so no piece address can
    // wrap.
    CheckRange(dwAddress, nLength, 0x7FFFFFFF);
    // A zero-length call passes with no buffers and sends nothing.
    if (nLength > 0 && !pOut && !pIn)
        throw new CCmdError("No flash data.");
    CString strTitle;
    if (pszTitle)
        strTitle = TranslateString(pszTitle);
    INT_PTR nDone = 0;
    while (nDone < nLength) {
        // The last piece is the remainder. Example: a length of 2.5 pieces gives two full pieces
        // and then one half piece.
        DWORD nPiece = (DWORD)(nLength - nDone < (INT_PTR)TxCdb::FlashPiece ? nLength - nDone : TxCdb::FlashPiece);
        DWORD dwPieceAddress = dwAddress + (DWORD)nDone;
        if (pOut)
            WriteRawDispatch(AddressBlock(TxCdb::FlashWrite, dwPieceAddress, nPiece), pOut + nDone, nPiece);
        else
            ReadRawDispatch(AddressBlock(TxCdb::FlashRead, dwPieceAddress, nPiece), pIn + nDone, nPiece);
        // The text reports the bytes done before this piece, so the last progress line shows less
        // than nLength.
        if (pszTitle) {
            CString strText;
            strText.Format(pOut ? "addres 0x%x , write %d/%d[byte]" : "addres 0x%x , read %d/%d[byte]",
                           (unsigned)dwPieceAddress, (int)nDone, (int)nLength);
            PostProgress(strTitle + strText);
        }
        nDone += nPiece;
    }
}

// No title is given, so nothing is posted; both CmdWriteFlash overloads only write.
void CScanner::CmdWriteFlash(DWORD dwAddress, const void* pData, DWORD nLength)
{
    FlashPieces(dwAddress, static_cast<const BYTE*>(pData), nullptr, (INT_PTR)nLength, nullptr);
}

void CScanner::CmdWriteFlash(DWORD dwAddress, const CByteArray& buffer)
{
    FlashPieces(dwAddress, buffer.GetData(), nullptr, buffer.GetSize(), nullptr);
}

// The title is translated once, before the loop; every piece then appends its own address and
// count to it.
void CScanner::WriteFlash(const CAddressData& record)
{
    FlashPieces(record.GetAddress(), record.GetData(), nullptr, record.GetLength(), "Write Flash :");
}

void CScanner::ReadFlash(CAddressData& record)
{
    FlashPieces(record.GetAddress(), nullptr, record.GetData(), record.GetLength(), "Read Flash :");
}

void CScanner::EraseAndWriteFlash(const CAddressData& record)
{
    // An erase failure throws before any data is written. Only the record's start address is
    // passed to the erase.
    CmdEraseFlash(record.GetAddress());
    WriteFlash(record);
}

void CScanner::CmdReadMemory(DWORD dwAddress, CByteArray& array)
{
    // Memory is moved in a single command, so the array's size must fit the 24-bit field instead
    // of being split.
    CheckRange(dwAddress, array.GetSize(), MaxTransfer24);
    DWORD nLength = (DWORD)array.GetSize();
    ReadRawDispatch(AddressBlock(TxCdb::MemoryRead, dwAddress, nLength), array.GetData(), nLength);
}

void CScanner::CmdWriteMemory(DWORD dwAddress, const CByteArray& buffer)
{
    CheckRange(dwAddress, buffer.GetSize(), MaxTransfer24);
    DWORD nLength = (DWORD)buffer.GetSize();
    WriteRawDispatch(AddressBlock(TxCdb::MemoryWrite, dwAddress, nLength), buffer.GetData(), nLength);
}

namespace {

// Most significant byte first: bytes 12 34 give 0x1234. The callers here pass 1, 2 or 4 bytes,
// which all fit a DWORD.
DWORD BigEndian(const CByteArray& bytes)
{
    DWORD value = 0;
    for (INT_PTR i = 0; i < bytes.GetSize(); ++i)
        value = value << 8 | bytes.GetAt(i);
    return value;
}

// The inverse of BigEndian: 0x1234 in 2 bytes gives 12 34, and bits above nSize bytes are dropped.
CByteArray BigEndianBytes(DWORD value, int nSize)
{
    CByteArray bytes;
    bytes.SetSize(nSize);
    for (int i = nSize - 1; i >= 0; --i, value >>= 8)
        bytes.SetAt(i, (BYTE)value);
    return bytes;
}

DWORD ReadValue(CScanner& scanner, DWORD dwAddress, int nSize)
{
    CByteArray bytes;
    bytes.SetSize(nSize); // zeroed: a short answer reads as zero bytes
    scanner.CmdReadMemory(dwAddress, bytes);
    return BigEndian(bytes);
}

} // namespace

// Each reader reads a one-, two- or four-byte big-endian value with a single memory-read command.
BYTE CScanner::ReadMemoryByte(DWORD dwAddress)
{
    return (BYTE)ReadValue(*this, dwAddress, 1);
}

WORD CScanner::ReadMemoryWord(DWORD dwAddress)
{
    return (WORD)ReadValue(*this, dwAddress, 2);
}

DWORD CScanner::ReadMemoryDword(DWORD dwAddress)
{
    return ReadValue(*this, dwAddress, 4);
}

// Each writer sends the value as big-endian bytes of its width in a single memory-write command.
void CScanner::WriteMemoryByte(DWORD dwAddress, BYTE value)
{
    CmdWriteMemory(dwAddress, BigEndianBytes(value, 1));
}

void CScanner::WriteMemoryWord(DWORD dwAddress, WORD value)
{
    CmdWriteMemory(dwAddress, BigEndianBytes(value, 2));
}

void CScanner::WriteMemoryDword(DWORD dwAddress, DWORD value)
{
    CmdWriteMemory(dwAddress, BigEndianBytes(value, 4));
}
