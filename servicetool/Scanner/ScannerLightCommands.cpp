// The analog and light-adjustment pages, which carry the front end's gains,
// offsets and LED levels between the setting block and the scanner, and the
// scan-mode pages built from the setting block.
#include "Scanner.h"

#include "DebugLog.h"
#include "DevicePages.h"

#include <string.h>

// Expands to a TxCdb template and its byte size, the two arguments the CCDB constructor takes.
#define TX_BLOCK(t) TxCdb::t, (INT_PTR)sizeof(TxCdb::t)

namespace {

typedef LightAdjPage LP;

// The YG level is the low byte of the seventh LED word.
void SetYG(tagLEDSET& led, BYTE level)
{
    // The high byte of YGWord is kept; example: YGWord 0x1234 with level 0x56 becomes 0x1256.
    led.YGWord = (WORD)((led.YGWord & 0xFF00) | level);
}

// Three consecutive page words in red, green, blue order. The YG level is not among them and
// travels in separate single-byte fields.
void PutLED3(BYTE* page, size_t off, const tagLEDSET& led)
{
    DevicePage::SetWord(page, off, led.Red);
    DevicePage::SetWord(page, off + 2, led.Green);
    DevicePage::SetWord(page, off + 4, led.Blue);
}

void GetLED3(const BYTE* page, size_t off, tagLEDSET& led)
{
    led.Red = DevicePage::GetWord(page, off);
    led.Green = DevicePage::GetWord(page, off + 2);
    led.Blue = DevicePage::GetWord(page, off + 4);
}

// The drop-out modes in page order, with the one LED each of them uses.
struct DropMode {
    // Index into setGainMode and setOffsetMode.
    int gainSet;
    // Index into setLEDMode.
    int ledRecord;
    // Member pointer that picks the one LED colour this mode's page words carry; the record's
    // other colours have no slot on the page.
    WORD tagLEDSET::*led;
};
// The order matters because the loop index selects both the 2-byte LED word slot and the
// DropStride-spaced gain and offset slots. Entry 0 must be red drop-out to match the RedDrop
// offsets.
const DropMode DropModes[3] = {
    {MODESET_REDDROP, MODELED_REDDROP, &tagLEDSET::Red},
    {MODESET_GREENDROP, MODELED_GREENDROP, &tagLEDSET::Green},
    {MODESET_BLUEDROP, MODELED_BLUEDROP, &tagLEDSET::Blue},
};

// Zeroes the page and fills it from the per-mode arrays setLEDMode, setGainMode and setOffsetMode,
// not from the current setGain or setLEDFront records. Setting fields that have no page slot are
// not sent.
void LightPageFromSetting(const tagSETTING& s, BYTE* page)
{
    memset(page, 0, LP::Size);
    const tagLEDPAIR& gray = s.setLEDMode[MODELED_GRAY];
    PutLED3(page, LP::GrayFrontLED, gray.Front);
    PutLED3(page, LP::GrayBackLED, gray.Back);
    // Gray is the only mode whose back-side gain and offset go on the page; the other modes send
    // front values only.
    page[LP::GrayGainFront] = s.setGainMode[MODESET_GRAY].FrontAndFBRed;
    page[LP::GrayGainBack] = s.setGainMode[MODESET_GRAY].BackAndFBBlueGrayEven;
    page[LP::GrayOffsetFront] = s.setOffsetMode[MODESET_GRAY].FrontAndFBRed;
    page[LP::GrayOffsetBack] = s.setOffsetMode[MODESET_GRAY].BackAndFBBlueGrayEven;
    for (size_t i = 0; i < 3; ++i) {
        const DropMode& m = DropModes[i];
        // Example: i = 1 (green drop-out) writes the green front LED word at RedDropFrontLED + 2
        // and the gain at DropGainFront + DropStride.
        DevicePage::SetWord(page, LP::RedDropFrontLED + 2 * i, s.setLEDMode[m.ledRecord].Front.*m.led);
        DevicePage::SetWord(page, LP::RedDropBackLED + 2 * i, s.setLEDMode[m.ledRecord].Back.*m.led);
        page[LP::DropGainFront + LP::DropStride * i] = s.setGainMode[m.gainSet].FrontAndFBRed;
        page[LP::DropOffsetFront + LP::DropStride * i] = s.setOffsetMode[m.gainSet].FrontAndFBRed;
    }
    PutLED3(page, LP::RedEmphFrontLED, s.setLEDMode[MODELED_REDEMPH].Front);
    page[LP::RedEmphGainFront] = s.setGainMode[MODESET_REDEMPH].FrontAndFBRed;
    page[LP::RedEmphOffsetFront] = s.setOffsetMode[MODESET_REDEMPH].FrontAndFBRed;
    PutLED3(page, LP::EmbossFrontLED, s.setLEDMode[MODELED_EMBOSS].Front);
    page[LP::EmbossGainFront] = s.setGainMode[MODESET_EMBOSS].FrontAndFBRed;
    page[LP::EmbossOffsetFront] = s.setOffsetMode[MODESET_EMBOSS].FrontAndFBRed;
    // Only the low byte of YGWord, the YG level, goes into the page.
    page[LP::GrayYGFront] = (BYTE)gray.Front.YGWord;
    page[LP::GrayYGBack] = (BYTE)gray.Back.YGWord;
    page[LP::RedEmphYGFront] = (BYTE)s.setLEDMode[MODELED_REDEMPH].Front.YGWord;
    // The drop-out and emboss YG levels are always written as 0.
}

// The inverse of LightPageFromSetting, but it also reads the drop-out and emboss YG bytes, which
// that writer leaves zero. LED colours, sides and YG high bytes with no page slot keep their
// earlier values in s.
void LightPageToSetting(const BYTE* page, tagSETTING& s)
{
    tagLEDPAIR& gray = s.setLEDMode[MODELED_GRAY];
    GetLED3(page, LP::GrayFrontLED, gray.Front);
    GetLED3(page, LP::GrayBackLED, gray.Back);
    s.setGainMode[MODESET_GRAY].FrontAndFBRed = page[LP::GrayGainFront];
    s.setGainMode[MODESET_GRAY].BackAndFBBlueGrayEven = page[LP::GrayGainBack];
    s.setOffsetMode[MODESET_GRAY].FrontAndFBRed = page[LP::GrayOffsetFront];
    s.setOffsetMode[MODESET_GRAY].BackAndFBBlueGrayEven = page[LP::GrayOffsetBack];
    for (size_t i = 0; i < 3; ++i) {
        const DropMode& m = DropModes[i];
        s.setLEDMode[m.ledRecord].Front.*m.led = DevicePage::GetWord(page, LP::RedDropFrontLED + 2 * i);
        s.setLEDMode[m.ledRecord].Back.*m.led = DevicePage::GetWord(page, LP::RedDropBackLED + 2 * i);
        s.setGainMode[m.gainSet].FrontAndFBRed = page[LP::DropGainFront + LP::DropStride * i];
        s.setOffsetMode[m.gainSet].FrontAndFBRed = page[LP::DropOffsetFront + LP::DropStride * i];
        // Only the front LED of each drop-out mode takes a YG level. The DropYGFront slots are 2
        // bytes apart, unlike the DropStride-spaced gains.
        SetYG(s.setLEDMode[m.ledRecord].Front, page[LP::DropYGFront + 2 * i]);
    }
    GetLED3(page, LP::RedEmphFrontLED, s.setLEDMode[MODELED_REDEMPH].Front);
    s.setGainMode[MODESET_REDEMPH].FrontAndFBRed = page[LP::RedEmphGainFront];
    s.setOffsetMode[MODESET_REDEMPH].FrontAndFBRed = page[LP::RedEmphOffsetFront];
    GetLED3(page, LP::EmbossFrontLED, s.setLEDMode[MODELED_EMBOSS].Front);
    s.setGainMode[MODESET_EMBOSS].FrontAndFBRed = page[LP::EmbossGainFront];
    s.setOffsetMode[MODESET_EMBOSS].FrontAndFBRed = page[LP::EmbossOffsetFront];
    SetYG(gray.Front, page[LP::GrayYGFront]);
    SetYG(gray.Back, page[LP::GrayYGBack]);
    SetYG(s.setLEDMode[MODELED_REDEMPH].Front, page[LP::RedEmphYGFront]);
    SetYG(s.setLEDMode[MODELED_EMBOSS].Front, page[LP::EmbossYGFront]);
}

// The gray mode is the one in use after a read.
void MakeGrayCurrent(tagSETTING& s)
{
    // After this, CmdWriteAdjustData, which sends the current records, sends the gray values.
    s.setGain = s.setGainMode[MODESET_GRAY];
    s.setOffset = s.setOffsetMode[MODESET_GRAY];
    s.setLEDFront = s.setLEDMode[MODELED_GRAY].Front;
    s.setLEDBack = s.setLEDMode[MODELED_GRAY].Back;
}

// YG is logged as the low byte only, matching what the light page carries.
void LogLEDRecord(const char* pszSide, const tagLEDSET& led)
{
    DebugLog("%s", pszSide);
    DebugLog("\t\t\tRed = %d\n", led.Red);
    DebugLog("\t\t\tGreen = %d\n", led.Green);
    DebugLog("\t\t\tBlue = %d\n", led.Blue);
    DebugLog("\t\t\tYG = %d\n", led.YGWord & 0xFF);
}

// Logs the front and back LEDs of all six modes, then the gains and offsets; only gray logs a
// back-side gain and offset.
void LogLightAdjustData(const tagSETTING& s)
{
    static const struct {
        const char* title;
        int led;
    } Modes[] = {
        {"\tGray\n", MODELED_GRAY},
        {"\tRedDropOut\n", MODELED_REDDROP},
        {"\tGreenDropOut\n", MODELED_GREENDROP},
        {"\tBlueDropOut\n", MODELED_BLUEDROP},
        {"\tRedEmphasis\n", MODELED_REDEMPH},
        {"\tEmboss\n", MODELED_EMBOSS},
    };
    DebugLog("SAVE ADJUSTMENT DATA ----------------->\n");
    for (const auto& m : Modes) {
        DebugLog("%s", m.title);
        LogLEDRecord("\t\tFront\n", s.setLEDMode[m.led].Front);
        LogLEDRecord("\t\tBack\n", s.setLEDMode[m.led].Back);
    }
    const tagAFESET* gain = s.setGainMode;
    DebugLog("\tGain Gray  Front (%d)\n", gain[MODESET_GRAY].FrontAndFBRed);
    DebugLog("\tGain Gray  Back  (%d)\n", gain[MODESET_GRAY].BackAndFBBlueGrayEven);
    DebugLog("\tGain Red   Front (%d)\n", gain[MODESET_REDDROP].FrontAndFBRed);
    DebugLog("\tGain Green Front (%d)\n", gain[MODESET_GREENDROP].FrontAndFBRed);
    DebugLog("\tGain Blue  Front (%d)\n", gain[MODESET_BLUEDROP].FrontAndFBRed);
    DebugLog("\tGain Red Emphasis Front (%d)\n", gain[MODESET_REDEMPH].FrontAndFBRed);
    DebugLog("\tGain Emboss Front (%d)\n", gain[MODESET_EMBOSS].FrontAndFBRed);
    const tagAFESET* offset = s.setOffsetMode;
    DebugLog("\tOffset Gray  Front (%d)\n", offset[MODESET_GRAY].FrontAndFBRed);
    DebugLog("\tOffset Gray  Back  (%d)\n", offset[MODESET_GRAY].BackAndFBBlueGrayEven);
    DebugLog("\tOffset Red   Front (%d)\n", offset[MODESET_REDDROP].FrontAndFBRed);
    DebugLog("\tOffset Green Front (%d)\n", offset[MODESET_GREENDROP].FrontAndFBRed);
    DebugLog("\tOffset Blue  Front (%d)\n", offset[MODESET_BLUEDROP].FrontAndFBRed);
    DebugLog("\tOffset Red Emphasis Front (%d)\n", offset[MODESET_REDEMPH].FrontAndFBRed);
    DebugLog("\tOffset Emboss Front (%d)\n", offset[MODESET_EMBOSS].FrontAndFBRed);
    DebugLog("SAVE ADJUSTMENT DATA <-----------------\n");
}

} // namespace

