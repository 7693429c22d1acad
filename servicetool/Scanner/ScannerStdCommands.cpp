// Standard and scan commands of the scanner object: TEST UNIT READY,
// INQUIRY, MODE SELECT, RESERVE/RELEASE UNIT, SET WINDOW, SCAN, OBJECT
// POSITION and the image READ.
#include "Scanner.h"

#include "DebugLog.h"
#include "DevicePages.h"

#define TX_BLOCK(t) TxCdb::t, (INT_PTR)sizeof(TxCdb::t)

namespace {

// Window bytes of SCAN for the scan code: the special reads 253, 510 and
// 511 share window FE, 255 is FF; any other code sends its low byte.
BYTE ScanWindowByte(int nCode)
{
    switch (nCode) {
    case 253:
    case 510:
    case 511:
        return 254;
    case 255:
        return 255;
    default:
        return (BYTE)(nCode & 0xFF);
    }
}

// value × 1200 ÷ dpi with the 32-bit product the device's units assume.
DWORD ToUnits(int nValue, WORD wDpi)
{
    INT32 nProduct = (INT32)((UINT32)nValue * 1200u);
    return (DWORD)(nProduct / (INT32)wDpi);
}

} // namespace

void CScanner::CmdTestUnitReady()
{
    CCDB cdb(TX_BLOCK(TestUnitReady));
    ExecNoDataDispatch(cdb);
}

void CScanner::TestUnitReadyQuiet()
{
    try {
        CmdTestUnitReady();
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
    }
}

void CScanner::CmdInquiry(CByteArray& data, int nLength)
{
    if (nLength < 0)
        nLength = 0;
    CCDB cdb(TX_BLOCK(Inquiry));
    cdb.SetByte(4, (DWORD)nLength & 0xFF);
    data.SetSize(nLength);
    for (INT_PTR i = 0; i < nLength; ++i)
        data[i] = 0;
    ReadData(cdb, data);
}

void CScanner::CmdInquiryDeviceInfo()
{
    CCDB cdb(TX_BLOCK(InquiryDeviceInfo));
    CMsgBuffer page(DeviceInfoPage::Size);
    ReadData(cdb, page);
    m_Setting.wBaseXResolution = page.GetWord(DeviceInfoPage::BaseXResolution);
    m_Setting.wBaseYResolution = page.GetWord(DeviceInfoPage::BaseYResolution);
    m_Setting.dwMaxWidth = page.GetDword(DeviceInfoPage::MaxWidth);
    m_Setting.dwMaxLength = page.GetDword(DeviceInfoPage::MaxLength);
    m_Setting.byDeviceInfo = page.GetByte(DeviceInfoPage::InfoByte);
}

void CScanner::CmdSetMeasurementUnit(int nUnit)
{
    CCDB cdb(TX_BLOCK(ModeSelect));
    CPageData list(TX_BLOCK(ModeSelectData));
    list.SetWord(TxCdb::ModeSelectUnit, (DWORD)nUnit);
    try {
        WriteData(cdb, list);
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
    }
}

void CScanner::CmdReserveUnit()
{
    CCDB cdb(TX_BLOCK(ReserveUnit));
    try {
        ExecNoDataDispatch(cdb);
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
    }
}

void CScanner::CmdReleaseUnit()
{
    CCDB cdb(TX_BLOCK(ReleaseUnit));
    try {
        ExecNoDataDispatch(cdb);
    } catch (CCmdError* e) {
        // The boot program knows no reservation: nothing to report.
        if (m_bBootMode) {
            CCmdErrorPtr dropped(e);
            return;
        }
        DebugLog("CScanner::CmdReleaseUnit this->m_bBootMode == false\r\n");
        DebugLog("%s\r\n", e->GetErrorMessage().GetString());
        throw;
    }
}

void CScanner::CmdScan(BOOL bDuplex, int nCode)
{
    const int nWindows = bDuplex ? 2 : 1;
    const BYTE byWindow = ScanWindowByte(nCode);
    CCDB cdb(TX_BLOCK(Scan));
    cdb.SetByte(TxCdb::ScanLength, (DWORD)nWindows);
    CByteArray data;
    data.SetSize(nWindows);
    for (int i = 0; i < nWindows; ++i)
        data[i] = byWindow ? byWindow : (BYTE)i; // 0: the front and back windows
    WriteData(cdb, data);
}

