/*
 * Finds a scanner behind an ASPI host adapter and carries command blocks to it. LoadDevice loads
 * WNASPI32 through LoadAspi. It then walks adapters and targets, sends TEST UNIT READY and INQUIRY
 * through ExecSRB, and compares the INQUIRY data with each accepted name through MatchAspiName;
 * the first match fixes the adapter and target ids. ReadRaw, WriteRaw and ExecNoData then pass
 * their blocks through Exec to ExecSRB at those ids. Each request waits on its own completion
 * event and throws a CCmdError on failure. The library handle and its entry points are shared by
 * every call and are released together by FreeAspi.
 */
#include "Scsi.h"
#include "SystemLibrary.h"
#include "CmdError.h"
#include "HandleOwner.h"

#include <cstring>

namespace {

const char kAspiPrefix[] = "ASPI\\";
// Counts the characters of kAspiPrefix without its terminator, so strncmp checks the whole prefix
// and nothing after it.
const size_t kAspiPrefixLength = 5;
// The name is compared from the vendor field on, over the product and beyond.
const size_t kInquiryNameOffset = InquiryData::Vendor;

HMODULE LoadSystemAspi()
{
    return LoadSystemLibrary(L"WNASPI32.dll");
}

// Casts through void* so that the FARPROC can become any entry-point type; the result is null when
// the library does not export the name.
template <class F>
F Entry(HMODULE h, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(h, name)));
}

}  // namespace

const char* MatchAspiName(const char* pszAccepted, const BYTE* pInquiry, size_t nInquiryLength)
{
    if (!pszAccepted || strncmp(pszAccepted, kAspiPrefix, kAspiPrefixLength) != 0)
        return nullptr;
    const char* rest = pszAccepted + kAspiPrefixLength;
    // The first test of the check below keeps the unsigned subtraction from wrapping below zero
    // when the data is shorter than the name offset.
    size_t n = strlen(rest);
    // A name longer than the identification the device gave cannot match,
    // and must not be compared past its end.
    if (nInquiryLength < kInquiryNameOffset || n > nInquiryLength - kInquiryNameOffset)
        return nullptr;
    if (memcmp(rest, pInquiry + kInquiryNameOffset, n) != 0)
        return nullptr;
    // Points into the caller's string, so it is valid only as long as pszAccepted is; for
    // "ASPI\ABC" it is "ABC", matched against the three bytes at the vendor offset.
    return rest;
}

// Ids of -1 mean no device; IsLoaded needs a target id of at least 0 as well as the library.
CScsi::CScsi()
    : m_hAspi(NULL),
      m_nAdapterCount(0),
      m_nTargetId(-1),
      m_nAdapterId(-1),
      m_pfnSendASPI32Command(nullptr),
      m_pfnGetASPI32SupportInfo(nullptr),
      m_pfnGetASPI32Buffer(nullptr),
      m_pfnFreeASPI32Buffer(nullptr),
      m_pfnTranslateASPI32Address(nullptr)
{
}

CScsi::~CScsi()
{
    UnloadDevice();
}

// Clearing the pointers makes ExecSRB throw instead of calling into a freed library, and a zero
// adapter count makes RescanBus return at once. The ids are left as they are; UnloadDevice resets
// them.
void CScsi::FreeAspi()
{
    if (m_hAspi)
        FreeLibrary(m_hAspi);
    m_hAspi = NULL;
    m_pfnSendASPI32Command = nullptr;
    m_pfnGetASPI32SupportInfo = nullptr;
    m_pfnGetASPI32Buffer = nullptr;
    m_pfnFreeASPI32Buffer = nullptr;
    m_pfnTranslateASPI32Address = nullptr;
    m_nAdapterCount = 0;
}

void CScsi::UnloadDevice()
{
    FreeAspi();
    m_nTargetId = -1;
    m_nAdapterId = -1;
}

