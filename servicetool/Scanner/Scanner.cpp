/*
 * Implements the scanner object's transport selection, command dispatch, hardware-error
 * translation, device initialisation and progress posting. Each dispatcher takes the recursive
 * device lock, sends the block to the transport that m_nUseIF selects and passes a caught
 * CCmdError to TranslateHardwareError. That method may issue a further diagnostic read through the
 * same dispatch before it rethrows. Probe and SelectInterface try still-image, ASPI and the
 * removable drive in turn, then run InitDevice, which reads the INQUIRY data to decide between
 * boot and main firmware before loading settings. The accepted-name list filled here is what every
 * transport reads back through GetAcceptedName.
 */
#include "Scanner.h"
#include "SenseCodes.h"

#include "DevicePages.h"
#include "DebugLog.h"
#include "FlashMapParvaneSub.h"
#include "FlashMapVask.h"
#include "OvnTrace.h"
#include "ScannerTexts.h"

#include <cstring>

// Each transport is given the scanner, so its accepted-name queries read m_listAcceptedNames.
CScanner::CScanner()
    : m_Aspi(*this), m_Sti(*this), m_Removable(*this), m_CommandQueue(TRUE), m_RawQueue(TRUE),
      m_ImageQueue(TRUE), m_ProgressQueue(TRUE)
{
    memset(&m_Setting, 0, sizeof m_Setting);
}

CScanner::~CScanner() = default;

// ---- transports and dispatch ------------------------------------------

CString CScanner::GetAcceptedName(int nIndex) const
{
    // An index past the end answers an empty string, which is how a transport's walk over the
    // names learns that the list has ended.
    if (nIndex < 0 || (size_t)nIndex >= m_listAcceptedNames.size())
        return CString();
    return m_listAcceptedNames[(size_t)nIndex];
}

CCommandObject& CScanner::SelectedTransport()
{
    switch (m_nUseIF) {
    case UseSti:
        return m_Sti;
    case UseRemovable:
        return m_Removable;
    default:
        return m_Aspi;
    }
}

BOOL CScanner::LoadDevice()
{
    CScannerLock lock(*this);
    COvnTrace::GetInstance()->Print("CScanner::LoadDevice start, m_nUseIF:%d", m_nUseIF);
    // An m_nUseIF outside the three values fails here, although SelectedTransport alone would map
    // it to ASPI.
    if (m_nUseIF != UseSti && m_nUseIF != UseAspi && m_nUseIF != UseRemovable) {
        COvnTrace::GetInstance()->Print("CScanner::LoadDevice end");
        return FALSE;
    }
    return SelectedTransport().LoadDevice();
}

void CScanner::UnloadDevice()
{
    CScannerLock lock(*this);
    SelectedTransport().UnloadDevice();
}

void CScanner::NoteBootProgram()
{
    m_bBootMode = 1;
    // Texts that already name a boot revision are kept as they are.
    if (!IsBootRevisionText(m_strFirmwareRevision)) {
        m_strProduct = InquiryTextWithoutRevision(m_strProduct);
        m_strFirmwareRevision.Empty();
    }
}

BOOL CScanner::IsDeviceLoaded()
{
    CScannerLock lock(*this);
    return SelectedTransport().IsLoaded();
}

void CScanner::ResetDevice()
{
    CScannerLock lock(*this);
    SelectedTransport().ResetDevice();
}

DWORD CScanner::GetDeviceStatus()
{
    CScannerLock lock(*this);
    return SelectedTransport().GetDeviceStatus();
}

void CScanner::ReadData(const CMsgBuffer& block, CByteArray& data)
{
    ReadRawDispatch(block, data.GetData(), (DWORD)data.GetSize());
}

void CScanner::WriteData(const CMsgBuffer& block, const CByteArray& data)
{
    WriteRawDispatch(block, data.GetData(), (DWORD)data.GetSize());
}

// The device lock is held from the command through its automatic REQUEST
// SENSE to the diagnostic read of a hardware error: no other thread's
// command comes in between.
void CScanner::ReadRawDispatch(const CMsgBuffer& block, void* pBuffer, DWORD nLength)
{
    CScannerLock lock(*this);
    try {
        SelectedTransport().ReadRaw(block, pBuffer, nLength);
    } catch (CCmdError* e) {
        // A caught non-null error leaves through TranslateHardwareError, which rethrows it after
        // adding any detail.
        if (e)
            TranslateHardwareError(e);
    }
}

void CScanner::WriteRawDispatch(const CMsgBuffer& block, const void* pBuffer, DWORD nLength)
{
    CScannerLock lock(*this);
    try {
        SelectedTransport().WriteRaw(block, pBuffer, nLength);
    } catch (CCmdError* e) {
        if (e)
            TranslateHardwareError(e);
    }
}

