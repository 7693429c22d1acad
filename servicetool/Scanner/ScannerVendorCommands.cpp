// Vendor commands of the 0xFF family and the status, imprinter and paper
// commands: motors, switches, LED, sensors, double-feed detection,
// registration, scaling, the control page, the kind-and-code parameters and
// the dummy scan. Every block goes through the scanner's dispatchers.
#include "Scanner.h"

#include "DebugLog.h"
#include "DevicePages.h"

#include <string.h>

// Expands to a template's name and its byte count, the two arguments CCDB takes.
#define TX_BLOCK(t) TxCdb::t, (INT_PTR)sizeof(TxCdb::t)

namespace {

// The switch-state byte of the clutch, shutter and flapper is shared by
// every dialog of the process, so it lives here and not in the object.
// Guarded by the device lock of the process's scanner, held across the
// command that sets it.
BYTE g_bySwitchState = 0;

// Motor data: a big-endian speed, then the two flags as bits of byte 2.
void PutMotorData(BYTE data[3], int nSpeed, BYTE byFlags)
{
    DevicePage::SetWord(data, 0, (DWORD)nSpeed);
    data[2] = byFlags;
}

// Upper bound for any length written with SetUInt24; ParameterBlock and CmdVendorE9 throw
// CCmdError for anything longer.
const DWORD MaxVendorLength = 0xFFFFFF; // a 24-bit length field

} // namespace

// ---- motors, switches, LED ---------------------------------------------

void CScanner::CmdMainMotorStart(int nSpeed, BOOL bFlagA, BOOL bFlagB)
{
    CCDB cdb(TX_BLOCK(MainMotor));
    BYTE data[3] = {};
    // Flag A sets bit 1 and flag B sets bit 0, so both TRUE gives 3 and only B gives 1.
    PutMotorData(data, nSpeed, (BYTE)((bFlagA ? 2 : 0) + (bFlagB ? 1 : 0)));
    WriteRawDispatch(cdb, data, sizeof data);
}

void CScanner::CmdMainMotorStop()
{
    CCDB cdb(TX_BLOCK(MainMotor));
    BYTE data[3] = {};
    // An all-zero block: speed 0 with both flags clear.
    WriteRawDispatch(cdb, data, sizeof data);
}

static void PickMotorStep(CScanner& scanner, BYTE byAction, int nSpeed, int nValue, int nFlag)
{
    CCDB cdb(TX_BLOCK(PickMotorStep));
    // Byte 0 holds the action, bytes 2-3 the speed and bytes 4-5 the value as words, and byte 7 is
    // 1 only when nFlag is 0; bytes 1 and 6 stay zero.
    BYTE data[8] = {};
    data[0] = byAction;
    DevicePage::SetWord(data, 2, (DWORD)nSpeed);
    DevicePage::SetWord(data, 4, (DWORD)nValue);
    data[7] = nFlag == 0 ? 1 : 0;
    scanner.WriteRawDispatch(cdb, data, sizeof data);
}

void CScanner::CmdPickMotorRun(int nSpeed, int nValue, int nFlag)
{
    PickMotorStep(*this, 0x11, nSpeed, nValue, nFlag);
}

void CScanner::CmdPickMotorHalt(int nSpeed, int nValue, int nFlag)
{
    PickMotorStep(*this, 0x12, nSpeed, nValue, nFlag);
}

void CScanner::CmdPickMotor(int nSpeed, BOOL bFlagA, BOOL bFlagB)
{
    CCDB cdb(TX_BLOCK(PickMotor));
    BYTE data[3] = {};
    PutMotorData(data, nSpeed, (BYTE)((bFlagA ? 2 : 0) + (bFlagB ? 1 : 0)));
    WriteRawDispatch(cdb, data, sizeof data);
}

void CScanner::CmdPickMotorStart(int nSpeed, BOOL bFlagA, BOOL bFlagB)
{
    CmdPickMotor(nSpeed, bFlagA, bFlagB);
}

