#include "ScannerParvane.h"

namespace {

CScannerParvane* g_pScanner = nullptr;

} // namespace

CScannerParvane* AfxGetScanner()
{
    return g_pScanner;
}

void AfxSetScanner(CScannerParvane* pScanner)
{
    g_pScanner = pScanner;
}

CScannerParvane::~CScannerParvane()
{
    if (g_pScanner == this)
        g_pScanner = nullptr;
}

int CScannerParvane::GetMaxWidth() const
{
    return CSetting::GetMaxWidth();
}

void CScannerParvane::StartScanner()
{
    m_strSettingSection = "Scanner";
    SerializeSettings(1);
}

void CScannerParvane::StoreSettings()
{
    m_ProgressQueue.RemoveAllMessages();
    // A session that ends in the boot program (after a firmware update, say)
    // holds a zeroed block: storing it would start the next session at
    // resolution 0.
    if (m_bScanSettingsLoaded) {
        const tagSETTING& s = m_Setting;
        m_Settings.m_XResolution = s.wXResolution;
        m_Settings.m_YResolution = s.wYResolution;
        m_Settings.m_WindowWidthDefault = s.nPixelsPerLine;
        m_Settings.m_WindowLengthDefault = s.nLines;
        m_Settings.m_ScanningSide = s.bDuplex;
        m_Settings.m_CompoDefaultValue = s.nComposition;
        m_Settings.m_RGBDefaultValue = s.bySensorMode;
    }
    SerializeSettings(0);
}

void CScannerParvane::SerializeSettings(int nLoad)
{
    if (nLoad)
        m_Settings.Load(m_strSettingSection.IsEmpty() ? "Scanner" : (const char*)m_strSettingSection);
    else
        m_Settings.Save();
}
