#include "CFont.h"
#include <map>
#include <memory>

namespace {

// Non-owning wrappers handed out by FromHandle, per thread.
struct TempFonts {
    std::map<HFONT, std::unique_ptr<CFont>> map;
    ~TempFonts()
    {
        for (auto& e : map)
            e.second->Detach();
    }
};
thread_local TempFonts t_tempFonts;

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
    BOOL ok = ::DeleteObject(m_hObject);
    m_hObject = nullptr;
    return ok;
}

CFont* CFont::FromHandle(HFONT hFont)
{
    if (!hFont)
        return nullptr;
    auto& slot = t_tempFonts.map[hFont];
    if (!slot) {
        slot.reset(new CFont);
        slot->m_hObject = hFont;
    }
    return slot.get();
}

int AfxGetFontPointSize(HFONT hFont)
{
    LOGFONTA lf{};
    if (!hFont || !::GetObjectA(hFont, sizeof lf, &lf))
        return 0;
    int height = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    return MulDiv(height, 72, ScreenLogPixelsY(nullptr));
}
