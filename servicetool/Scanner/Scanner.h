#pragma once
// The one scanner of the tool: the scan-setting block it inherits, its three
// transports (still-image, ASPI, removable drive) of which m_nUseIF selects
// one, and every device command as a Cmd... method. Commands go through the
// dispatchers below, so a block always reaches the selected transport and a
// failure reaches the caller as the transport's CCmdError (with a detail
// text added for a hardware error).
//
// The methods are grouped by what they do; each group lives in its own .cpp:
//   Scanner.cpp              construction, transports, probe, initialisation,
//                            hardware-error translation, settings, progress
//   ScannerPages.cpp         counter, settings, key-buffer and double-feed pages
//   ScannerStdCommands.cpp   standard and scan commands
//   ScannerVendorCommands.cpp, ScannerFlashCommands.cpp  the vendor family
#include "AddressData.h"
#include "AnalogSet.h"
#include "BlockPool.h"
#include "CDB.h"
#include "CmdError.h"
#include "CommandObject.h"
#include "CritSect.h"
#include "FlashMapPtr.h"
#include "MEMIF.h"
#include "MessageQueue.h"
#include "STIIF.h"
#include "ScannerSettings.h"
#include "Scsi.h"
#include "Setting.h"
#include "SumBuf.h"
#include "WinThread.h"

#include <functional>
#include <memory>
#include <vector>

class CFlashMap;
class CMessage;
class CMessageImage;
class CImage;
class CScannerCfgList;

class CScanner;

// A transport of the scanner: answers the accepted names from the scanner's
// list, whatever the transport asks.
template <class TTransport>
class CScannerTransport : public TTransport {
public:
    explicit CScannerTransport(CScanner& owner) : m_owner(owner) {}
    CString GetAcceptedName(int nIndex) override;

private:
    CScanner& m_owner;
};

class CScanner : public CSetting {
public:
    enum { UseSti = 0, UseAspi = 1, UseRemovable = 2 };

    CScanner();
    ~CScanner() override;

    // ---- transports and dispatch -------------------------------------
    // The transport m_nUseIF names (ASPI for any value but still-image and
    // removable drive).
    CCommandObject& SelectedTransport();
    // The device lock: recursive, so a thread holding it may send further
    // commands. Every dispatcher holds it for one command, its automatic
    // REQUEST SENSE and a hardware error's diagnostic read; a caller holds
    // it (CScannerLock) to keep a sequence of commands together.
    CCritSect& GetDeviceLock() { return m_DeviceLock; }
    CString GetAcceptedName(int nIndex) const;
    BOOL LoadDevice();
    void UnloadDevice();
    // Whether the selected transport still holds the device (see
    // CCommandObject::IsLoaded).
    BOOL IsDeviceLoaded();
    void ResetDevice();
    DWORD GetDeviceStatus();
    void ReadData(const CMsgBuffer& block, CByteArray& data);
    void ReadRawDispatch(const CMsgBuffer& block, void* pBuffer, DWORD nLength);
    void WriteData(const CMsgBuffer& block, const CByteArray& data);
    void WriteRawDispatch(const CMsgBuffer& block, const void* pBuffer, DWORD nLength);
    void ExecNoDataDispatch(const CMsgBuffer& block);

    int m_nUseIF = UseSti;
    CString m_strDeviceName;
    std::vector<CString> m_listAcceptedNames;

    CScannerTransport<CScsi> m_Aspi;
    CScannerTransport<CSTIIF> m_Sti;
    CScannerTransport<CMEMIF> m_Removable;

    // ---- the rest of the scanner object: see Scanner.cpp ---------------
    // Flags of SelectInterface and InitDevice: with InitNoInquiry the device
    // is not asked and InitBootMode gives the mode.
    enum { InitNoInquiry = 1, InitBootMode = 2 };

