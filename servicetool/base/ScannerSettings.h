#pragma once
// The scanner's persisted settings (profile section "Scanner"): 2 texts and
// 38 integers with their defaults. The scanner object loads them at start
// and saves the changed ones at the end. The entry names are the stored
// ones, misspellings included ("RGB Defalut Value").
#include "OvnArchive.h"

class CScannerSettings {
public:
    // Reads every setting of the table with its default.
    void Load(const char* pszSection);
    // Writes back every saved setting that is modified: the two texts first,
    // then the integers in table order. Returns how many were written.
    int Save();
    // Non-zero: Load from the section given to the last Load (or "Scanner");
    // zero: Save.
    void Serialize(int nLoad);

    // Lookup by stored entry name; null when there is no such setting.
    COvnArchiveLong* FindLong(const char* pszEntry);
    COvnArchiveString* FindString(const char* pszEntry);

    COvnArchiveString m_LogFile;               // "Log File"
    COvnArchiveLong m_OffsetTarget;            // "OffsetTarget"
    COvnArchiveLong m_GainTarget1;             // "GainTarget1"
    COvnArchiveLong m_GainTarget2;             // "GainTarget2"
    COvnArchiveLong m_SP1Target2;              // "SP1Target2"
    COvnArchiveString m_CheckerLogFile;        // "Checker Log File"
    COvnArchiveLong m_SensorCheckLevelA;       // "SensorCheckLevelA"
    COvnArchiveLong m_SensorCheckLevelB;       // "SensorCheckLevelB"
    COvnArchiveLong m_SP1Max;                  // "SP1 Max"
    COvnArchiveLong m_SP1Min;                  // "SP1 Min"
    COvnArchiveLong m_GainMax;                 // "Gain Max"
    COvnArchiveLong m_GainMin;                 // "Gain Min"
    COvnArchiveLong m_OffsetMax;               // "Offset Max"
    COvnArchiveLong m_OffsetMin;               // "Offset Min"
    COvnArchiveLong m_SP1Default;              // "SP1 Default"
    COvnArchiveLong m_GainDefault;             // "Gain Default"
    COvnArchiveLong m_OffsetDefault;           // "Offset Default"
    COvnArchiveLong m_LEDDefault;              // "LED Default"
    COvnArchiveLong m_ResistMax;               // "Resist Max"
    COvnArchiveLong m_ResistDetectHeight;      // "Resist Detect Height"
    COvnArchiveLong m_XResolution;             // "XResolution"
    COvnArchiveLong m_YResolution;             // "YResolution"
    COvnArchiveLong m_WindowWidthDefault;      // "Window Width Default"
    COvnArchiveLong m_WindowLengthDefault;     // "Window Length Default"
    COvnArchiveLong m_ScanningSide;            // "Scanning Side"
    COvnArchiveLong m_SppDefaultValue;         // "Spp Default Value"
    COvnArchiveLong m_CompoDefaultValue;       // "Compo Default Value"
    COvnArchiveLong m_RGBDefaultValue;         // "RGB Defalut Value"
    COvnArchiveLong m_DFDDefaultTarget;        // "DFD Default Target" (never saved)
    COvnArchiveLong m_DFDDefaultThickness;     // "DFD Default Thickness" (never saved)
    COvnArchiveLong m_DFDDefaultPaper;         // "DFD Default Paper" (never saved)
    COvnArchiveLong m_DFDDefaultReceiveLight;  // "DFD Default Receive Light" (never saved)
    COvnArchiveLong m_DFDDefaultTargetLightRange; // "DFD Default Target Light Range" (never saved)
    COvnArchiveLong m_MotorCheckWaitTime;      // "Motor Check Wait Time" (never saved)
    COvnArchiveLong m_CardRegistSensorXPos;    // "CardRegistSensorXPos"
    COvnArchiveLong m_DocRegistSensorXPos;     // "DocRegistSensorXPos"
    COvnArchiveLong m_RegistSrTarget;          // "RegistSrTarget"
    COvnArchiveLong m_CardApproachSrTarget;    // "CardApproachSrTarget"
    COvnArchiveLong m_CardApproachSrSlice;     // "CardApproachSrSlice"
    COvnArchiveLong m_SensorAdjustInitialValue; // "SensorAdjustInitialValue"

    // One row of the table, in reading order.
    struct Def {
        const char* entry;
        COvnArchiveString CScannerSettings::*text; // null for an integer
        COvnArchiveLong CScannerSettings::*number; // null for a text
        int nDefault;
        const char* pszDefault;
        bool saved;
    };
    static const Def* GetTable(int* pnCount);

private:
    CString m_strSection = "Scanner";
};