// ---- analog page ---------------------------------------------------------

void CScanner::CmdReadAdjustData(tagSETTING* pSetting)
{
    // A null pointer means the scanner's own m_Setting. The page is zeroed first, so any byte the
    // read does not fill decodes as 0.
    tagSETTING& s = pSetting ? *pSetting : m_Setting;
    BYTE page[AnalogPage::Size] = {};
    ReadRawDispatch(CCDB(TX_BLOCK(ReadAdjustData)), page, sizeof page);
    // Each side has three consecutive gain bytes, three offset bytes and three LED words, front
    // side first.
    s.setGain.FrontPara1 = page[AnalogPage::FrontGain];
    s.setGain.FrontPara2 = page[AnalogPage::FrontGain + 1];
    s.setGain.FrontPara3 = page[AnalogPage::FrontGain + 2];
    s.setOffset.FrontPara1 = page[AnalogPage::FrontOffset];
    s.setOffset.FrontPara2 = page[AnalogPage::FrontOffset + 1];
    s.setOffset.FrontPara3 = page[AnalogPage::FrontOffset + 2];
    GetLED3(page, AnalogPage::FrontLED, s.setLEDFront);
    s.setGain.BackPara1 = page[AnalogPage::BackGain];
    s.setGain.BackPara2 = page[AnalogPage::BackGain + 1];
    s.setGain.BackPara3 = page[AnalogPage::BackGain + 2];
    s.setOffset.BackPara1 = page[AnalogPage::BackOffset];
    s.setOffset.BackPara2 = page[AnalogPage::BackOffset + 1];
    s.setOffset.BackPara3 = page[AnalogPage::BackOffset + 2];
    GetLED3(page, AnalogPage::BackLED, s.setLEDBack);
}