// Returns 1 with m_nAdapterCount set. Any failure returns 0 with the library freed, even if an
// earlier call had loaded it.
int CScsi::LoadAspi()
{
    // The library stays loaded after a probe that found nothing (a rescan
    // needs it); a second load must not take a second reference.
    if (!m_hAspi) {
        m_hAspi = LoadSystemAspi();
        if (!m_hAspi)
            return 0;
        m_pfnSendASPI32Command = Entry<PFN_SendASPI32Command>(m_hAspi, "SendASPI32Command");
        m_pfnGetASPI32SupportInfo = Entry<PFN_GetASPI32SupportInfo>(m_hAspi, "GetASPI32SupportInfo");
        m_pfnGetASPI32Buffer = Entry<PFN_GetASPI32Buffer>(m_hAspi, "GetASPI32Buffer");
        m_pfnFreeASPI32Buffer = Entry<PFN_FreeASPI32Buffer>(m_hAspi, "FreeASPI32Buffer");
        m_pfnTranslateASPI32Address = Entry<PFN_TranslateASPI32Address>(m_hAspi, "TranslateASPI32Address");
    }
    // Only these two are ever called; older managers lack the others.
    if (!m_pfnSendASPI32Command || !m_pfnGetASPI32SupportInfo) {
        FreeAspi();
        return 0;
    }
    DWORD info = m_pfnGetASPI32SupportInfo();
    if (AspiSupportStatus(info) != SS_COMP) {
        FreeAspi();
        return 0;
    }
    m_nAdapterCount = AspiAdapterCount(info);
    return 1;
}

// Resets the ids before probing, so a probe that finds nothing leaves IsLoaded false while
// WNASPI32 stays loaded. Adapters are the outer loop, so adapter 0 target 3 is taken before
// adapter 1 target 0.
int CScsi::LoadDevice()
{
    if (!LoadAspi())
        return 0;
    m_nAdapterId = -1;
    m_nTargetId = -1;
    for (int ha = 0; ha < ProbeLimit; ++ha) {
        for (int target = 0; target < ProbeLimit; ++target) {
            // A unit that is not ready still answers INQUIRY.
            try {
                // Its outcome is not used; any thrown error is dropped and the INQUIRY below is
                // tried anyway.
                ExecSRB(ha, target, TxCdb::TestUnitReady, sizeof TxCdb::TestUnitReady, SRB_DIR_IN, nullptr, 0);
            } catch (CCmdError* e) {
                CCmdErrorPtr dropped(e);
            }
            // Zero-filled, so bytes the device does not return compare as zeros.
            BYTE inquiry[InquiryLength] = {};
            try {
                ExecSRB(ha, target, TxCdb::Inquiry, sizeof TxCdb::Inquiry, SRB_DIR_IN, inquiry, sizeof inquiry);
            } catch (CCmdError* e) {
                CCmdErrorPtr dropped(e);
                // A target that fails INQUIRY is skipped before any name is tried.
                continue;
            }
            // Accepted names are read by index up to the first empty one; with none, no target can
            // match.
            for (int i = 0;; ++i) {
                CString name = GetAcceptedName(i);
                if (name.IsEmpty())
                    break;
                const char* rest = MatchAspiName(name, inquiry, sizeof inquiry);
                if (!rest)
                    continue;
                // rest points into name, which is still alive here.
                SetDeviceName(rest);
                m_nAdapterId = ha;
                m_nTargetId = target;
                return 1;
            }
        }
    }
    return 0;
}

// Does nothing until LoadAspi has succeeded. Neither request asks for event notification, and the
// rescan's status is not read.
void CScsi::RescanBus()
{
    if (!m_hAspi || !m_pfnSendASPI32Command || m_nAdapterCount <= 0)
        return;
    for (int ha = 0; ha < m_nAdapterCount; ++ha) {
        SRB_HAInquiry inquiry;
        memset(&inquiry, 0, sizeof inquiry);
        inquiry.SRB_Cmd = SC_HA_INQUIRY;
        inquiry.SRB_HaId = (BYTE)ha;
        m_pfnSendASPI32Command(&inquiry);
        if (inquiry.SRB_Status != SS_COMP)
            continue;
        SRB_RescanPort rescan;
        memset(&rescan, 0, sizeof rescan);
        rescan.SRB_Cmd = SC_RESCAN_SCSI_BUS;
        rescan.SRB_HaId = (BYTE)ha;
        m_pfnSendASPI32Command(&rescan);
    }
}