    // Appends the names (each "STI\", "ASPI\" or "FIO\" and the device's
    // name) to the accepted list and selects a transport. FALSE when no
    // transport finds an accepted device; a failing INQUIRY is thrown.
    BOOL Probe(const std::vector<CString>& names);
    // Still-image, then ASPI, then the removable drive; the first that loads
    // is kept and the device initialised. FALSE (m_nUseIF 2) when none does.
    // The still-image transport waits dwLockTimeOutMs for a lock another
    // program holds: a wait that probes again and again passes a short one.
    BOOL SelectInterface(int nFlags, DWORD dwLockTimeOutMs = CSTIIF::LockTimeOutMs);
    // Identifies the device (boot or main firmware) and sets it up; only the
    // INQUIRY's error is thrown, later failures leave the object as far as
    // it got (at least a zeroed setting block of size 604 and flash maps).
    void InitDevice(int nFlags);
    // Replaces the accepted list and asks the still-image, then the
    // removable-drive transport; 0 (list emptied) when neither has it.
    virtual int IsDevicePresent(const std::vector<CString>& names);
    // Adds the motor or sensor named by the device's diagnostic code to a
    // hardware error (sense 4/80/04); always rethrows e.
    [[noreturn]] virtual void TranslateHardwareError(CCmdError* e);

    void CreateFlashMaps();
    CFlashMap* GetFlashMap() const { return m_MainFlashMap.Get(); }
    CFlashMap* GetSubFlashMap() const { return m_SubFlashMap.Get(); }

    // The scan-setting block from the persisted defaults.
    void ResetSettings();
    // Part number of the firmware for an area ("MAIN") or, without one, for
    // the product the INQUIRY named.
    CString GetFirmwarePartNumber(const char* pszArea = nullptr) const;

    // Progress texts of the adjustments for the dialog that runs them; a
    // null text posts an empty line. PeekProgress takes the oldest record
    // (the caller deletes it) or answers null at once.
    void PostProgress(const char* pszText);
    CMessage* PeekProgress();

    CFlashMapPtr m_MainFlashMap;
    CFlashMapPtr m_SubFlashMap;
    int m_bWriteLog = 0;                // debug files of the shading capture
    INT32 m_nDarkLevel[3] = {};         // dark levels of the offset step
    int m_bPanelBlink = 0;              // blink flag last sent by CmdSetPanel
    int m_bEndOfData = 0;               // an image READ ended short
    CScannerSettings m_Settings;        // persisted "Scanner" settings
    // The block's scan settings came from m_Settings (and may since have
    // been changed by the user): only then are they worth storing back. A
    // block zeroed for the boot program holds none.
    int m_bScanSettingsLoaded = 0;
    CString m_strSettingSection;
    CString m_strProduct;               // INQUIRY bytes 8-35
    CString m_strFirmwareRevision;      // INQUIRY bytes 32-35
    int m_bBootMode = 0;                // the boot (firmware-loader) program answers
    // Sets m_bBootMode for a switch into the boot program. The revision the
    // main firmware reported is dropped from m_strProduct and
    // m_strFirmwareRevision: no text may show it while the boot program runs.
    void NoteBootProgram();
    int m_bMainFirmware = 0;            // the revision did not end in "B"

    // The reader's image-data blocks, used again from page to page: as many
    // as the raw queue may hold before the reader waits for the assembler.
    // Declared before the queues, which may still hold its blocks when the
    // scanner goes.
    enum { ImageBlocksInFlight = 8 };
    CBlockPool m_BlockPool{ImageBlocksInFlight};
    // Line images the page collection has emptied, for the assembler to
    // fill again.
    CMessageQueue m_SpareLineImages{TRUE};
    // Each owns its records.
    CMessageQueue m_CommandQueue;
    CMessageQueue m_RawQueue;
    CMessageQueue m_ImageQueue;
    CMessageQueue m_ProgressQueue;

    // Working lines of the adjustments: the shading lines as read, their
    // copies, the three planes of the white level check, and eight more.
    CSumBuf m_BlackLine;
    CSumBuf m_WhiteLine;
    CSumBuf m_BlackCopy;
    CSumBuf m_WhiteCopy;
    CSumBuf m_WhitePlane[3];
    CSumBuf m_WorkLine[8];

    // ---- page operations: see ScannerPages.cpp -------------------------
    // Whole 128-byte pages: the counter page and (the "1" pair) the settings
    // page. A read fills at most the caller's current size.
    void CmdReadServiceData(CByteArray& page);
    void CmdWriteServiceData(const CByteArray& page);
    void CmdReadServiceData1(CByteArray& page);
    void CmdWriteServiceData1(const CByteArray& page);