// Builds the same layout CmdReadAdjustData decodes, from the current gain, offset and LED records.
// Page bytes with no mapping stay 0.
void CScanner::CmdWriteAdjustData(const tagSETTING* pSetting)
{
    const tagSETTING& s = pSetting ? *pSetting : m_Setting;
    BYTE page[AnalogPage::Size] = {};
    page[AnalogPage::FrontGain] = s.setGain.FrontPara1;
    page[AnalogPage::FrontGain + 1] = s.setGain.FrontPara2;
    page[AnalogPage::FrontGain + 2] = s.setGain.FrontPara3;
    page[AnalogPage::FrontOffset] = s.setOffset.FrontPara1;
    page[AnalogPage::FrontOffset + 1] = s.setOffset.FrontPara2;
    page[AnalogPage::FrontOffset + 2] = s.setOffset.FrontPara3;
    PutLED3(page, AnalogPage::FrontLED, s.setLEDFront);
    page[AnalogPage::BackGain] = s.setGain.BackPara1;
    page[AnalogPage::BackGain + 1] = s.setGain.BackPara2;
    page[AnalogPage::BackGain + 2] = s.setGain.BackPara3;
    page[AnalogPage::BackOffset] = s.setOffset.BackPara1;
    page[AnalogPage::BackOffset + 1] = s.setOffset.BackPara2;
    page[AnalogPage::BackOffset + 2] = s.setOffset.BackPara3;
    PutLED3(page, AnalogPage::BackLED, s.setLEDBack);
    WriteRawDispatch(CCDB(TX_BLOCK(WriteAdjustData)), page, sizeof page);
}

