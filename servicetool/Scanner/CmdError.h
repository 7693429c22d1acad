#pragma once
// The error of every device operation. The transports throw it (on the
// heap, by pointer) with the sense data the device returned; the scanner
// object and the adjustments throw it with a text of their own. Whoever
// catches it takes it into a CCmdErrorPtr at once, which deletes it.
//
// Its bytes are empty, an 80-byte request image in the layout of the ASPI
// execute-SCSI request (byte 1 the request status, the sense area at byte
// 64), or a 4-byte error number. It carries sense data exactly when it
// holds 80 bytes.
#include "MsgBuffer.h"
#include "CString.h"

#include <memory>

class CCmdError : public CMsgBuffer {
public:
    enum {
        RequestImageSize = 80,
        RequestStatusOffset = 1,
        SenseOffset = 64,
        SenseAreaSize = 16,
        SenseDataSize = 14, // fixed-format sense data
        RequestCompleted = 1,
        RequestCompletedWithError = 4,
    };

    CCmdError();
    // Copies an 80-byte request image (the ASPI transport's finished request).
    explicit CCmdError(const void* pRequestImage);
    // A 4-byte error number.
    explicit CCmdError(int nErrorNumber);
    explicit CCmdError(const char* pszText);
    explicit CCmdError(const CString& strText);
    // An 80-byte image with request status 4 and nCount (at most 16) sense
    // bytes at offset 64.
    CCmdError(const BYTE* pSense, int nCount);

    int GetType() const override;

    BOOL HasSense() const;
    // With sense data: copies the sense area (at most cbBuffer of its 16
    // bytes) into pBuffer and returns pBuffer, or the error's own copy when
    // pBuffer is null. Without: zero-fills up to 14 bytes of pBuffer and
    // returns null.
    const BYTE* GetSense(BYTE* pBuffer = nullptr, int cbBuffer = SenseAreaSize) const;
    int GetSenseKey() const;
    int GetASC() const;
    int GetASCQ() const;
    int GetASCAndQualifier() const; // ASC << 8 | ASCQ
    DWORD GetSenseInformation() const;
    BOOL IsIncorrectLength() const;
    BOOL IsSense(int nKey, int nASC, int nASCQ) const;
    BOOL IsSense(int nKey, int nASCAndQualifier) const;
    int GetRequestStatus() const; // 0 without sense data

    // The error number of a 4-byte error, else 0.
    int GetErrorNumber() const;
    const CString& GetText() const { return m_strText; }
    const CString& GetDetail() const { return m_strDetail; }
    void SetDetail(const char* pszDetail) { m_strDetail = pszDetail; }
    // Empties the bytes and the text; the detail stays.
    void Clear();

    // The translated, user-readable message, with " - " and the detail
    // appended when there is one.
    CString GetErrorMessage() const;

private:
    BYTE SenseByte(int i) const;

    CString m_strText;
    CString m_strDetail;
};

// The one owner of a caught error: catch (CCmdError* e) { CCmdErrorPtr
// error(e); ... }. release() hands it on (rethrown, or kept for later).
using CCmdErrorPtr = std::unique_ptr<CCmdError>;

// English text of a sense key and ASC/ASCQ, untranslated; null where the
// table has none ("Unknown error. %d-%d-%d" is then shown).
const char* GetSenseMessageText(int nKey, int nASCAndQualifier);
