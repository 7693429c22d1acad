#pragma once
// Device contexts: CDC wraps an HDC (a memory context it created is deleted
// with it), CPaintDC brackets a WM_PAINT (BeginPaint/EndPaint) and
// CClientDC holds a window's client-area context until it goes.
#include <windows.h>
#include "Geometry.h"

class CGdiObject;
class CWnd;

class CDC {
public:
    CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();

    HDC m_hDC = nullptr;

    operator HDC() const { return m_hDC; }

    // A memory context compatible with pDC's device (the screen when null);
    // it is deleted with the object.
    BOOL CreateCompatibleDC(CDC* pDC);
    BOOL DeleteDC();
    // A context owned elsewhere: never deleted by the object.
    BOOL Attach(HDC hDC);
    HDC Detach();

    // Both answer the object that was selected before (null on failure).
    HGDIOBJ SelectObject(HGDIOBJ hObject);
    HGDIOBJ SelectObject(CGdiObject* pObject);

    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
    // Copies the source rectangle, leaving the pixels of colour
    // crTransparent out.
    BOOL TransparentBlt(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc,
                        int ySrc, int nSrcWidth, int nSrcHeight, UINT crTransparent);
    void FillSolidRect(LPCRECT lpRect, COLORREF clr);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
    BOOL Rectangle(LPCRECT lpRect);
    BOOL Polyline(const POINT* lpPoints, int nCount);
    CPoint MoveTo(int x, int y);
    BOOL LineTo(int x, int y);
    COLORREF GetPixel(int x, int y) const;

private:
    bool m_bOwnDC = false;
};

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;

    PAINTSTRUCT m_ps{};

private:
    HWND m_hWnd;
};

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

private:
    HWND m_hWnd;
};