// ---- light-adjustment page ---------------------------------------------

void CScanner::CmdReadLightAdjustData(tagSETTING* pSetting)
{
    tagSETTING& s = pSetting ? *pSetting : m_Setting;
    BYTE page[LightAdjPage::Size] = {};
    ReadRawDispatch(CCDB(TX_BLOCK(ReadLightAdjustData)), page, sizeof page);
    // Decoding fills only the per-mode arrays; MakeGrayCurrent then overwrites the current gain,
    // offset and LED records with gray's.
    LightPageToSetting(page, s);
    MakeGrayCurrent(s);
}

// Always saves m_Setting: it logs the values, then packs and sends them. The page needs no
// initialiser because LightPageFromSetting clears it.
void CScanner::CmdSaveLightAdjustData()
{
    LogLightAdjustData(m_Setting);
    BYTE page[LightAdjPage::Size];
    LightPageFromSetting(m_Setting, page);
    WriteRawDispatch(CCDB(TX_BLOCK(SaveLightAdjustData)), page, sizeof page);
}

// If the light page cannot be read, the settings' defaults are used instead. Gain gets three
// fields, offset two, and only gray's red, green and blue LED words get the LED default, leaving
// YG untouched.
void CScanner::ReadLightAdjustDataOrDefault(tagSETTING* pSetting)
{
    tagSETTING& s = pSetting ? *pSetting : m_Setting;
    try {
        CmdReadLightAdjustData(&s);
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
        // The defaults pass through int before narrowing, so the byte keeps only the low 8 bits;
        // example: 300 becomes 44.
        BYTE byGain = (BYTE)(int)m_Settings.m_GainDefault;
        BYTE byOffset = (BYTE)(int)m_Settings.m_OffsetDefault;
        WORD wLED = (WORD)(int)m_Settings.m_LEDDefault;
        s.setGain.FrontAndFBRed = s.setGain.BackAndFBBlueGrayEven = s.setGain.FBGreenGrayOdd = byGain;
        s.setOffset.FrontAndFBRed = s.setOffset.BackAndFBBlueGrayEven = byOffset;
        for (tagLEDSET* led : {&s.setLEDMode[MODELED_GRAY].Front, &s.setLEDMode[MODELED_GRAY].Back})
            led->Red = led->Green = led->Blue = wLED;
    }
    // Runs after both the read and the fallback, so gray's LEDs are current in either case; after
    // a successful read MakeGrayCurrent has already done this.
    s.setLEDFront = s.setLEDMode[MODELED_GRAY].Front;
    s.setLEDBack = s.setLEDMode[MODELED_GRAY].Back;
}