// Virtual so that a subclass can supply the event; ExecSRB treats a null result as a system error.
HANDLE CScsi::CreateCompletionEvent()
{
    return CreateEventA(NULL, TRUE, FALSE, NULL);
}

// The block is checked before an event is made, so a refused block costs no handle.
void CScsi::ExecSRB(int nAdapter, int nTarget, const BYTE* pBlock, int nBlockLength, BYTE direction, void* pBuffer,
                    DWORD nLength)
{
    if (!m_pfnSendASPI32Command)
        throw new CCmdError("WNASPI32 is not loaded.");
    SRB_ExecSCSICmd srb;
    // A 17-byte block, for example, is refused here without being sent.
    if (nBlockLength < 0 || (size_t)nBlockLength > sizeof srb.CDBByte || (nBlockLength > 0 && !pBlock))
        throw new CCmdError("Invalid command block.");

    CHandle hEvent(CreateCompletionEvent());
    if (!hEvent.IsValid()) {
        // A system error travels as a device error like every other failure,
        // so that the probe and the dialogs' handlers can take it.
        throw new CCmdError((int)GetLastError());
    }

    // Zeroing clears the sense area and every field not set below.
    memset(&srb, 0, sizeof srb);
    srb.SRB_Cmd = SC_EXEC_SCSI_CMD;
    srb.SRB_HaId = (BYTE)nAdapter;
    // The event-notify flag makes ASPI signal hEvent when a pending request completes.
    srb.SRB_Flags = (BYTE)(direction | SRB_EVENT_NOTIFY);
    srb.SRB_Target = (BYTE)nTarget;
    srb.SRB_Lun = 0;
    srb.SRB_BufLen = nLength;
    srb.SRB_BufPointer = static_cast<BYTE*>(pBuffer);
    srb.SRB_SenseLen = SENSE_LEN;
    srb.SRB_CDBLen = (BYTE)nBlockLength;
    srb.SRB_PostProc = hEvent;
    if (nBlockLength > 0)
        memcpy(srb.CDBByte, pBlock, (size_t)nBlockLength);

    // One request at a time: the owning scanner's device lock is held.
    if (m_pfnSendASPI32Command(&srb) == SS_PENDING)
        WaitForSingleObject(hEvent, INFINITE);
    // The request stays on the stack after the event closes, so the error below can take the whole
    // request with its sense data.
    hEvent.Close();

    // Both the request status and the host-adapter status must be clean for a normal return.
    if (srb.SRB_Status == SS_COMP && srb.SRB_HaStat == HASTAT_OK)
        return;
    throw new CCmdError(static_cast<const void*>(&srb));
}

// Checks the size before narrowing INT_PTR to int, so an oversized block cannot wrap into a small
// length.
void CScsi::Exec(const CMsgBuffer& block, BYTE direction, void* pBuffer, DWORD nLength)
{
    INT_PTR size = block.GetSize();
    if (size > (INT_PTR)sizeof(SRB_ExecSCSICmd::CDBByte))
        throw new CCmdError("Invalid command block.");
    // Before a successful LoadDevice, the ids are -1 and reach the request as adapter and target
    // 255.
    ExecSRB(m_nAdapterId, m_nTargetId, block.GetData(), (int)size, direction, pBuffer, nLength);
}

void CScsi::ReadRaw(const CMsgBuffer& block, void* pBuffer, DWORD nLength)
{
    Exec(block, SRB_DIR_IN, pBuffer, nLength);
}

void CScsi::WriteRaw(const CMsgBuffer& block, const void* pBuffer, DWORD nLength)
{
    // ASPI takes one pointer for both directions; a data-out request only
    // reads through it.
    Exec(block, SRB_DIR_OUT, const_cast<void*>(pBuffer), nLength);
}

// A request with no data phase: zero length and no buffer, with the direction flag set to in.
void CScsi::ExecNoData(const CMsgBuffer& block)
{
    Exec(block, SRB_DIR_IN, nullptr, 0);
}