void CScanner::CmdPickMotorStop()
{
    // Stopping sends speed 0 with both flags clear, through the same command a start uses.
    CmdPickMotor(0, FALSE, FALSE);
}

void CScanner::CmdFlatBedMotor(BOOL bOn, BOOL bFlagA, BOOL bFlagB)
{
    CCDB cdb(TX_BLOCK(FlatBedMotor));
    // The speed word carries only 1 for on or 0 for off.
    BYTE data[3] = {};
    // The flags sit the other way round than on the feed motors.
    PutMotorData(data, bOn ? 1 : 0, (BYTE)((bFlagA ? 1 : 0) + (bFlagB ? 2 : 0)));
    WriteRawDispatch(cdb, data, sizeof data);
}

void CScanner::CmdFlatBedMotorStart(BOOL bFlagA, BOOL bFlagB)
{
    CmdFlatBedMotor(TRUE, bFlagA, bFlagB);
}

void CScanner::CmdFlatBedMotorStop()
{
    CmdFlatBedMotor(FALSE, FALSE, FALSE);
}

void CScanner::CmdSetSwitch(BYTE byMask, BOOL bOn)
{
    // The lock covers reading the remembered state, the write and the update, so two switch
    // changes under this lock cannot both start from the same old state.
    CScannerLock hold(*this);
    // Only the mask bits are set or cleared. With state 1 (clutch on), CmdShutterOn sends 3 and a
    // later CmdClutchOff sends 2.
    BYTE byState = bOn ? (BYTE)(g_bySwitchState | byMask) : (BYTE)(g_bySwitchState & ~byMask);
    CCDB cdb(TX_BLOCK(SetSwitch));
    WriteRawDispatch(cdb, &byState, 1);
    // Only a state the device took is remembered.
    g_bySwitchState = byState;
}

// Each switch owns one bit: clutch 1, shutter 2, flapper 4.
void CScanner::CmdClutchOn() { CmdSetSwitch(1, TRUE); }
void CScanner::CmdClutchOff() { CmdSetSwitch(1, FALSE); }
void CScanner::CmdShutterOn() { CmdSetSwitch(2, TRUE); }
void CScanner::CmdShutterOff() { CmdSetSwitch(2, FALSE); }
void CScanner::CmdFlapperOn() { CmdSetSwitch(4, TRUE); }
void CScanner::CmdFlapperOff() { CmdSetSwitch(4, FALSE); }

void CScanner::CmdSetLED(BOOL bFrontRed, BOOL bFrontGreen, BOOL bFrontBlue, BOOL bBackRed, BOOL bBackGreen,
                         BOOL bBackBlue, BOOL bExtra)
{
    CCDB cdb(TX_BLOCK(SetLED));
    BYTE data[5] = {};
    // Byte 0 holds the six colours as bits: front 0x40/0x20/0x10 and back 0x04/0x02/0x01 for red,
    // green and blue, so front red plus back blue gives 0x41. Byte 2 holds the extra flag, and
    // bytes 1, 3 and 4 stay zero.
    data[0] = (BYTE)((bFrontRed ? 0x40 : 0) | (bFrontGreen ? 0x20 : 0) | (bFrontBlue ? 0x10 : 0) |
                     (bBackRed ? 0x04 : 0) | (bBackGreen ? 0x02 : 0) | (bBackBlue ? 0x01 : 0));
    data[2] = bExtra ? 1 : 0;
    WriteRawDispatch(cdb, data, sizeof data);
}

// ---- sensors, double feed, registration, scaling -------------------------

static void ReadPage(CScanner& scanner, const CCDB& cdb, CByteArray& data, INT_PTR nSize)
{
    // Resizes the caller's array to exactly nSize and zeroes it before the read, so none of the
    // caller's old content stays in it.
    data.SetSize(nSize);
    memset(data.GetData(), 0, (size_t)nSize);
    scanner.ReadRawDispatch(cdb, data.GetData(), (DWORD)nSize);
}

void CScanner::CmdReadSensorStatus(CByteArray& data)
{
    ReadPage(*this, CCDB(TX_BLOCK(ReadSensorStatus)), data, SensorStatusPage::Size);
}