// A failed page read is already replaced by defaults in ReadLightAdjustDataOrDefault. FALSE
// therefore comes only from a CCmdError raised elsewhere in that call.
BOOL CScanner::ReadLightAdjustDataQuiet(tagSETTING* pSetting)
{
    try {
        ReadLightAdjustDataOrDefault(pSetting);
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
        return FALSE;
    }
    return TRUE;
}

// ---- scan-mode pages -----------------------------------------------------

static void SelectScanModePages(CScanner& scanner, const CCDB& page)
{
    // Each scan-mode page goes out with the select command, whose list-length byte is set to the
    // page's size, so the page must fit in one byte of length.
    CCDB cdb(TX_BLOCK(SelectScanMode));
    cdb.SetByte(TxCdb::ScanModeListLength, (DWORD)page.GetSize());
    scanner.WriteRawDispatch(cdb, page.GetData(), (DWORD)page.GetSize());
}

// Starts from the default page and changes two bytes: byte 6 becomes 2 for duplex, and byte 10
// becomes a flag set built from the settings.
void CScanner::CmdDefineScanMode()
{
    const tagSETTING& s = m_Setting;
    CCDB_DefineScanModeData page;
    if (s.bDuplex)
        page.SetByte(6, 2);
    BYTE flags = 0;
    if (s.bShortPage)
        flags |= 0x20;
    // bKarayomi and bScanMode08 must equal 1 exactly, while bShortPage counts any nonzero value;
    // example: short page with bySensorMode 32 gives flags 0x30.
    if (s.bKarayomi == 1)
        flags |= 0x40;
    if (s.bScanMode08 == 1)
        flags |= 0x08;
    if (s.bySensorMode == 32)
        flags |= 0x10;
    page.SetByte(10, flags);
    SelectScanModePages(*this, page);
}