void CScanner::ExecNoDataDispatch(const CMsgBuffer& block)
{
    CScannerLock lock(*this);
    try {
        SelectedTransport().ExecNoData(block);
    } catch (CCmdError* e) {
        if (e)
            TranslateHardwareError(e);
    }
}

// ---- hardware errors ----------------------------------------------------

void CScanner::TranslateHardwareError(CCmdError* e)
{
    // The dispatchers already hold the lock; because it is recursive, taking it again here also
    // covers callers that come in directly.
    CScannerLock lock(*this);
    // The RECEIVE DIAGNOSTIC sent here is not translated in turn; the flag
    // is only touched under the device lock.
    if (e && e->IsSense(SENSE_HARDWARE_DIAGNOSTIC) && !m_bInHardwareError) {
        struct Translating {
            BOOL& flag;
            explicit Translating(BOOL& f) : flag(f) { flag = TRUE; }
            ~Translating() { flag = FALSE; }
        } translating(m_bInHardwareError);
        CCDB block(TxCdb::ReceiveDiagnostic, sizeof TxCdb::ReceiveDiagnostic);
        CByteArray reply;
        reply.SetSize(DiagnosticReply::Size);
        memset(reply.GetData(), 0, DiagnosticReply::Size);
        try {
            ReadData(block, reply);
        } catch (CCmdError* diagnosticError) {
            CCmdErrorPtr dropped(diagnosticError);
            // A failed diagnostic read leaves all zeros, so code reads 0 and e keeps its text with
            // no detail.
            memset(reply.GetData(), 0, DiagnosticReply::Size);
        }
        const DWORD code = DevicePage::GetDword(reply.GetData(), DiagnosticReply::HardwareError);
        if (code != 0)
            e->SetDetail(HardwareErrorDetail(code));
    }
    throw e;
}

// ---- probe and initialisation -------------------------------------------

BOOL CScanner::Probe(const std::vector<CString>& names)
{
    COvnTrace::GetInstance()->Print("CScanner::Probe start");
    // Names are appended, not replaced: names from an earlier Probe stay accepted alongside these.
    m_listAcceptedNames.insert(m_listAcceptedNames.end(), names.begin(), names.end());
    BOOL bFound = SelectInterface(0);
    COvnTrace::GetInstance()->Print("CScanner::Probe end");
    return bFound;
}

namespace {

// The still-image lock time-out of one selection, given back on every way
// out (a failing INQUIRY throws).
class CLockTimeOutScope {
public:
    CLockTimeOutScope(CSTIIF& sti, DWORD dwMilliseconds) : m_sti(sti), m_dwSaved(sti.GetLockTimeOut())
    {
        m_sti.SetLockTimeOut(dwMilliseconds);
    }
    ~CLockTimeOutScope() { m_sti.SetLockTimeOut(m_dwSaved); }
    CLockTimeOutScope(const CLockTimeOutScope&) = delete;
    CLockTimeOutScope& operator=(const CLockTimeOutScope&) = delete;

private:
    CSTIIF& m_sti;
    DWORD m_dwSaved;
};

} // namespace

BOOL CScanner::SelectInterface(int nFlags, DWORD dwLockTimeOutMs)
{
    CScannerLock lock(*this);
    // The given lock time-out lasts for this selection only; the destructor restores the old one
    // even when InitDevice throws.
    CLockTimeOutScope lockTimeOut(m_Sti, dwLockTimeOutMs);
    m_nUseIF = UseSti;
    if (LoadDevice()) {
        m_strDeviceName = m_Sti.GetDeviceName();
    } else {
        m_nUseIF = UseAspi;
        if (LoadDevice()) {
            m_strDeviceName = m_Aspi.GetDeviceName();
        } else {
            m_nUseIF = UseRemovable;
            // Total failure leaves m_nUseIF at UseRemovable, and the device is not initialised.
            if (!LoadDevice())
                return FALSE;
            m_strDeviceName = m_Removable.GetDeviceName();
        }
    }
    InitDevice(nFlags);
    return TRUE;
}

