// The scanner's data pages: the counter and settings pages whole or one
// field at a time (always read, patch, write back the whole page, since
// bytes we do not know must survive), the key buffer and the double-feed data.
#include "Scanner.h"

#include "DebugLog.h"
#include "DevicePages.h"

#include <cstring>

namespace {

// READ(10) or WRITE(10) of a page.
CCDB PageBlock(BYTE opcode, BYTE type, BYTE qualifier, DWORD length)
{
    // Builds the block in a local buffer of Transfer10::Size bytes and hands it to CCDB with that
    // length; the opcode picks read or write, and the type and qualifier pick the page.
    BYTE cdb[DevicePage::Transfer10::Size];
    DevicePage::Transfer10::Build(cdb, opcode, type, qualifier, length);
    return CCDB(cdb, sizeof cdb);
}

CCDB ServicePageBlock(BYTE opcode, BYTE qualifier)
{
    // The counter page and the device-settings page both use this with the length
    // CounterPage::Size; only the qualifier tells them apart.
    return PageBlock(opcode, DevicePage::DataTypeService, qualifier, CounterPage::Size);
}

CCDB KeyBufferBlock(BYTE opcode)
{
    // The key buffer is addressed with qualifier 0 and always moves KeyBuffer::Size bytes.
    return PageBlock(opcode, KeyBuffer::DataType, 0, KeyBuffer::Size);
}

void ReadServicePage(CScanner& scanner, BYTE qualifier, CByteArray& page)
{
    CServiceData data;
    scanner.ReadData(ServicePageBlock(DevicePage::Transfer10::OpRead, qualifier), data);
    // Copies only the smaller of the two sizes and never resizes the caller's array, so bytes past
    // the reply keep their old values and an empty caller array receives nothing.
    const INT_PTR n = page.GetSize() < data.GetSize() ? page.GetSize() : data.GetSize();
    if (n > 0)
        memcpy(page.GetData(), data.GetData(), (size_t)n);
}

void WriteServicePage(CScanner& scanner, BYTE qualifier, const CByteArray& page)
{
    scanner.WriteData(ServicePageBlock(DevicePage::Transfer10::OpWrite, qualifier), page);
}

DWORD ReadDwordField(CScanner& scanner, BYTE qualifier, size_t offset)
{
    CServiceData page;
    // The whole page is read even for one field, and the DWORD is then taken at offset.
    ReadServicePage(scanner, qualifier, page);
    return DevicePage::GetDword(page.GetData(), offset);
}

void WriteDwordField(CScanner& scanner, BYTE qualifier, size_t offset, DWORD value)
{
    // Goes through PatchServiceData, so changing one field is a locked read-modify-write of the
    // whole page.
    scanner.PatchServiceData(qualifier, [&](BYTE* p) { DevicePage::SetDword(p, offset, value); });
}

bool SerialIsAll(const BYTE* serial, BYTE b)
{
    // Compares every byte of the fixed-length serial field with b, and one differing byte gives
    // false.
    for (size_t i = 0; i < CounterPage::SerialNumberLength; ++i) {
        if (serial[i] != b)
            return false;
    }
    return true;
}

void WriteKeyBuffer(CScanner& scanner, BYTE control, BYTE digit)
{
    CByteArray data;
    data.SetSize(KeyBuffer::Size);
    // The block starts as all zeros, so every write also clears every byte other than the control
    // flags and the job number.
    memset(data.GetData(), 0, KeyBuffer::Size);
    data[KeyBuffer::ControlFlags] = control;
    data[KeyBuffer::JobNumber] = digit;
    scanner.WriteData(KeyBufferBlock(DevicePage::Transfer10::OpWrite), data);
}

} // namespace

void CScanner::PatchServiceData(BYTE qualifier, const std::function<void(BYTE* page)>& patch)
{
    // The lock is held from before the read until after the write, so the read, patch and write
    // run as one step for holders of this lock; if the read throws, the write is skipped and the
    // lock is released on the way out.
    CScannerLock hold(*this);
    CServiceData page;
    ReadServicePage(*this, qualifier, page);
    // patch gets a pointer into the page buffer and changes only the bytes it sets; every other
    // byte is written back as it was read.
    patch(page.GetData());
    WriteServicePage(*this, qualifier, page);
}