void CScanner::CmdReadADConverter(CByteArray& data)
{
    // The buffer size is byte 8 of the command template, so the buffer matches the length the
    // block names.
    ReadPage(*this, CCDB(TX_BLOCK(ReadADConverter)), data, TxCdb::ReadADConverter[8]);
}

int CScanner::GetDfdSensorLevel()
{
    CByteArray data;
    CmdReadADConverter(data);
    // Returns byte 3 of the converter data, which requires the template length to be at least 4.
    return data[3];
}

void CScanner::CmdReadAnalogData(CByteArray& data)
{
    ReadPage(*this, CCDB(TX_BLOCK(ReadAnalogData)), data, TxCdb::ReadAnalogData[8]);
}

void CScanner::CmdReadDfdParameters(CByteArray& data)
{
    ReadPage(*this, CCDB(TX_BLOCK(ReadDfdParameters)), data, TxCdb::ReadDfdParameters[8]);
}

void CScanner::CmdWriteDfdParameters(const CByteArray& buffer)
{
    CCDB cdb(TX_BLOCK(WriteDfdParameters));
    BYTE data[TxCdb::WriteDfdParameters[8]] = {};
    // Copies at most the fixed block size: a shorter buffer is padded with zeros, a longer one is
    // cut and an empty one sends all zeros.
    INT_PTR n = buffer.GetSize() < (INT_PTR)sizeof data ? buffer.GetSize() : (INT_PTR)sizeof data;
    if (n > 0)
        memcpy(data, buffer.GetData(), (size_t)n);
    WriteRawDispatch(cdb, data, sizeof data);
}

void CScanner::SetDfdParameters(int nA, int nB, int nC, int nD)
{
    CByteArray data;
    data.SetSize(TxCdb::WriteDfdParameters[8]);
    memset(data.GetData(), 0, (size_t)data.GetSize());
    // Four big-endian words at offsets 0, 2, 4 and 6 of a zeroed block.
    DevicePage::SetWord(data.GetData(), 0, (DWORD)nA);
    DevicePage::SetWord(data.GetData(), 2, (DWORD)nB);
    DevicePage::SetWord(data.GetData(), 4, (DWORD)nC);
    DevicePage::SetWord(data.GetData(), 6, (DWORD)nD);
    CmdWriteDfdParameters(data);
}

void CScanner::CmdSetDfdMode(BOOL bOn)
{
    CCDB cdb(TX_BLOCK(SetDfdMode));
    BYTE data = bOn ? 1 : 0;
    WriteRawDispatch(cdb, &data, 1);
}

static void GetWordPair(CScanner& scanner, CCDB cdb, int& nA, int& nB)
{
    BYTE data[4] = {};
    scanner.ReadRawDispatch(cdb, data, sizeof data);
    // The first word goes to nA and the second to nB.
    nA = DevicePage::GetWord(data, 0);
    nB = DevicePage::GetWord(data, 2);
}

static void SetWordPair(CScanner& scanner, CCDB cdb, int nA, int nB)
{
    BYTE data[4] = {};
    DevicePage::SetWord(data, 0, (DWORD)nA);
    DevicePage::SetWord(data, 2, (DWORD)nB);
    scanner.WriteRawDispatch(cdb, data, sizeof data);
}

// Qualifier 1 addresses the imprinter's registration sensor.
static CCDB ResistBlock(const unsigned char (&tmpl)[10], int nQualifier)
{
    CCDB cdb(tmpl, (INT_PTR)sizeof tmpl);
    // The qualifier goes into the word at VendorQualifier; the plain Resist calls pass 0 and the
    // imprinter ones pass 1.
    cdb.SetWord(TxCdb::VendorQualifier, (DWORD)nQualifier);
    return cdb;
}

void CScanner::CmdGetResistData(int& nA, int& nB)
{
    GetWordPair(*this, ResistBlock(TxCdb::GetResistData, 0), nA, nB);
}