    // Reads the counter page (qualifier 0) or the settings page (1) whole,
    // lets patch change it and writes it back, holding the device lock from
    // the read to the write: no command of another thread falls between
    // them and undoes what it changed. patch runs under the lock: it only
    // changes bytes.
    void PatchServiceData(BYTE qualifier, const std::function<void(BYTE* page)>& patch);

    // Single fields, each by reading the whole page, patching and writing it
    // back (PatchServiceData).
    DWORD GetTotalCount();
    void SetTotalCount(DWORD dwValue);
    // Zeroes the counters, bases and reset times; serial number and sensor
    // types stay.
    void ClearCounters();
    void GetImageSensorTypes(int& nFront, int& nBack);
    void SetImageSensorTypes(int nFront, int nBack);
    CString GetSerialNumber();
    // At most 16 bytes of the text; the rest of the field is zeroed.
    void SetSerialNumber(const char* pszSerial);
    DWORD GetSleepTime();
    void SetSleepTime(DWORD dwValue);
    DWORD GetMaximumDocumentLength();
    void SetMaximumDocumentLength(DWORD dwValue);
    void SetLongDocumentLength(DWORD dwValue);
    void GetLongDocumentLength(DWORD& dwValue, DWORD& dwMin, DWORD& dwMax);
    WORD GetScalingControl();
    void SetScalingControl(WORD wValue);

    static DWORD GetSleepTimeOnValue() { return 10000; }
    static DWORD GetLongDocumentLengthMin() { return 355600; }
    static DWORD GetLongDocumentLengthMax() { return 1000000; }

    // 1 in boot mode (nothing asked) or when the serial field holds more
    // than all "0", all 0x00 or all 0xFF.
    BOOL IsSerialNumberRegistered();
    // Reads the key buffer until it is empty, at most 100 times; never throws.
    void CmdClearKeyBuffer();
    void CmdBlinkPowerLED(BOOL bOn);
    // Blink flag and the panel digit ('0'-'9'; any other character shows 0).
    void CmdSetPanel(BOOL bBlink, char chDigit);
    char CmdGetPanelDigit();
    // The 16-byte double-feed page into pBuffer.
    void CmdReadDfdData(BYTE (&buffer)[16]);
    // The sensor's A/D value, at the offset the firmware revision uses.
    WORD GetDfdADValue();

    // ---- standard and scan commands: see ScannerStdCommands.cpp --------
    void CmdTestUnitReady();
    void TestUnitReadyQuiet();                  // swallows a device error
    // Sizes the array to nLength, zeroes it and reads the INQUIRY data.
    void CmdInquiry(CByteArray& data, int nLength);
    // Page F0 into the setting block: base resolutions, maximum window and
    // the device-information byte.
    void CmdInquiryDeviceInfo();
    void CmdSetMeasurementUnit(int nUnit);      // swallows a device error
    void CmdReserveUnit();                      // swallows a device error
    // In boot mode a device error is dropped; otherwise logged and rethrown.
    void CmdReleaseUnit();
    // Window byte from the scan code; with bDuplex two windows are scanned.
    void CmdScan(BOOL bDuplex, int nCode);
    void StartScan();                           // duplex flag and scan code of the setting
    // The window from pSetting, or from the scanner's own block when null;
    // the vendor flag byte always comes from the scanner's own block.
    void CmdSetWindow(int nWindow, const tagSETTING* pSetting = nullptr);
    void CmdObjectPosition(int nType);
    // 1 when done; a device error gives 0, except for an eject (type 4).
    BOOL ObjectPositionQuiet(int nType);
    BOOL FeedSheet();
    // One image block of the array's size; a short block (incorrect length)
    // is trimmed to what arrived and sets m_bEndOfData.
    void CmdReadImage(CByteArray& data);
    // A new 1 MiB block, read; the caller owns it.
    CMsgBuffer* ReadImageBlock();
    // Blocks to the tail of the queue (which owns them) up to the short one.
    void ReadImageToQueue(CMessageQueue& queue);
    enum { ImageBlockSize = 0x100000 };

