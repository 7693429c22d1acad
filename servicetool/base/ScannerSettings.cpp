/*
 * Drives the scanner settings from one static table. Each row names the stored entry, reaches the
 * member record through a pointer-to-member, and gives its default and whether it is written back.
 * Load walks the table in order, Save writes the modified saved rows, and FindLong and FindString
 * search it by entry name. Adding a setting therefore means adding both a member and a row.
 */
#include "ScannerSettings.h"
#include "ProfileSettings.h"

namespace {

using S = CScannerSettings;

// Text rows always have saved set; only integer rows choose it. Each macro leaves the unused
// member pointer null, which Load, Save and the finders test to tell the two kinds apart.
#define TXT(entry, member, def) {entry, &S::member, nullptr, 0, def, true}
#define NUM(entry, member, def, saved) {entry, nullptr, &S::member, def, nullptr, saved}

// Row order is reading order. Entry strings must match the stored names exactly, spelling
// included, or the default is read instead.
const S::Def kTable[] = {
    TXT("Log File", m_LogFile, ""),
    NUM("OffsetTarget", m_OffsetTarget, 70, true),
    NUM("GainTarget1", m_GainTarget1, 3904, true),
    NUM("GainTarget2", m_GainTarget2, 3904, true),
    NUM("SP1Target2", m_SP1Target2, 3072, true),
    TXT("Checker Log File", m_CheckerLogFile, ""),
    NUM("SensorCheckLevelA", m_SensorCheckLevelA, 2000, true),
    NUM("SensorCheckLevelB", m_SensorCheckLevelB, 600, true),
    NUM("SP1 Max", m_SP1Max, 852, true),
    NUM("SP1 Min", m_SP1Min, 113, true),
    NUM("Gain Max", m_GainMax, 255, true),
    NUM("Gain Min", m_GainMin, 0, true),
    NUM("Offset Max", m_OffsetMax, 255, true),
    NUM("Offset Min", m_OffsetMin, 10, true),
    NUM("SP1 Default", m_SP1Default, 434, true),
    NUM("Gain Default", m_GainDefault, 15, true),
    NUM("Offset Default", m_OffsetDefault, 3, true),
    NUM("LED Default", m_LEDDefault, 1023, true),
    NUM("Resist Max", m_ResistMax, 200, true),
    NUM("Resist Detect Height", m_ResistDetectHeight, 10, true),
    NUM("XResolution", m_XResolution, 600, true),
    NUM("YResolution", m_YResolution, 600, true),
    NUM("Window Width Default", m_WindowWidthDefault, 5104, true),
    NUM("Window Length Default", m_WindowLengthDefault, 1000, true),
    NUM("Scanning Side", m_ScanningSide, 1, true),
    NUM("Spp Default Value", m_SppDefaultValue, 1, true),
    NUM("Compo Default Value", m_CompoDefaultValue, 2, true),
    NUM("RGB Defalut Value", m_RGBDefaultValue, 16, true),
    NUM("DFD Default Target", m_DFDDefaultTarget, 96, false),
    NUM("DFD Default Thickness", m_DFDDefaultThickness, 100, false),
    NUM("DFD Default Paper", m_DFDDefaultPaper, 150, false),
    NUM("DFD Default Receive Light", m_DFDDefaultReceiveLight, 107, false),
    NUM("DFD Default Target Light Range", m_DFDDefaultTargetLightRange, 2, false),
    NUM("Motor Check Wait Time", m_MotorCheckWaitTime, 1500, false),
    NUM("CardRegistSensorXPos", m_CardRegistSensorXPos, 53700, true),
    NUM("DocRegistSensorXPos", m_DocRegistSensorXPos, 7000, true),
    NUM("RegistSrTarget", m_RegistSrTarget, 140, true),
    NUM("CardApproachSrTarget", m_CardApproachSrTarget, 140, true),
    NUM("CardApproachSrSlice", m_CardApproachSrSlice, 216, true),
    NUM("SensorAdjustInitialValue", m_SensorAdjustInitialValue, 1, true),
};

#undef TXT
#undef NUM

// 40 rows, the count GetTable reports.
const int kCount = (int)(sizeof(kTable) / sizeof(kTable[0]));

} // namespace

const S::Def* CScannerSettings::GetTable(int* pnCount)
{
    if (pnCount)
        *pnCount = kCount;
    return kTable;
}

void CScannerSettings::Load(const char* pszSection)
{
    // Remembered so that a later Serialize reload reads the same section.
    m_strSection = pszSection;
    for (const Def& d : kTable) {
        // this->*d.text picks the member the row names. The read also resets loaded, so changes
        // made before a reload stop counting as modified.
        if (d.text)
            ReadProfileString(this->*d.text, m_strSection, d.entry, d.pszDefault);
        else
            ReadProfileLong(this->*d.number, m_strSection, d.entry, d.nDefault);
    }
}

int CScannerSettings::Save()
{
    int written = 0;
    // Two passes write the texts before the integers whatever their table position. Only writes
    // that report success are counted.
    for (const Def& d : kTable)
        if (d.text && d.saved && WriteProfileString(this->*d.text))
            ++written;
    for (const Def& d : kTable)
        if (d.number && d.saved && WriteProfileLong(this->*d.number))
            ++written;
    return written;
}

void CScannerSettings::Serialize(int nLoad)
{
    if (nLoad)
        Load(m_strSection);
    else
        Save();
}

COvnArchiveLong* CScannerSettings::FindLong(const char* pszEntry)
{
    // The first row with an equal name and the matching kind wins, so asking FindLong for a text
    // entry gives null.
    for (const Def& d : kTable)
        if (d.number && CString(d.entry) == pszEntry)
            return &(this->*d.number);
    return nullptr;
}

COvnArchiveString* CScannerSettings::FindString(const char* pszEntry)
{
    for (const Def& d : kTable)
        if (d.text && CString(d.entry) == pszEntry)
            return &(this->*d.text);
    return nullptr;
}