void CScanner::CmdSetResistData(int nA, int nB)
{
    DebugLog("Set Resist Data = %d - %d\n", nB, nA);
    // The lock covers both the write and the count, and the count rises only after a write that
    // did not throw. The imprinter variant is not counted.
    CScannerLock lock(*this);
    SetWordPair(*this, ResistBlock(TxCdb::SetResistData, 0), nA, nB);
    ++m_nResistWrites;
}

DWORD CScanner::GetResistWriteCount()
{
    // Read under the same lock that guards the increment.
    CScannerLock lock(*this);
    return m_nResistWrites;
}

void CScanner::CmdGetImprinterResistData(int& nA, int& nB)
{
    GetWordPair(*this, ResistBlock(TxCdb::GetResistData, 1), nA, nB);
}

void CScanner::CmdSetImprinterResistData(int nA, int nB)
{
    DebugLog("Set Imprinter Resist Data = %d - %d\n", nB, nA);
    SetWordPair(*this, ResistBlock(TxCdb::SetResistData, 1), nA, nB);
}

static WORD GetWordValue(CScanner& scanner, const CCDB& cdb)
{
    BYTE data[2] = {};
    scanner.ReadRawDispatch(cdb, data, sizeof data);
    // The two bytes are read as one big-endian word.
    return DevicePage::GetWord(data, 0);
}

static void SetWordValue(CScanner& scanner, const CCDB& cdb, int nValue)
{
    BYTE data[2] = {};
    DevicePage::SetWord(data, 0, (DWORD)nValue);
    scanner.WriteRawDispatch(cdb, data, sizeof data);
}

WORD CScanner::CmdGetFeedSensorLevel()
{
    return GetWordValue(*this, CCDB(TX_BLOCK(GetFeedSensorLevel)));
}

void CScanner::CmdSetFeedSensorLevel(int nValue)
{
    SetWordValue(*this, CCDB(TX_BLOCK(SetFeedSensorLevel)), nValue);
}

WORD CScanner::CmdGetScalingAdjust()
{
    return GetWordValue(*this, CCDB(TX_BLOCK(GetScalingAdjust)));
}

void CScanner::CmdSetScalingAdjust(int nValue)
{
    SetWordValue(*this, CCDB(TX_BLOCK(SetScalingAdjust)), nValue);
}

// ---- control page --------------------------------------------------------

void CScanner::CmdReadControlPage(CByteArray& data)
{
    try {
        ReadPage(*this, CCDB(TX_BLOCK(ReadControlPage)), data, ControlPage::Size);
    } catch (CCmdError* e) {
        // A failed read is dropped silently; the caller gets no error and has to judge the page
        // contents itself.
        CCmdErrorPtr dropped(e);
    }
}

static void WriteControlItem(CScanner& scanner, BYTE byItem, int nValue)
{
    try {
        CCDB cdb(TX_BLOCK(WriteControlPage));
        // Each write names one item and its value, and every other byte of the page is zero.
        BYTE data[ControlPage::Size] = {};
        data[ControlPage::ItemCode] = byItem;
        // The value is cut to its low byte, so 300 becomes 44. Errors are dropped, so none of the
        // setters that use this ever reports a failure.
        data[ControlPage::ItemValue] = (BYTE)nValue;
        scanner.WriteRawDispatch(cdb, data, sizeof data);
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
    }
}

void CScanner::SetControlValue04(int nValue)
{
    WriteControlItem(*this, ControlPage::ItemCurrentLimit, nValue);
}

void CScanner::SetRegistSensorSliceLevel(int nValue)
{
    WriteControlItem(*this, ControlPage::ItemRegistSlice, nValue);
}

void CScanner::SetControlValue22(int nValue)
{
    WriteControlItem(*this, ControlPage::ItemCardRegistSlice, nValue);
}

void CScanner::SetCardApproachSensorVoltage(int nValue)
{
    WriteControlItem(*this, ControlPage::ItemCardApproachVoltage, nValue);
}

void CScanner::SetRegistSensorTarget(int nValue)
{
    WriteControlItem(*this, ControlPage::ItemRegistTarget, nValue);
}

