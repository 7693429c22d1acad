/*
 * Finds dialog texts that their controls would clip, lists windows that overlap a control, and
 * checks where a window is centred. ClippedTexts walks a window's visible descendants, and Measure
 * picks a Fit method by window class. Each method measures the text in the control's own font on a
 * screen context and compares it with the client rectangle, less margins and a tenth spare. Every
 * misfit becomes a descriptive line. ShownTextFit hooks the creating thread's returned messages
 * and measures each control when a non-empty text is set on it; g_shown holds the single live
 * instance.
 */
#include "TextFit.h"
#include <commctrl.h>
#include <cstdio>
#include <cstdlib>

namespace {

// Room the system's controls keep around a text, in pixels: a push
// button's edge and focus rectangle on each side; a drop-down list's frame
// and the gap before its arrow; a check box's square (13 pixels at 96 dpi)
// and the half-digit gap after it; the gap between a list image and its
// text.
const int kPushButtonMargin = 2 * 3;
const int kComboMargin = 2 * 3;
const int kCheckSquare = 13;
const int kComboImageGap = 4;
// Centres within 2 pixels on both axes count as the same, which absorbs halving odd sizes.
const int kCentreTolerance = 2;
// A text keeps a tenth of its width spare: a machine whose substitute for
// the dialog's face runs wider still shows it whole.
const int kSpareTenths = 1;

// The width a text may take in a control that gives it `room` pixels.
int Usable(int room)
{
    // Example: a room of 110 pixels gives 110*10/11 = 100 usable pixels; the integer division
    // rounds down.
    return room * 10 / (10 + kSpareTenths);
}

std::string ClassOf(HWND h)
{
    char name[64] = "";
    ::GetClassNameA(h, name, sizeof name);
    return name;
}

std::string TextOf(HWND h)
{
    DWORD_PTR n = 0;
    // The five-second time-out keeps a hung control's thread from stalling the test. On failure
    // the text is empty, and callers skip empty texts.
    if (!::SendMessageTimeoutA(h, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 5000, &n))
        return std::string();
    // The extra character is room for the terminator; the resize keeps only the characters
    // actually copied.
    std::string text(n + 1, '\0');
    DWORD_PTR got = 0;
    ::SendMessageTimeoutA(h, WM_GETTEXT, (WPARAM)text.size(), (LPARAM)&text[0], SMTO_NORMAL, 5000, &got);
    text.resize(got);
    return text;
}

HFONT FontOf(HWND h)
{
    DWORD_PTR hFont = 0;
    ::SendMessageTimeoutA(h, WM_GETFONT, 0, 0, SMTO_NORMAL, 5000, &hFont);
    // A control with no font set answers null and draws in the system font, so that font is
    // measured instead.
    return hFont ? (HFONT)hFont : (HFONT)::GetStockObject(SYSTEM_FONT);
}

// A screen context with the control's font selected.
class FontDC {
public:
    // The old font is kept and selected back before the screen context is released, leaving the
    // shared context as it was.
    explicit FontDC(HFONT hFont) : m_hdc(::GetDC(nullptr)) { m_hOld = (HFONT)::SelectObject(m_hdc, hFont); }
    ~FontDC()
    {
        ::SelectObject(m_hdc, m_hOld);
        ::ReleaseDC(nullptr, m_hdc);
    }
    FontDC(const FontDC&) = delete;
    FontDC& operator=(const FontDC&) = delete;
    HDC Get() const { return m_hdc; }

private:
    HDC m_hdc;
    HFONT m_hOld;
};

SIZE LineExtent(HDC hdc, const std::string& text)
{
    SIZE size{};
    ::GetTextExtentPoint32A(hdc, text.c_str(), (int)text.size(), &size);
    return size;
}

// The block a word-wrapped text takes when it is laid out `width` wide.
SIZE WrappedExtent(HDC hdc, const std::string& text, int width, bool prefixes)
{
    RECT rc{0, 0, width, 0};
    ::DrawTextA(hdc, text.c_str(), (int)text.size(), &rc,
                DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | (prefixes ? 0 : DT_NOPREFIX));
    // DT_CALCRECT draws nothing; it grows the rectangle to fit the text. A single word wider than
    // the layout width pushes right past it, which CheckWrapped reports as too wide.
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

std::string Describe(HWND h, const std::string& text, SIZE need, int roomWidth, int roomHeight)
{
    char line[160];
    std::snprintf(line, sizeof line, " id %d: needs %ldx%ld px, has %dx%d with a tenth spare", ::GetDlgCtrlID(h),
                  (long)need.cx, (long)need.cy, roomWidth, roomHeight);
    return ClassOf(h) + " \"" + text + "\"" + line;
}

struct Fit {
    std::vector<std::string>* pCuts;

    // need: the text's size; roomWidth: the width it may take.
    void Check(HWND h, const std::string& text, SIZE need, int roomWidth, int roomHeight) const
    {
        // Either dimension over its room counts; the height gets no spare.
        if (need.cx > roomWidth || need.cy > roomHeight)
            pCuts->push_back(Describe(h, text, need, roomWidth, roomHeight));
    }
    // A word-wrapped text, laid out in the width it may take.
    void CheckWrapped(HDC hdc, HWND h, const std::string& text, int room, int roomHeight, bool prefixes) const
    {
        const int width = Usable(room);
        SIZE need = WrappedExtent(hdc, text, width, prefixes);
        if (need.cx > width || need.cy > roomHeight) {
            // The single-line width is added so a reader sees how wide the text would be
            // unwrapped; prefix marks are dropped because they are not drawn.
            const SIZE line = LineExtent(hdc, prefixes ? WithoutPrefixMarks(text) : text);
            pCuts->push_back(Describe(h, text, need, width, roomHeight) + ", one line " + std::to_string(line.cx) +
                             " px");
        }
    }

    void Button(HWND h, const RECT& rc) const
    {
        const LONG style = (LONG)::GetWindowLongPtrA(h, GWL_STYLE);
        // Bitmap and icon buttons show no text.
        if (style & (BS_BITMAP | BS_ICON))
            return;
        const LONG type = style & BS_TYPEMASK;
        const bool box = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
                         type == BS_AUTO3STATE || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
        // Push-like check boxes and radio buttons are drawn as push buttons and take the push
        // margin.
        const bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || (box && (style & BS_PUSHLIKE));
        if (!push && !box)
            return;  // group boxes, owner-drawn and the rest
        const std::string text = TextOf(h);
        if (text.empty())
            return;
        FontDC dc(FontOf(h));
        // Example: a 75-pixel button leaves 69 pixels of room, 62 of them usable.
        int room = rc.right - kPushButtonMargin;
        if (!push) {
            INT digit = 0;
            ::GetCharWidth32A(dc.Get(), '0', '0', &digit);
            // Example: a 120-pixel check box with a 7-pixel digit leaves 120-13-3 = 104 pixels of
            // room, 94 usable.
            room = rc.right - kCheckSquare - digit / 2;
        }
        if (style & BS_MULTILINE)
            CheckWrapped(dc.Get(), h, text, room, rc.bottom, true);
        else
            Check(h, text, LineExtent(dc.Get(), WithoutPrefixMarks(text)), Usable(room), rc.bottom);
    }

    void Static(HWND h, const RECT& rc) const
    {
        const LONG style = (LONG)::GetWindowLongPtrA(h, GWL_STYLE);
        const LONG type = style & SS_TYPEMASK;
        // SS_CENTERIMAGE turns a left, centred or right static into a single line, so it moves
        // from the wrapping case to the one-line case.
        const bool wraps = (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) && !(style & SS_CENTERIMAGE);
        const bool oneLine = type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP ||
                             ((type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) && (style & SS_CENTERIMAGE));
        if (!wraps && !oneLine)
            return;  // pictures, frames and rectangles
        const std::string text = TextOf(h);
        if (text.empty())
            return;
        // With SS_NOPREFIX an ampersand is drawn as itself, so the text is measured as it stands.
        const bool prefixes = !(style & SS_NOPREFIX);
        FontDC dc(FontOf(h));
        if (wraps)
            CheckWrapped(dc.Get(), h, text, rc.right, rc.bottom, prefixes);
        else
            Check(h, text, LineExtent(dc.Get(), prefixes ? WithoutPrefixMarks(text) : text), Usable(rc.right),
                  rc.bottom);
    }

    // A drop-down list shows any of its entries in its selection field.
    void Combo(HWND h, const RECT& rc) const
    {
        const LONG style = (LONG)::GetWindowLongPtrA(h, GWL_STYLE);
        // The low two bits give the combo type. Owner-drawn lists without strings have no text to
        // read.
        if ((style & 3) == CBS_SIMPLE || ((style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) && !(style & CBS_HASSTRINGS)))
            return;
        // The inner combo box of a ComboBoxEx is reached by the walk as well; its parent's ComboEx
        // check accounts for the images.
        if (ClassOf(::GetParent(h)) == WC_COMBOBOXEXA)
            return;  // measured with its images, below
        // Example: 150 pixels wide with a 17-pixel arrow leaves 127 pixels of room, 115 usable.
        const int room = rc.right - ::GetSystemMetrics(SM_CXVSCROLL) - kComboMargin;
        const int count = (int)::SendMessageA(h, CB_GETCOUNT, 0, 0);
        FontDC dc(FontOf(h));
        for (int i = 0; i < count; ++i) {
            // A failed query answers CB_ERR, which is negative and skipped like an empty entry.
            const int n = (int)::SendMessageA(h, CB_GETLBTEXTLEN, i, 0);
            if (n <= 0)
                continue;
            std::string item(n + 1, '\0');
            ::SendMessageA(h, CB_GETLBTEXT, i, (LPARAM)&item[0]);
            item.resize(n);
            Check(h, item, LineExtent(dc.Get(), item), Usable(room), rc.bottom);
        }
    }

    void ComboEx(HWND h, const RECT& rc) const
    {
        int imageWidth = 0, imageHeight = 0;
        HIMAGELIST hImages = (HIMAGELIST)::SendMessageA(h, CBEM_GETIMAGELIST, 0, 0);
        if (hImages)
            ::ImageList_GetIconSize(hImages, &imageWidth, &imageHeight);
        // With an image list, the image width and its gap to the text also come off the room.
        const int room = rc.right - ::GetSystemMetrics(SM_CXVSCROLL) - kComboMargin -
                         (hImages ? imageWidth + kComboImageGap : 0);
        const int count = (int)::SendMessageA(h, CB_GETCOUNT, 0, 0);
        FontDC dc(FontOf(h));
        for (int i = 0; i < count; ++i) {
            char text[256] = "";
            COMBOBOXEXITEMA item{};
            item.mask = CBEIF_TEXT;
            item.iItem = i;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            // Longer items are cut to the 256-character buffer before they are measured.
            if (!::SendMessageA(h, CBEM_GETITEMA, 0, (LPARAM)&item) || !text[0])
                continue;
            Check(h, text, LineExtent(dc.Get(), text), Usable(room), rc.bottom);
        }
        // The selection field shows the whole image.
        if (hImages && imageHeight > rc.bottom)
            Check(h, "(image)", SIZE{imageWidth, imageHeight}, rc.right, rc.bottom);
    }
};

// One control, by its class; other classes show no text of theirs here.
void Measure(const Fit& fit, HWND h)
{
    RECT rc{};
    ::GetClientRect(h, &rc);
    const std::string cls = ClassOf(h);
    if (!lstrcmpiA(cls.c_str(), "Button"))
        fit.Button(h, rc);
    else if (!lstrcmpiA(cls.c_str(), "Static"))
        fit.Static(h, rc);
    else if (!lstrcmpiA(cls.c_str(), "ComboBox"))
        fit.Combo(h, rc);
    else if (!lstrcmpiA(cls.c_str(), WC_COMBOBOXEXA))
        fit.ComboEx(h, rc);
}

BOOL CALLBACK Visit(HWND h, LPARAM lp)
{
    if (::IsWindowVisible(h))
        Measure(*(const Fit*)lp, h);
    // Returning TRUE keeps the walk going. EnumChildWindows also visits deeper descendants, such
    // as a ComboBoxEx's inner combo box.
    return TRUE;
}

POINT Centre(const RECT& rc)
{
    // The halves are truncated: left 0 and right 101 give 50.
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

bool Near(POINT a, POINT b)
{
    return std::abs(a.x - b.x) <= kCentreTolerance && std::abs(a.y - b.y) <= kCentreTolerance;
}

std::string PointText(POINT p)
{
    return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
}

} // namespace

std::string WithoutPrefixMarks(const std::string& text)
{
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        // An ampersand hides itself and keeps the next character, so "&&Save" shows "&Save" and
        // "Sa&ve" shows "Save"; a trailing ampersand stays.
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

std::vector<std::string> ClippedTexts(HWND hWnd)
{
    std::vector<std::string> cuts;
    // Visit gets the Fit through LPARAM; cuts lives through the whole enumeration because it is
    // local here.
    const Fit fit{&cuts};
    ::EnumChildWindows(hWnd, Visit, (LPARAM)&fit);
    return cuts;
}

namespace {

struct Over {
    HWND hControl;
    RECT rc;
    std::vector<std::string>* pFound;
};

BOOL CALLBACK VisitOver(HWND h, LPARAM lp)
{
    const Over& over = *(const Over*)lp;
    // The control itself, its ancestors and its descendants overlap it by design, so they are not
    // reported.
    if (h == over.hControl || !::IsWindowVisible(h) || ::IsChild(h, over.hControl) || ::IsChild(over.hControl, h))
        return TRUE;
    RECT rc{}, common{};
    ::GetWindowRect(h, &rc);
    // Screen rectangles that only share an edge have an empty intersection and are not reported.
    if (!::IntersectRect(&common, &rc, &over.rc))
        return TRUE;
    char place[96];
    std::snprintf(place, sizeof place, " id %d at (%ld,%ld)-(%ld,%ld)", ::GetDlgCtrlID(h), (long)rc.left, (long)rc.top,
                  (long)rc.right, (long)rc.bottom);
    over.pFound->push_back(ClassOf(h) + " \"" + TextOf(h) + "\"" + place);
    return TRUE;
}

// A second ShownTextFit replaces the first here, and either destructor clears it.
ShownTextFit* g_shown = nullptr;

} // namespace

std::vector<std::string> ControlsOver(HWND hControl)
{
    std::vector<std::string> found;
    Over over{hControl, RECT{}, &found};
    ::GetWindowRect(hControl, &over.rc);
    ::EnumChildWindows(::GetAncestor(hControl, GA_ROOT), VisitOver, (LPARAM)&over);
    return found;
}

ShownTextFit::ShownTextFit()
{
    // g_shown is set before the hook is installed, so the first hooked message already finds the
    // object.
    g_shown = this;
    m_hHook = ::SetWindowsHookExA(WH_CALLWNDPROCRET, Hook, nullptr, ::GetCurrentThreadId());
}

ShownTextFit::~ShownTextFit()
{
    if (m_hHook)
        ::UnhookWindowsHookEx(m_hHook);
    g_shown = nullptr;
}

LRESULT CALLBACK ShownTextFit::Hook(int nCode, WPARAM wParam, LPARAM lParam)
{
    // After the control took the text: it is what the control now shows.
    if (nCode == HC_ACTION && g_shown) {
        const CWPRETSTRUCT* p = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        // A null or empty text is skipped, so clearing a control records nothing.
        if (p->message == WM_SETTEXT && p->lParam && *reinterpret_cast<const char*>(p->lParam))
            g_shown->Note(p->hwnd);
    }
    return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
}

void ShownTextFit::Note(HWND hWnd)
{
    // Controls only, and those meant to be seen (their dialog may not be
    // shown yet while it sets its texts up); of the program's own dialogs,
    // not of the system's (a file dialog, a message box).
    const LONG_PTR style = ::GetWindowLongPtrA(hWnd, GWL_STYLE);
    if (!(style & WS_CHILD) || !(style & WS_VISIBLE))
        return;
    // The parent's instance must be the program's module; controls of dialogs created by other
    // modules are left out.
    if ((HINSTANCE)::GetWindowLongPtrA(::GetParent(hWnd), GWLP_HINSTANCE) != ::GetModuleHandleA(nullptr))
        return;
    std::vector<std::string> cuts;
    // The measuring happens outside the lock, which guards only the two vectors. Cuts and Texts
    // return copies taken under it.
    Measure(Fit{&cuts}, hWnd);
    const std::string text = TextOf(hWnd);
    std::lock_guard<std::mutex> hold(m_lock);
    m_texts.push_back(text);
    m_cuts.insert(m_cuts.end(), cuts.begin(), cuts.end());
}

std::vector<std::string> ShownTextFit::Cuts() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_cuts;
}

std::vector<std::string> ShownTextFit::Texts() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_texts;
}

std::string CentringFault(HWND hWnd)
{
    RECT rc{};
    ::GetWindowRect(hWnd, &rc);
    const POINT at = Centre(rc);
    HWND hOwner = ::GetWindow(hWnd, GW_OWNER);
    RECT rcOwner{};
    // Centring on a visible owner passes first. Otherwise the window must be centred on the work
    // area of its nearest monitor.
    if (hOwner && ::IsWindowVisible(hOwner) && ::GetWindowRect(hOwner, &rcOwner) && Near(at, Centre(rcOwner)))
        return std::string();
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    ::GetMonitorInfoA(::MonitorFromWindow(hWnd, MONITOR_DEFAULTTONEAREST), &mi);
    if (Near(at, Centre(mi.rcWork)))
        return std::string();
    std::string fault = "centre at " + PointText(at) + ", work area's " + PointText(Centre(mi.rcWork));
    // The owner's centre is added only when the owner is visible, the same condition under which
    // rcOwner was read.
    if (hOwner && ::IsWindowVisible(hOwner))
        fault += ", owner's " + PointText(Centre(rcOwner));
    return fault;
}
