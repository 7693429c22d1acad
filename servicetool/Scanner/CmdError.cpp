/*
 * Builds and interprets command errors, stored as a CMsgBuffer in one of two shapes. The first is
 * a full request image with status and sense area, which HasSense recognises by its exact size.
 * The second is a four-byte error number. A CCmdError built from text alone leaves the buffer
 * unfilled and carries only its text. The sense getters read fixed-format SCSI sense bytes: key in
 * byte 2, information in bytes 3 to 6, ASC in byte 12 and ASCQ in byte 13. GetErrorMessage picks a
 * table text, the stored text or a numeric form, then adds any detail.
 */
#include "CmdError.h"
#include "Localization.h"

#include "AspiRecords.h"
#include <cstring>

namespace {

struct SenseText {
    int key;
    // The ASC sits in the high byte and the ASCQ in the low byte, as GetASCAndQualifier combines
    // them.
    int ascq; // -1: any
    const char* text;
};

// Key 3 and 5 rows without a match fall through to the numeric form; any
// other key not listed is "Unknown error.".
const SenseText kSenseTexts[] = {
    {3, 0x3A00, "No page was found in the feeder."},
    {3, 0x6000, "Lamp was over."},
    {3, 0x8000, "Paper jammed in scanner; clear paper and continue."},
    {3, 0x8001, "Scanner cover is open."},
    {3, 0x8002, "Paper jammed in scanner; clear paper and continue."},
    {4, -1, "Scanner hardware problem."},
    {5, 0x1A00, "Paramater list length error."},
    {5, 0x2000, "Invalid operation code"},
    {5, 0x2400, "Invalid cdb"},
    {5, 0x2600, "Invalid field in parameter list."},
    {5, 0x2C00, "Command sequence error."},
    {5, 0x2C01, "Too many Windows specified."},
    {5, 0x3A00, "No page was found in the feeder."},
};

const char kUnknownError[] = "Unknown error.";

} // namespace

// The image is the ASPI execute request itself; the still-image and drive
// transports build the same image around their sense data.
static_assert(CCmdError::RequestImageSize == sizeof(SRB_ExecSCSICmd), "request image");
static_assert(CCmdError::RequestStatusOffset == offsetof(SRB_ExecSCSICmd, SRB_Status), "request status");
static_assert(CCmdError::SenseOffset == offsetof(SRB_ExecSCSICmd, SenseArea), "sense area");
static_assert(CCmdError::SenseAreaSize == sizeof(SRB_ExecSCSICmd::SenseArea), "sense area size");
static_assert(CCmdError::SenseDataSize == SENSE_LEN, "sense data size");

const char* GetSenseMessageText(int nKey, int nASCAndQualifier)
{
    // The first matching row wins; the key 4 row matches any qualifier.
    for (const SenseText& row : kSenseTexts)
        if (row.key == nKey && (row.ascq < 0 || row.ascq == nASCAndQualifier))
            return row.text;
    // A null return makes GetErrorMessage print the numeric form. For example, key 5 with ASC 0x24
    // and ASCQ 0x01 finds no row and gives "Unknown error. 5-36-1".
    if (nKey == 3 || nKey == 5)
        return nullptr;
    return kUnknownError;
}

CCmdError::CCmdError() = default;

CCmdError::CCmdError(const void* pRequestImage)
{
    SetData(pRequestImage, RequestImageSize);
}

CCmdError::CCmdError(int nErrorNumber)
{
    // Four bytes never match RequestImageSize, so an error number never reads as sense.
    SetData(&nErrorNumber, sizeof(nErrorNumber));
}

CCmdError::CCmdError(const char* pszText) : m_strText(pszText) {}

CCmdError::CCmdError(const CString& strText) : m_strText(strText) {}

CCmdError::CCmdError(const BYTE* pSense, int nCount) : CMsgBuffer(RequestImageSize)
{
    // The status is set so that GetErrorMessage reads the sense bytes instead of reporting an
    // unknown error.
    SetAt(RequestStatusOffset, RequestCompletedWithError);
    // Longer sense input is cut to the sense area, and the rest of the image keeps whatever the
    // buffer was sized with.
    if (nCount > SenseAreaSize)
        nCount = SenseAreaSize;
    if (pSense && nCount > 0)
        memcpy(GetData() + SenseOffset, pSense, (size_t)nCount);
}