void CScanner::SetCardApproachSensorTarget(int nValue)
{
    WriteControlItem(*this, ControlPage::ItemCardApproachTarget, nValue);
}

// ---- kind-and-code parameters -------------------------------------------

static CCDB ParameterBlock(int nKind, DWORD dwCode, DWORD nLength)
{
    // A length the block cannot carry would move more bytes than it names.
    if (nLength > MaxVendorLength)
        throw new CCmdError("Invalid parameter length.");
    CCDB cdb(TX_BLOCK(Parameter));
    // The kind goes into one byte, and the code and length go into 24-bit fields.
    cdb.SetByte(TxCdb::VendorSubCode, (DWORD)nKind);
    cdb.SetUInt24(TxCdb::VendorCode, dwCode);
    cdb.SetUInt24(TxCdb::VendorLength, nLength);
    return cdb;
}

void CScanner::CmdGetParameter(int nKind, DWORD dwCode, void* pBuffer, DWORD nLength)
{
    // A null buffer is accepted only with length 0.
    if (!pBuffer && nLength)
        throw new CCmdError("Invalid parameter buffer.");
    ReadRawDispatch(ParameterBlock(nKind, dwCode, nLength), pBuffer, nLength);
}

void CScanner::CmdSetParameter(int nKind, DWORD dwCode, const void* pBuffer, DWORD nLength)
{
    if (!pBuffer && nLength)
        throw new CCmdError("Invalid parameter buffer.");
    WriteRawDispatch(ParameterBlock(nKind, dwCode, nLength), pBuffer, nLength);
}

BYTE CScanner::CmdGetInfraredDfd()
{
    BYTE value = 0;
    // The setting is a single byte.
    CmdGetParameter(TxCdb::ParameterKind, TxCdb::ParamGetInfraredDfd, &value, 1);
    return value;
}

void CScanner::CmdSetInfraredDfd(int nValue)
{
    BYTE value = (BYTE)nValue;
    CmdSetParameter(TxCdb::ParameterKind, TxCdb::ParamSetInfraredDfd, &value, 1);
}

WORD CScanner::CmdGetMotorSpeed()
{
    BYTE data[2] = {};
    CmdGetParameter(TxCdb::ParameterKind, TxCdb::ParamGetMotorSpeed, data, sizeof data);
    // The two bytes are read as one big-endian word.
    return DevicePage::GetWord(data, 0);
}

// ---- dummy scan ------------------------------------------------------------

WORD CScanner::GetDummyScanResolution()
{
    try {
        return GetWordValue(*this, CCDB(TX_BLOCK(GetDummyScanResolution)));
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
    }
    // A failure returns 0, which callers cannot tell apart from a reported resolution of 0.
    return 0;
}

void CScanner::SetDummyScanResolution(int nDpi)
{
    try {
        SetWordValue(*this, CCDB(TX_BLOCK(SetDummyScanResolution)), nDpi);
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
    }
}

void CScanner::CmdGetDummyScanSetting(int& nMode, int& nResolution, int& nColour, int& nMedium)
{
    // Each read that fails leaves the caller's values of its own fields.
    try {
        nResolution = GetWordValue(*this, CCDB(TX_BLOCK(GetDummyScanResolution)));
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
    }
    try {
        BYTE page[DummyScanPage::Size] = {};
        CmdGetParameter(TxCdb::ParameterKind, TxCdb::ParamGetDummyScan, page, sizeof page);
        nMode = page[DummyScanPage::Mode];
        nMedium = page[DummyScanPage::Medium];
        nColour = page[DummyScanPage::Colour];
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
    }
}

void CScanner::CmdSetDummyScanSetting(int nMode, int nResolution, int nColour, int nMedium)
{
    // The resolution goes first, through its own error-dropping setter, so the page write is still
    // tried when it fails; no failure reaches the caller.
    SetDummyScanResolution(nResolution);
    try {
        BYTE page[DummyScanPage::Size] = {};
        // Mode, medium and colour are each cut to one byte, and the other page bytes are zero.
        page[DummyScanPage::Mode] = (BYTE)nMode;
        page[DummyScanPage::Medium] = (BYTE)nMedium;
        page[DummyScanPage::Colour] = (BYTE)nColour;
        CmdSetParameter(TxCdb::ParameterKind, TxCdb::ParamSetDummyScan, page, sizeof page);
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
    }
}