void CScanner::InitDevice(int nFlags)
{
    // Runs first, and its device error is swallowed, so a failure here does not stop
    // initialisation.
    TestUnitReadyQuiet();
    if (nFlags & InitNoInquiry) {
        if (nFlags & InitBootMode)
            NoteBootProgram();
        else
            m_bBootMode = 0;
    } else {
        CByteArray inquiry;
        // Unlike every later step, a failing INQUIRY is not caught here; its error reaches the
        // caller before the setting block is touched.
        CmdInquiry(inquiry, InquiryData::Size);
        m_strProduct = InquiryProductText(inquiry.GetData(), (size_t)inquiry.GetSize());
        m_strFirmwareRevision = InquiryRevisionText(inquiry.GetData(), (size_t)inquiry.GetSize());

        const bool bBoot = IsBootRevisionText(m_strFirmwareRevision) != FALSE;
        m_bBootMode = bBoot ? 1 : 0;
        // Both flags come from the same revision test, so exactly one of them is set at this
        // point.
        m_bMainFirmware = bBoot ? 0 : 1;

        // The boot program does not answer the device-information page.
        CCDB block(TxCdb::InquiryDeviceInfo, sizeof TxCdb::InquiryDeviceInfo);
        CByteArray info;
        info.SetSize(DeviceInfoPage::Size);
        try {
            ReadData(block, info);
        } catch (CCmdError* e) {
            CCmdErrorPtr dropped(e);
            // A refused device-information page forces boot mode even when the revision indicated
            // main firmware; m_bMainFirmware keeps the value the revision gave it.
            m_bBootMode = 1;
        }
    }

    try {
        // The block is zeroed and marked as not loaded before anything can fail, so a later
        // failure leaves it with known content.
        memset(&m_Setting, 0, sizeof m_Setting);
        m_Setting.wSize = sizeof m_Setting;
        m_bScanSettingsLoaded = 0;
        CreateFlashMaps();
        // In boot mode only the zeroed block and the flash maps are set up.
        if (m_bBootMode)
            return;
        CmdInquiryDeviceInfo();
        ReadLightAdjustDataQuiet();
        CmdSetMeasurementUnit(1200);
        ResetSettings();
    } catch (CCmdError* e) {
        // Any later device error is dropped; m_bScanSettingsLoaded stays 0 unless ResetSettings
        // completed.
        CCmdErrorPtr dropped(e);
    }
}

int CScanner::IsDevicePresent(const std::vector<CString>& names)
{
    m_listAcceptedNames = names;
    // ASPI is not asked, and the removable drive is asked only when the still-image check finds
    // nothing; on success the list stays as given.
    if (m_Sti.IsDevicePresent() || m_Removable.IsDevicePresent())
        return 1;
    m_listAcceptedNames.clear();
    return 0;
}

void CScanner::CreateFlashMaps()
{
    // Called from every InitDevice before the boot-mode check, so the maps exist in both boot and
    // main mode.
    m_MainFlashMap.Assign(new CVaskFlash);
    m_SubFlashMap.Assign(new CParvaneSubFlash);
}

// ---- settings -----------------------------------------------------------

void CScanner::ResetSettings()
{
    tagSETTING& s = m_Setting;
    s.wXResolution = (WORD)m_Settings.m_XResolution.value;
    s.wYResolution = (WORD)m_Settings.m_YResolution.value;
    s.nPixelsPerLine = m_Settings.m_WindowWidthDefault;
    // Rounds the pixel count up to an even byte count: 2549 pixels give 2550 bytes, and 2550 stays
    // 2550.
    s.nBytesPerLine = (s.nPixelsPerLine + 1) & ~1;
    s.nLines = m_Settings.m_WindowLengthDefault;
    s.bDuplex = m_Settings.m_ScanningSide;
    s.nComposition = m_Settings.m_CompoDefaultValue;
    s.wBitsPerSample = 12;
    s.wImageType = 1;
    s.nReserved[0] = s.nReserved[1] = 0;
    s.byColorOption[COLOROPT_DROPFRONT] = 0;
    s.byColorOption[COLOROPT_DROPBACK] = 0;
    s.byColorOption[COLOROPT_EMPHFRONT] = 0;
    s.byColorOption[COLOROPT_EMPHBACK] = 0;
    s.bySensorMode = 16;
    // Marks the block as taken from m_Settings; InitDevice cleared this flag before calling here.
    m_bScanSettingsLoaded = 1;
}

CString CScanner::GetFirmwarePartNumber(const char* pszArea) const
{
    return FirmwarePartNumber(pszArea, m_strProduct);
}

// ---- progress -------------------------------------------------------------

void CScanner::PostProgress(const char* pszText)
{
    // A null text is posted and logged as an empty line rather than skipped.
    m_ProgressQueue.PostStatusText(pszText ? pszText : "");
    DebugLog("%s\n", pszText ? pszText : "");
}

CMessage* CScanner::PeekProgress()
{
    return m_ProgressQueue.RemoveHead(FALSE);
}