// Reads the device's current scan-mode page, clears bit 0x40 of byte 10 and sends the page back. A
// CCmdError in either step is dropped without a report.
void CScanner::CmdUpdateScanMode()
{
    // Adjustments scan real paper: the dummy (no-paper) read must be off.
    try {
        CCDB page;
        // The page length is taken from the list-length byte of the sense template.
        page.SetData(nullptr, TxCdb::SenseScanMode[TxCdb::ScanModeListLength]);
        ReadRawDispatch(CCDB(TX_BLOCK(SenseScanMode)), page.GetData(), (DWORD)page.GetSize());
        // This is the same bit CmdDefineScanMode sets from bKarayomi; every other byte goes back
        // as the device reported it.
        page.SetByte(10, page.GetByte(10) & ~0x40u);
        SelectScanModePages(*this, page);
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
    }
}

// Byte 7 carries the filter and bytes 11 to 14 the first four colour options. Bytes 17 and 18
// carry the front and back emphasis, which is replaced by 0x40 when emboss is selected on that
// side.
void CScanner::CmdDefineFilterScanMode()
{
    const tagSETTING& s = m_Setting;
    const BYTE* opt = s.byColorOption;
    CCDB_DefineFilterScanModeData page;
    page.SetByte(7, s.byFilter);
    for (int i = 0; i < 4; ++i)
        page.SetByte(11 + i, opt[i]);
    page.SetByte(17, opt[COLOROPT_EMBOSSFRONT] ? 0x40 : opt[COLOROPT_EMPHFRONT]);
    page.SetByte(18, opt[COLOROPT_EMBOSSBACK] ? 0x40 : opt[COLOROPT_EMPHBACK]);
    SelectScanModePages(*this, page);
}

void CScanner::CmdDefineAddScanMode(BOOL bSkip)
{
    CCDB_DefineAddScanModeData page;
    // With bSkip set, the default page is sent unchanged and byte 6 keeps the template's value.
    if (!bSkip)
        page.SetByte(6, m_Setting.bAddMode ? 1 : 0);
    SelectScanModePages(*this, page);
}

void CScanner::CmdDefineImprinterScanMode()
{
    const tagSETTING& s = m_Setting;
    CCDB_DefineImprinterScanModeData page;
    // The text field ends where the position begins; an unterminated text
    // stops at the end of its own member.
    size_t nText = strnlen(s.szImprinter, sizeof s.szImprinter);
    // Copies at most sizeof szImprinter bytes from offset 6 and adds no terminator; the rest of
    // the field keeps the template's bytes.
    memcpy(page.GetData() + 6, s.szImprinter, nText);
    // The position word takes bytes 72 and 73, just before the flag at 74.
    page.SetWord(72, s.wImprinterPos);
    if (s.bImprinter)
        page.SetByte(74, 0x20);
    if (s.bImprinterOption)
        page.SetByte(86, 3);
    SelectScanModePages(*this, page);
}