// ---- status, imprinter, paper ------------------------------------------

void CScanner::CmdReadImprinterStatus(BOOL& bFlag1, BOOL& bFlag2)
{
    BYTE data[TxCdb::ReadImprinterStatus[8]] = {};
    ReadRawDispatch(CCDB(TX_BLOCK(ReadImprinterStatus)), data, sizeof data);
    // Each flag is TRUE when its bit is clear: bit 5 of byte 3 for bFlag1, bit 7 of byte 2 for
    // bFlag2.
    bFlag1 = (data[3] & 0x20) == 0;
    bFlag2 = (data[2] & 0x80) == 0;
}

void CScanner::CmdImprinterFlush(int nMask)
{
    // Keeps the low seven bits, so 0xFF is sent as 0x7F.
    BYTE data = (BYTE)(nMask & 0x7F);
    WriteRawDispatch(CCDB(TX_BLOCK(ImprinterFlush)), &data, 1);
}

void CScanner::CmdStartShading()
{
    ExecNoDataDispatch(CCDB(TX_BLOCK(StartShading)));
}

DWORD CScanner::CmdGetStatus(DWORD* pSecond)
{
    BYTE data[StatusPage::Size] = {};
    ReadRawDispatch(CCDB(TX_BLOCK(GetStatus)), data, sizeof data);
    // pSecond is optional; the first status DWORD is always returned.
    if (pSecond)
        *pSecond = DevicePage::GetDword(data, StatusPage::Status2);
    return DevicePage::GetDword(data, StatusPage::Status);
}

void CScanner::CmdVendorE9(int nQualifier, const CByteArray& buffer)
{
    // Checked before the casts, so the 24-bit length field names the real transfer size.
    if ((DWORD)buffer.GetSize() > MaxVendorLength)
        throw new CCmdError("Invalid parameter length.");
    CCDB cdb(TX_BLOCK(VendorE9));
    cdb.SetWord(TxCdb::VendorQualifier, (DWORD)nQualifier);
    cdb.SetUInt24(TxCdb::VendorLength, (DWORD)buffer.GetSize());
    WriteRawDispatch(cdb, buffer.GetData(), (DWORD)buffer.GetSize());
}

void CScanner::CmdPaperOut()
{
    CByteArray data;
    data.SetSize(4);
    // Sends four zero bytes with the paper-out qualifier.
    memset(data.GetData(), 0, 4);
    CmdVendorE9(TxCdb::E9QualifierPaperOut, data);
}

BOOL CScanner::PaperOut()
{
    try {
        CString strName, strVersion;
        // The version is read first and its results are discarded. If that read fails, the
        // paper-out command is not sent and FALSE comes back.
        CmdReadDeviceVersion(0, strName, strVersion);
        CmdPaperOut();
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
        return FALSE;
    }
    return TRUE;
}

// ---- motor check -----------------------------------------------------------

void CScanner::RunMotorCheck()
{
    // Stops both motors, runs them together at speed 100 for the configured wait, then stops them,
    // posting a progress text at each stage.
    PostProgress("Motor Check Start.");
    CmdMainMotorStop();
    CmdPickMotorStop();
    PostProgress("Motor Check Hi Speed.");
    CmdMainMotorStart(100, FALSE, FALSE);
    CmdPickMotorStart(100, FALSE, FALSE);
    // A wait of zero or less from m_Settings sleeps 0 ms, so the motors are stopped again at once.
    int nWait = m_Settings.m_MotorCheckWaitTime;
    Sleep(nWait > 0 ? (DWORD)nWait : 0);
    CmdMainMotorStop();
    CmdPickMotorStop();
    PostProgress("Motor Check End.");
}
