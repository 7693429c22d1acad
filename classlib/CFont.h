#pragma once
// A GDI font owned by the object (deleted with it), or a temporary wrapper
// of a font someone else owns (FromHandle, never deleted).
#include <windows.h>

class CFont {
public:
    CFont() = default;
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;
    virtual ~CFont();

    HFONT m_hObject = nullptr;

    operator HFONT() const { return m_hObject; }
    HFONT GetSafeHandle() const { return m_hObject; }

    BOOL CreateFontIndirect(const LOGFONTA* pLogFont);
    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                    BYTE bItalic, BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet,
                    BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality,
                    BYTE nPitchAndFamily, LPCSTR lpszFacename);
    // nPointSize in tenths of a point, converted for the device (the screen
    // when hDC is null).
    BOOL CreatePointFont(int nPointSize, LPCSTR lpszFaceName, HDC hDC = nullptr);
    // lfHeight of the record in tenths of a point.
    BOOL CreatePointFontIndirect(const LOGFONTA* pLogFont, HDC hDC = nullptr);

    int GetLogFont(LOGFONTA* pLogFont) const;

    BOOL Attach(HFONT hFont);
    HFONT Detach();
    BOOL DeleteObject();

    // Wrapper of a font owned elsewhere; it never deletes the font, and it
    // is valid until the font is deleted (or the calling thread ends).
    static CFont* FromHandle(HFONT hFont);
    // Wrappers the calling thread holds now.
    static size_t GetTempWrapperCount();
};

// Point size of a font as a dialog shows it: the character height converted
// back at the screen's vertical resolution, rounded.
int AfxGetFontPointSize(HFONT hFont);