void CScanner::CmdReadServiceData(CByteArray& page)
{
    ReadServicePage(*this, CounterPage::Qualifier, page);
}

void CScanner::CmdWriteServiceData(const CByteArray& page)
{
    WriteServicePage(*this, CounterPage::Qualifier, page);
}

void CScanner::CmdReadServiceData1(CByteArray& page)
{
    // Same transfer as CmdReadServiceData, but with the device-settings qualifier.
    ReadServicePage(*this, DeviceSettingsPage::Qualifier, page);
}

void CScanner::CmdWriteServiceData1(const CByteArray& page)
{
    WriteServicePage(*this, DeviceSettingsPage::Qualifier, page);
}

DWORD CScanner::GetTotalCount()
{
    return ReadDwordField(*this, CounterPage::Qualifier, CounterPage::TotalCount);
}

void CScanner::SetTotalCount(DWORD dwValue)
{
    // A locked read-patch-write that changes only the DWORD at TotalCount.
    WriteDwordField(*this, CounterPage::Qualifier, CounterPage::TotalCount, dwValue);
}

void CScanner::ClearCounters()
{
    PatchServiceData(CounterPage::Qualifier, [](BYTE* p) {
        // Every offset in CounterFields is zeroed within one read and one write, not one round
        // trip per counter.
        for (size_t offset : CounterPage::CounterFields)
            DevicePage::SetDword(p, offset, 0);
    });
}

void CScanner::GetImageSensorTypes(int& nFront, int& nBack)
{
    CServiceData page;
    ReadServicePage(*this, CounterPage::Qualifier, page);
    // Each sensor type is a single byte of the counter page, widened to int.
    nFront = DevicePage::GetByte(page.GetData(), CounterPage::SensorTypeFront);
    nBack = DevicePage::GetByte(page.GetData(), CounterPage::SensorTypeBack);
}

void CScanner::SetImageSensorTypes(int nFront, int nBack)
{
    PatchServiceData(CounterPage::Qualifier, [&](BYTE* p) {
        // The ints are cut to their low byte, so 257 is stored as 1.
        DevicePage::SetByte(p, CounterPage::SensorTypeFront, (uint8_t)nFront);
        DevicePage::SetByte(p, CounterPage::SensorTypeBack, (uint8_t)nBack);
    });
}

CString CScanner::GetSerialNumber()
{
    CServiceData page;
    ReadServicePage(*this, CounterPage::Qualifier, page);
    char serial[CounterPage::SerialNumberLength + 1];
    CounterPage::GetSerialNumber(page.GetData(), serial);
    return CString(serial);
}

void CScanner::SetSerialNumber(const char* pszSerial)
{
    // A null pointer is treated as an empty serial, and strnlen caps len at SerialNumberLength, so
    // a longer string is not scanned beyond that length.
    const char* text = pszSerial ? pszSerial : "";
    const size_t len = strnlen(text, CounterPage::SerialNumberLength);
    PatchServiceData(CounterPage::Qualifier, [&](BYTE* p) { CounterPage::SetSerialNumber(p, text, len); });
}

DWORD CScanner::GetSleepTime()
{
    return ReadDwordField(*this, DeviceSettingsPage::Qualifier, DeviceSettingsPage::SleepTime);
}

void CScanner::SetSleepTime(DWORD dwValue)
{
    WriteDwordField(*this, DeviceSettingsPage::Qualifier, DeviceSettingsPage::SleepTime, dwValue);
}

DWORD CScanner::GetMaximumDocumentLength()
{
    return ReadDwordField(*this, DeviceSettingsPage::Qualifier, DeviceSettingsPage::MaxDocumentLength);
}

void CScanner::SetMaximumDocumentLength(DWORD dwValue)
{
    WriteDwordField(*this, DeviceSettingsPage::Qualifier, DeviceSettingsPage::MaxDocumentLength, dwValue);
}

void CScanner::SetLongDocumentLength(DWORD dwValue)
{
    // Writes the same settings field as SetMaximumDocumentLength.
    SetMaximumDocumentLength(dwValue);
}