    // ---- vendor commands: see ScannerVendorCommands.cpp ----------------
    // (light and analog pages and the scan-mode pages: see
    // ScannerLightCommands.cpp)
    // Motors, switches, LED.
    void CmdMainMotorStart(int nSpeed, BOOL bFlagA, BOOL bFlagB);
    void CmdMainMotorStop();
    void CmdPickMotorRun(int nSpeed, int nValue, int nFlag);
    void CmdPickMotorHalt(int nSpeed, int nValue, int nFlag);
    void CmdPickMotor(int nSpeed, BOOL bFlagA, BOOL bFlagB);
    void CmdPickMotorStart(int nSpeed, BOOL bFlagA, BOOL bFlagB);
    void CmdPickMotorStop();
    void CmdFlatBedMotor(BOOL bOn, BOOL bFlagA, BOOL bFlagB);
    void CmdFlatBedMotorStart(BOOL bFlagA, BOOL bFlagB);
    void CmdFlatBedMotorStop();
    // The switch-state byte is process-wide: dialogs switching the clutch,
    // shutter and flapper must not lose each other's bits.
    void CmdSetSwitch(BYTE byMask, BOOL bOn);
    void CmdClutchOn();
    void CmdClutchOff();
    void CmdShutterOn();
    void CmdShutterOff();
    void CmdFlapperOn();
    void CmdFlapperOff();
    void CmdSetLED(BOOL bFrontRed, BOOL bFrontGreen, BOOL bFrontBlue, BOOL bBackRed, BOOL bBackGreen,
                   BOOL bBackBlue, BOOL bExtra);
    // Sensors, double feed, registration, scaling. The array readers size
    // the array to the page.
    void CmdReadSensorStatus(CByteArray& data);
    void CmdReadADConverter(CByteArray& data);
    int GetDfdSensorLevel();
    void CmdReadAnalogData(CByteArray& data);
    void CmdReadDfdParameters(CByteArray& data);
    void CmdWriteDfdParameters(const CByteArray& buffer);
    void SetDfdParameters(int nA, int nB, int nC, int nD);
    void CmdSetDfdMode(BOOL bOn);
    void CmdGetResistData(int& nA, int& nB);
    void CmdSetResistData(int nA, int nB);
    // How many registration pairs the scanner took (CmdSetResistData that
    // did not fail) since the program started: a pair owed to the scanner
    // is overtaken by any pair written after it.
    DWORD GetResistWriteCount();
    void CmdGetImprinterResistData(int& nA, int& nB);
    void CmdSetImprinterResistData(int nA, int nB);
    WORD CmdGetFeedSensorLevel();
    void CmdSetFeedSensorLevel(int nValue);
    WORD CmdGetScalingAdjust();
    void CmdSetScalingAdjust(int nValue);
    // Control page; these swallow device errors (the read leaves the array
    // zeroed).
    void CmdReadControlPage(CByteArray& data);
    void SetControlValue04(int nValue);
    void SetRegistSensorSliceLevel(int nValue);
    void SetControlValue22(int nValue);
    void SetCardApproachSensorVoltage(int nValue);
    void SetRegistSensorTarget(int nValue);
    void SetCardApproachSensorTarget(int nValue);
    // Kind-and-code parameters (kind in byte 2, 24-bit code at 3, 24-bit
    // length at 6).
    void CmdGetParameter(int nKind, DWORD dwCode, void* pBuffer, DWORD nLength);
    void CmdSetParameter(int nKind, DWORD dwCode, const void* pBuffer, DWORD nLength);
    // Appends the parameters the configuration editor offers.
    void BuildConfigItems(CScannerCfgList& list);
    BYTE CmdGetInfraredDfd();
    void CmdSetInfraredDfd(int nValue);
    WORD CmdGetMotorSpeed();
    // Dummy scan; these swallow device errors. A failed read answers 0, or
    // keeps the caller's values.
    WORD GetDummyScanResolution();
    void SetDummyScanResolution(int nDpi);
    void CmdGetDummyScanSetting(int& nMode, int& nResolution, int& nColour, int& nMedium);
    void CmdSetDummyScanSetting(int nMode, int nResolution, int nColour, int nMedium);
    // Status, imprinter, paper.
    void CmdReadImprinterStatus(BOOL& bFlag1, BOOL& bFlag2);
    void CmdImprinterFlush(int nMask);
    void CmdStartShading();
    DWORD CmdGetStatus(DWORD* pSecond = nullptr);
    void CmdVendorE9(int nQualifier, const CByteArray& buffer);
    void CmdPaperOut();
    BOOL PaperOut();
    // Light and analog data; a null setting means the scanner's own block.
    void CmdReadAdjustData(tagSETTING* pSetting = nullptr);
    void CmdWriteAdjustData(const tagSETTING* pSetting = nullptr);
    void CmdReadLightAdjustData(tagSETTING* pSetting = nullptr);
    void CmdSaveLightAdjustData();
    void ReadLightAdjustDataOrDefault(tagSETTING* pSetting = nullptr);
    BOOL ReadLightAdjustDataQuiet(tagSETTING* pSetting = nullptr);
    // Scan-mode pages from the scanner's own setting block.
    void CmdDefineScanMode();
    void CmdUpdateScanMode();
    void CmdDefineFilterScanMode();
    void CmdDefineAddScanMode(BOOL bSkip = FALSE);
    void CmdDefineImprinterScanMode();
    void RunMotorCheck();

