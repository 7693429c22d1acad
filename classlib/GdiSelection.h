#pragma once
// CGdiSelection: a pen, brush, bitmap or font selected into a device context
// for as long as the guard lives. The object it replaced goes back in when
// the guard goes (or restores), so neither the context nor the object is
// deleted while the other still holds it. Declare the guard after the
// context and the object it selects: it must go first.
#include <windows.h>

class CDC;
class CGdiObject;

class CGdiSelection {
public:
    CGdiSelection() = default;
    CGdiSelection(HDC hDC, HGDIOBJ hObject) { Select(hDC, hObject); }
    CGdiSelection(CDC& dc, CGdiObject& object) { Select(dc, object); }
    ~CGdiSelection() { Restore(); }
    CGdiSelection(const CGdiSelection&) = delete;
    CGdiSelection& operator=(const CGdiSelection&) = delete;

    // Puts back what an earlier selection of the guard replaced, then
    // selects hObject. FALSE, holding nothing, when the context or the
    // object is empty or the selection fails.
    BOOL Select(HDC hDC, HGDIOBJ hObject);
    BOOL Select(CDC& dc, CGdiObject& object);
    // Puts the replaced object back; nothing when the guard holds none.
    void Restore();
    BOOL IsSelected() const { return m_hDC != nullptr; }

private:
    HDC m_hDC = nullptr;
    HGDIOBJ m_hReplaced = nullptr;
};