void CScanner::GetLongDocumentLength(DWORD& dwValue, DWORD& dwMin, DWORD& dwMax)
{
    // These are three independent calls, and the value comes from a fresh read of the settings
    // page.
    dwValue = GetMaximumDocumentLength();
    dwMin = GetLongDocumentLengthMin();
    dwMax = GetLongDocumentLengthMax();
}

WORD CScanner::GetScalingControl()
{
    CServiceData page;
    ReadServicePage(*this, DeviceSettingsPage::Qualifier, page);
    return DevicePage::GetWord(page.GetData(), DeviceSettingsPage::ScalingWord);
}

void CScanner::SetScalingControl(WORD wValue)
{
    PatchServiceData(DeviceSettingsPage::Qualifier,
              [&](BYTE* p) { DevicePage::SetWord(p, DeviceSettingsPage::ScalingWord, wValue); });
}

BOOL CScanner::IsSerialNumberRegistered()
{
    // In boot mode the page is not read at all, and the serial counts as registered.
    if (m_bBootMode)
        return TRUE;
    CServiceData page;
    ReadServicePage(*this, CounterPage::Qualifier, page);
    const BYTE* serial = page.GetData() + CounterPage::SerialNumber;
    // A serial made only of '0' characters, only zero bytes or only 0xFF bytes counts as
    // unregistered; any mix, such as nine '0' and one '1', counts as registered.
    return !SerialIsAll(serial, '0') && !SerialIsAll(serial, 0x00) && !SerialIsAll(serial, 0xFF);
}

void CScanner::CmdClearKeyBuffer()
{
    DebugLog("CScanner::CmdClearKeyBuffer start");
    const CCDB block = KeyBufferBlock(DevicePage::Transfer10::OpRead);
    // Reads the key buffer up to 100 times and stops early on the first all-zero block or on a
    // command error, which is dropped rather than thrown.
    for (int i = 0; i < 100; ++i) {
        BYTE keys[KeyBuffer::Size] = {};
        try {
            ReadRawDispatch(block, keys, sizeof keys);
        } catch (CCmdError* e) {
            CCmdErrorPtr dropped(e);
            break;
        }
        static const BYTE kEmpty[KeyBuffer::Size] = {};
        if (memcmp(keys, kEmpty, sizeof keys) == 0)
            break;
    }
    DebugLog("CScanner::CmdClearKeyBuffer end");
}

void CScanner::CmdBlinkPowerLED(BOOL bOn)
{
    WriteKeyBuffer(*this, bOn ? KeyBuffer::ControlBlink : 0, 0);
}

void CScanner::CmdSetPanel(BOOL bBlink, char chDigit)
{
    m_bPanelBlink = bBlink;
    // Only '0' to '9' map to 0-9, and any other character sends 0, so '7' gives 7 and 'A' gives 0.
    // m_bPanelBlink is stored before the write, so it changes even if the write throws.
    const BYTE digit = (chDigit >= '0' && chDigit <= '9') ? (BYTE)(chDigit - '0') : 0;
    WriteKeyBuffer(*this, bBlink ? KeyBuffer::ControlBlink : 0, digit);
}

char CScanner::CmdGetPanelDigit()
{
    BYTE keys[KeyBuffer::Size] = {};
    ReadRawDispatch(KeyBufferBlock(DevicePage::Transfer10::OpRead), keys, sizeof keys);
    const BYTE digit = keys[KeyBuffer::JobNumber];
    // Job numbers 0-9 come back as '0' to '9', and any larger byte, such as 12, is reported as
    // '0'.
    return digit < 10 ? (char)('0' + digit) : '0';
}

void CScanner::CmdReadDfdData(BYTE (&buffer)[16])
{
    // Ties the fixed 16-byte parameter to DoubleFeedPage::Size at compile time.
    static_assert(sizeof buffer == DoubleFeedPage::Size, "double-feed page size");
    ReadRawDispatch(PageBlock(DevicePage::Transfer10::OpRead, DoubleFeedPage::DataType, 0, DoubleFeedPage::Size),
                    buffer, sizeof buffer);
}

WORD CScanner::GetDfdADValue()
{
    BYTE page[DoubleFeedPage::Size] = {};
    CmdReadDfdData(page);
    // Where the value sits in the page depends on the firmware revision string.
    return DevicePage::GetWord(page, DoubleFeedPage::ValueOffset(m_strFirmwareRevision));
}
