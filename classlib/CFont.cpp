/*
 * Wraps GDI fonts in two ways. Create* and Attach give the object a font that it deletes on
 * DeleteObject or destruction. FromHandle hands out per-thread wrappers of fonts owned elsewhere,
 * kept in a map keyed by handle. DeleteObject drops any temporary wrapper of the font it deletes,
 * and FromHandle sweeps out wrappers whose fonts were deleted by other means. Point sizes are
 * converted with the vertical pixels per inch of a device, the screen by default.
 */
#include "CFont.h"
#include "ThreadLocal.h"
#include <map>
#include <memory>

namespace {

const size_t kTempFontPurgeSize = 64;

// Non-owning wrappers handed out by FromHandle, per thread. A font deleted
// through a CFont takes its wrapper with it; fonts deleted otherwise are
// swept out once the map has doubled since the last sweep.
struct TempFonts {
    std::map<HFONT, std::unique_ptr<CFont>> map;
    size_t nextPurge = kTempFontPurgeSize;
    ~TempFonts()
    {
        // Detaching first means destroying the wrappers at thread end leaves alive the fonts,
        // which they never owned.
        for (auto& e : map)
            e.second->Detach();
    }
    void PurgeDead()
    {
        for (auto it = map.begin(); it != map.end();) {
            // A handle that no longer names a font was deleted outside any CFont.
            if (::GetObjectType(it->first) != OBJ_FONT) {
                it->second->Detach();
                it = map.erase(it);
            } else {
                ++it;
            }
        }
        // The next sweep comes at twice the survivors, never below 64: 70 surviving wrappers put
        // it at 140.
        nextPurge = map.size() * 2 > kTempFontPurgeSize ? map.size() * 2 : kTempFontPurgeSize;
    }
    // Drops the wrapper of a font that is being deleted, unless the wrapper
    // itself is deleting it.
    void Forget(HFONT hFont, const CFont* pDeleting)
    {
        auto it = map.find(hFont);
        // A wrapper deleting its own font keeps its slot, now with a null handle.
        if (it != map.end() && it->second.get() != pDeleting) {
            it->second->Detach();
            map.erase(it);
        }
    }
};
CThreadLocal<TempFonts> t_tempFonts;

int ScreenLogPixelsY(HDC hDC)
{
    if (hDC)
        return GetDeviceCaps(hDC, LOGPIXELSY);
    HDC hScreen = GetDC(nullptr);
    int n = GetDeviceCaps(hScreen, LOGPIXELSY);
    ReleaseDC(nullptr, hScreen);
    return n;
}

} // namespace

CFont::~CFont()
{
    DeleteObject();
}

BOOL CFont::CreateFontIndirect(const LOGFONTA* pLogFont)
{
    if (!pLogFont)
        return FALSE;
    // Any font held before is deleted first, and it stays deleted even when creating the new one
    // fails.
    DeleteObject();
    m_hObject = ::CreateFontIndirectA(pLogFont);
    return m_hObject != nullptr;
}

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                       BYTE bItalic, BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet,
                       BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality,
                       BYTE nPitchAndFamily, LPCSTR lpszFacename)
{
    DeleteObject();
    m_hObject = ::CreateFontA(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic,
                              bUnderline, cStrikeOut, nCharSet, nOutPrecision, nClipPrecision,
                              nQuality, nPitchAndFamily, lpszFacename);
    return m_hObject != nullptr;
}

BOOL CFont::CreatePointFont(int nPointSize, LPCSTR lpszFaceName, HDC hDC)
{
    LOGFONTA lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfHeight = nPointSize;
    lf.lfWeight = FW_NORMAL;
    if (lpszFaceName)
        lstrcpynA(lf.lfFaceName, lpszFaceName, LF_FACESIZE);
    return CreatePointFontIndirect(&lf, hDC);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONTA* pLogFont, HDC hDC)
{
    if (!pLogFont)
        return FALSE;
    LOGFONTA lf = *pLogFont;
    // lfHeight is in tenths of a point; its sign is dropped and the result is negated to ask for
    // character height. For example, 90 (9 pt) at 96 pixels per inch gives -MulDiv(96, 90, 720) =
    // -12.
    lf.lfHeight = -MulDiv(ScreenLogPixelsY(hDC), lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight, 720);
    return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONTA* pLogFont) const
{
    if (!m_hObject || !pLogFont)
        return 0;
    return ::GetObjectA(m_hObject, sizeof(LOGFONTA), pLogFont);
}

BOOL CFont::Attach(HFONT hFont)
{
    if (!hFont)
        return FALSE;
    // The font held before is deleted; the attached one is owned from here on.
    DeleteObject();
    m_hObject = hFont;
    return TRUE;
}

HFONT CFont::Detach()
{
    HFONT h = m_hObject;
    m_hObject = nullptr;
    return h;
}

BOOL CFont::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    HFONT hFont = m_hObject;
    // The handle is cleared before the map is consulted, so the object holds nothing whatever
    // ::DeleteObject returns.
    m_hObject = nullptr;
    t_tempFonts->Forget(hFont, this);
    return ::DeleteObject(hFont);
}

CFont* CFont::FromHandle(HFONT hFont)
{
    if (!hFont)
        return nullptr;
    // Sweeps only when the map has reached its threshold and the handle is new; a lookup of a
    // known handle never sweeps.
    if (t_tempFonts->map.size() >= t_tempFonts->nextPurge && !t_tempFonts->map.count(hFont))
        t_tempFonts->PurgeDead();
    auto& slot = t_tempFonts->map[hFont];
    if (!slot)
        slot.reset(new CFont);
    // A wrapper that deleted its font, whose handle a new font now has.
    slot->m_hObject = hFont;
    return slot.get();
}

size_t CFont::GetTempWrapperCount()
{
    return t_tempFonts->map.size();
}

int AfxGetFontPointSize(HFONT hFont)
{
    LOGFONTA lf{};
    if (!hFont || !::GetObjectA(hFont, sizeof lf, &lf))
        return 0;
    int height = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    // Reverses CreatePointFont in whole points: a height of 12 at 96 pixels per inch gives
    // MulDiv(12, 72, 96) = 9.
    return MulDiv(height, 72, ScreenLogPixelsY(nullptr));
}