int CCmdError::GetType() const
{
    return MSGTYPE_CMDERROR;
}

BOOL CCmdError::HasSense() const
{
    return GetSize() == RequestImageSize;
}

BYTE CCmdError::SenseByte(int i) const
{
    // Without sense every getter built on this reads 0, so the key, ASC, ASCQ and information are
    // all 0.
    return HasSense() ? GetAt(SenseOffset + i) : 0;
}

const BYTE* CCmdError::GetSense(BYTE* pBuffer, int cbBuffer) const
{
    if (HasSense()) {
        const BYTE* sense = GetData() + SenseOffset;
        // The pointer refers to this object's own buffer and depends on it not being changed.
        if (!pBuffer)
            return sense;
        memcpy(pBuffer, sense, (size_t)(cbBuffer < SenseAreaSize ? (cbBuffer > 0 ? cbBuffer : 0) : SenseAreaSize));
        return pBuffer;
    }
    // Without sense, the caller's buffer is zeroed up to SenseDataSize, and the call returns null.
    if (pBuffer && cbBuffer > 0)
        memset(pBuffer, 0, (size_t)(cbBuffer < SenseDataSize ? cbBuffer : SenseDataSize));
    return nullptr;
}

int CCmdError::GetSenseKey() const
{
    return SenseByte(2) & 0x0F;
}

int CCmdError::GetASC() const
{
    return SenseByte(12);
}

int CCmdError::GetASCQ() const
{
    return SenseByte(13);
}

int CCmdError::GetASCAndQualifier() const
{
    return GetASC() << 8 | GetASCQ();
}

DWORD CCmdError::GetSenseInformation() const
{
    return (DWORD)SenseByte(3) << 24 | (DWORD)SenseByte(4) << 16 | (DWORD)SenseByte(5) << 8 | SenseByte(6);
}

BOOL CCmdError::IsIncorrectLength() const
{
    // Bit 5 of byte 2 is the incorrect-length indicator of fixed-format sense.
    return (SenseByte(2) & 0x20) != 0;
}

BOOL CCmdError::IsSense(int nKey, int nASC, int nASCQ) const
{
    return HasSense() && GetSenseKey() == nKey && GetASC() == nASC && GetASCQ() == nASCQ;
}

BOOL CCmdError::IsSense(int nKey, int nASCAndQualifier) const
{
    // Only the low 16 bits are used: the ASC from bits 8 to 15 and the ASCQ from bits 0 to 7.
    return IsSense(nKey, (nASCAndQualifier >> 8) & 0xFF, nASCAndQualifier & 0xFF);
}

int CCmdError::GetRequestStatus() const
{
    return HasSense() ? GetAt(RequestStatusOffset) : 0;
}

int CCmdError::GetErrorNumber() const
{
    int n = 0;
    if (GetSize() == (INT_PTR)sizeof(n))
        memcpy(&n, GetData(), sizeof(n));
    return n;
}

void CCmdError::Clear()
{
    RemoveAll();
    m_strText.Empty();
}

CString CCmdError::GetErrorMessage() const
{
    CString msg;
    if (!HasSense()) {
        msg = m_strText.IsEmpty() ? TranslateString(kUnknownError) : m_strText;
    } else {
        int status = GetRequestStatus();
        // Any other status, such as a request that was aborted or never ran, gives no usable
        // sense.
        if (status != RequestCompleted && status != RequestCompletedWithError) {
            msg = TranslateString(kUnknownError);
        } else {
            const char* text = GetSenseMessageText(GetSenseKey(), GetASCAndQualifier());
            if (text)
                msg = TranslateString(text);
            // This also covers a translation that comes back empty.
            if (msg.IsEmpty())
                msg.Format("Unknown error. %d-%d-%d", GetSenseKey(), GetASC(), GetASCQ());
        }
    }
    if (!m_strDetail.IsEmpty()) {
        // The detail is added to whichever message was chosen above.
        msg += " - ";
        msg += m_strDetail;
    }
    return msg;
}