void CScanner::StartScan()
{
    CmdScan(m_Setting.bDuplex, m_Setting.nScanCode);
}

void CScanner::CmdSetWindow(int nWindow, const tagSETTING* pSetting)
{
    const tagSETTING& s = pSetting ? *pSetting : m_Setting;
    // Zero resolution (a boot-mode or never-initialised block) would divide
    // by zero below; the device could not use such a window anyway.
    if (s.wXResolution == 0 || s.wYResolution == 0)
        throw new CCmdError("SET WINDOW: the scan setting has no resolution");

    CCDB_SetWindow cdb;
    CCDB_SetWindowData list;
    list.SetByte(TxCdb::SwWindowId, (DWORD)nWindow);
    list.SetWord(TxCdb::SwXResolution, s.wXResolution);
    list.SetWord(TxCdb::SwYResolution, s.wYResolution);
    list.SetDword(TxCdb::SwUpperLeftX, ToUnits(s.nLeft, s.wXResolution));
    list.SetDword(TxCdb::SwUpperLeftY, ToUnits(s.nTop, s.wYResolution));
    list.SetDword(TxCdb::SwWidth, ToUnits(s.nPixelsPerLine, s.wXResolution));
    list.SetDword(TxCdb::SwLength, ToUnits(s.nLines, s.wYResolution));
    list.SetByte(TxCdb::SwImageComposition, s.wImageType == 1 ? 2 : 5);
    list.SetByte(TxCdb::SwBitsPerPixel, s.wBitsPerSample);
    list.SetByte(TxCdb::SwSensorMode, s.bySensorMode);
    // The vendor flag is the scanner's own, whichever block gives the window.
    list.SetByte(TxCdb::SwVendorFlags, m_Setting.bWindowOption ? 8 : 0);
    WriteData(cdb, list);
}

void CScanner::CmdObjectPosition(int nType)
{
    CCDB cdb(TX_BLOCK(ObjectPosition));
    cdb.SetByte(TxCdb::ObjectPositionType, (DWORD)nType & 7);
    ExecNoDataDispatch(cdb);
}

BOOL CScanner::ObjectPositionQuiet(int nType)
{
    try {
        CmdObjectPosition(nType);
    } catch (CCmdError* e) {
        // A sheet that cannot be ejected must not go unnoticed.
        if (nType == TxCdb::ObjectPositionEject)
            throw;
        CCmdErrorPtr dropped(e);
        return FALSE;
    }
    return TRUE;
}

BOOL CScanner::FeedSheet()
{
    return ObjectPositionQuiet(TxCdb::ObjectPositionFeed);
}

void CScanner::CmdReadImage(CByteArray& data)
{
    m_bEndOfData = 0;
    const INT_PTR nSize = data.GetSize();
    // The transfer length has 24 bits; a larger block would be asked short
    // and then trimmed by the wrong residue.
    if (nSize > 0xFFFFFF)
        throw new CCmdError("READ image: block larger than the transfer length can hold");
    CCDB_Read cdb;
    cdb.SetByte(TxCdb::Read10DataType, DevicePage::DataTypeImage);
    cdb.SetUInt24(TxCdb::Read10Length, (DWORD)nSize);
    try {
        ReadData(cdb, data);
    } catch (CCmdError* e) {
        if (!e->IsIncorrectLength())
            throw;
        CCmdErrorPtr shortBlock(e);
        // The short last block of the image: keep what arrived.
        const DWORD dwResidue = shortBlock->GetSenseInformation();
        if ((ULONGLONG)dwResidue > (ULONGLONG)nSize) {
            CString text;
            text.Format("READ image: residue %lu larger than the %ld bytes asked", (unsigned long)dwResidue,
                        (long)nSize);
            throw new CCmdError(text);
        }
        data.SetSize(nSize - (INT_PTR)dwResidue);
        m_bEndOfData = 1;
    }
}

CMsgBuffer* CScanner::ReadImageBlock()
{
    CMsgBuffer* pBlock = new CMsgBuffer(ImageBlockSize);
    try {
        CmdReadImage(*pBlock);
    } catch (...) {
        delete pBlock;
        throw;
    }
    return pBlock;
}

void CScanner::ReadImageToQueue(CMessageQueue& queue)
{
    do {
        queue.AddTail(ReadImageBlock());
    } while (!m_bEndOfData);
}
