/*
 * Wraps SIZE, POINT and RECT with constructors that fill every field, plus value comparisons and
 * offset arithmetic. A point minus a point yields a size, and a point plus or minus a size yields
 * a point.
 */
#pragma once
// Point, size and rectangle values of the class library: the Win32 records
// with the arithmetic that dialogs and drawing code use. A CRect passes for
// a RECT* wherever the API wants one.
#include <windows.h>

class CSize : public SIZE {
public:
    CSize() { cx = 0; cy = 0; }
    CSize(int x, int y) { cx = x; cy = y; }
    CSize(SIZE s) { cx = s.cx; cy = s.cy; }

    bool operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(SIZE s) const { return !(*this == s); }
    CSize operator+(SIZE s) const { return CSize(cx + s.cx, cy + s.cy); }
    CSize operator-(SIZE s) const { return CSize(cx - s.cx, cy - s.cy); }
};

class CPoint : public POINT {
public:
    CPoint() { x = 0; y = 0; }
    CPoint(int initX, int initY) { x = initX; y = initY; }
    CPoint(POINT p) { x = p.x; y = p.y; }
    // Packed coordinates of a mouse message.
    explicit CPoint(LPARAM lParam) { x = (short)LOWORD(lParam); y = (short)HIWORD(lParam); }

    void Offset(int dx, int dy) { x += dx; y += dy; }
    void Offset(SIZE s) { Offset(s.cx, s.cy); }
    bool operator==(POINT p) const { return x == p.x && y == p.y; }
    bool operator!=(POINT p) const { return !(*this == p); }
    CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
    CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
    // Difference of two points as a size; for example, (50,30) minus (10,10) gives 40 by 20.
    CSize operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
    CPoint& operator+=(SIZE s) { Offset(s); return *this; }
    // Offsets by the negated size, so (5,5) -= (2,3) leaves (3,2).
    CPoint& operator-=(SIZE s) { Offset(-s.cx, -s.cy); return *this; }
};

class CRect : public RECT {
public:
    CRect() { SetRectEmpty(); }
    CRect(int l, int t, int r, int b) { SetRect(l, t, r, b); }
    CRect(const RECT& rc) { SetRect(rc.left, rc.top, rc.right, rc.bottom); }
    // A null pointer gives the empty rectangle 0,0,0,0 instead of being read through.
    CRect(const RECT* prc) { prc ? SetRect(prc->left, prc->top, prc->right, prc->bottom) : SetRectEmpty(); }
    // The size is added to the corner: (10,20) with 30 by 40 gives left 10, top 20, right 40,
    // bottom 60.
    CRect(POINT topLeft, SIZE size) { SetRect(topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy); }
    CRect(POINT topLeft, POINT bottomRight) { SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y); }

    // Nothing is normalised: a rectangle whose right lies left of its left has a negative width.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }

    // True when the width or height is zero or negative, as Win32 judges it.
    bool IsRectEmpty() const { return ::IsRectEmpty(this) != FALSE; }

    void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
    void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }

    // Lets a CRect go straight where an API wants a RECT*, and the API then writes into this
    // object.
    operator RECT*() { return this; }
    operator const RECT*() const { return this; }
    bool operator==(const RECT& rc) const { return ::EqualRect(this, &rc) != FALSE; }
    bool operator!=(const RECT& rc) const { return !(*this == rc); }
};