    // ---- flash, memory, checksum, boot mode: see ScannerFlashCommands.cpp
    // The device leaves the bus after each of these three and comes back
    // after a while running the boot program (65), the other one of boot
    // program and main firmware (66), or the main firmware (reselect). The
    // caller unloads the transport and selects the interface again.
    void CmdRestartInBootMode();
    void CmdChangeBootMode();
    void CmdReselect();
    void CmdInitialize();
    // Name and version text of component nIndex: 1 when the device knows
    // it; 0 (texts untouched) for an all-zero answer or a device error.
    int CmdReadDeviceVersion(int nIndex, CString& strName, CString& strVersion);
    // Checksum of dwLength bytes of flash from dwStart (FlashChecksum.h).
    DWORD CmdGetAreaChecksum(DWORD dwStart, DWORD dwLength);

    // Flash: erase the sector holding the address; write or read in pieces
    // of at most 1024 bytes. The record forms post their progress; a failing
    // piece ends the operation with the pieces before it done.
    void CmdEraseFlash(DWORD dwAddress);
    void CmdWriteFlash(DWORD dwAddress, const void* pData, DWORD nLength);
    void CmdWriteFlash(DWORD dwAddress, const CByteArray& buffer);
    void WriteFlash(const CAddressData& record);
    void ReadFlash(CAddressData& record);
    void EraseAndWriteFlash(const CAddressData& record);

    // Memory of the scanner's processor: as many bytes as the array holds;
    // values big-endian on the device side.
    void CmdReadMemory(DWORD dwAddress, CByteArray& array);
    void CmdWriteMemory(DWORD dwAddress, const CByteArray& buffer);
    BYTE ReadMemoryByte(DWORD dwAddress);
    WORD ReadMemoryWord(DWORD dwAddress);
    DWORD ReadMemoryDword(DWORD dwAddress);
    void WriteMemoryByte(DWORD dwAddress, BYTE value);
    void WriteMemoryWord(DWORD dwAddress, WORD value);
    void WriteMemoryDword(DWORD dwAddress, DWORD value);

private:
    // Writes from pOut or reads into pIn; with a title each piece posts its
    // progress.
    void FlashPieces(DWORD dwAddress, const BYTE* pOut, BYTE* pIn, INT_PTR nLength, const char* pszTitle);

    CCritSect m_DeviceLock;
    // Set (under the device lock) while a hardware error is being
    // translated, so that the diagnostic read's own error is not.
    BOOL m_bInHardwareError = FALSE;
    // Under the device lock (see GetResistWriteCount).
    DWORD m_nResistWrites = 0;

public:
    // ---- delay record: see ScannerDelayCommands.cpp ---------------------
    // The six delay counts of the scan modes (colour 150, 200, 300, 600 dpi,
    // gray 300, 600 dpi), one byte each.
    enum { DelayDataSize = 6 };
    void CmdReadDelayData(BYTE (&data)[DelayDataSize]);
    void CmdWriteDelayData(const BYTE (&data)[DelayDataSize]);
};

// Holds a scanner's device lock for its lifetime.
class CScannerLock {
public:
    explicit CScannerLock(CScanner& scanner) : m_lock(scanner.GetDeviceLock()) {}

private:
    CCritSectLock m_lock;
};

template <class TTransport>
CString CScannerTransport<TTransport>::GetAcceptedName(int nIndex)
{
    return m_owner.GetAcceptedName(nIndex);
}
