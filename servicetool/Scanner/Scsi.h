#pragma once
// The ASPI transport: a scanner behind a SCSI host adapter, reached through
// WNASPI32.dll. The device is found by probing adapters and targets 0-6 with
// TEST UNIT READY and INQUIRY; every block runs as one execute request, and a
// failed request is thrown as a CCmdError holding the whole 80-byte request
// (ASPI fills its sense area). Not for two threads at once: its scanner's
// device lock keeps the requests apart.
#include "CommandObject.h"

#include "AspiRecords.h"
#include "DevicePages.h"

class CScsi : public CCommandObject {
public:
    enum { ProbeLimit = 7, InquiryLength = InquiryData::Size };

    CScsi();
    ~CScsi() override;

    int LoadDevice() override;
    // Frees WNASPI32 and forgets the device; the device name stays.
    void UnloadDevice() override;
    void ReadRaw(const CMsgBuffer& block, void* pBuffer, DWORD nLength) override;
    void WriteRaw(const CMsgBuffer& block, const void* pBuffer, DWORD nLength) override;
    void ExecNoData(const CMsgBuffer& block) override;
    // A reset of this transport is a rescan of the buses.
    void ResetDevice() override { RescanBus(); }
    DWORD GetDeviceStatus() override { return 0xFFFF; }

    // Loads WNASPI32 (once) and reads the support information: its status
    // must be 1; the low byte is the adapter count. Frees it again on failure.
    int LoadAspi();
    // Host-adapter inquiry of each reported adapter, then a rescan of those
    // that answered.
    void RescanBus();
    // One execute request; throws a CCmdError unless it completed with
    // adapter status 0. A block longer than 16 bytes is refused unsent.
    void ExecSRB(int nAdapter, int nTarget, const BYTE* pBlock, int nBlockLength, BYTE direction, void* pBuffer,
                 DWORD nLength);

    int GetAdapterId() const { return m_nAdapterId; }
    int GetTargetId() const { return m_nTargetId; }
    int GetAdapterCount() const { return m_nAdapterCount; }
    bool IsAspiLoaded() const { return m_hAspi != NULL; }
    BOOL IsLoaded() const override { return m_hAspi != NULL && m_nTargetId >= 0; }

protected:
    // The completion event of one request (unnamed, manual reset); null with
    // the last error set when none can be made.
    virtual HANDLE CreateCompletionEvent();

private:
    void Exec(const CMsgBuffer& block, BYTE direction, void* pBuffer, DWORD nLength);
    void FreeAspi();

    HMODULE m_hAspi;
    int m_nAdapterCount;
    int m_nTargetId;
    int m_nAdapterId;
    PFN_SendASPI32Command m_pfnSendASPI32Command;
    PFN_GetASPI32SupportInfo m_pfnGetASPI32SupportInfo;
    PFN_GetASPI32Buffer m_pfnGetASPI32Buffer;
    PFN_FreeASPI32Buffer m_pfnFreeASPI32Buffer;
    PFN_TranslateASPI32Address m_pfnTranslateASPI32Address;
};

// The rest of an accepted name "ASPI\<rest>" when <rest> equals the INQUIRY
// data from byte 8 over its own length (vendor, then product ...); null for
// any other name, or a rest longer than the data holds.
const char* MatchAspiName(const char* pszAccepted, const BYTE* pInquiry, size_t nInquiryLength);
