// Templates copied into memory and changed (caption, font) must still make
// the same dialog: every control of the template, at its place.
#include "CDialog.h"
#include "CDialogTemplate.h"
#include "TestResource.h"
#include "UiDriver.h"
#include <gtest/gtest.h>
#include <cstring>
#include <ostream>
#include <vector>

namespace {

struct ExpectedControl {
    int id;
    const char* cls;
    const char* text;
    // Dialog units as in the template; a bound of -1 means only the position is checked on that
    // axis.
    RECT rcDialogUnits; // right or bottom -1: the control sizes itself
};

// The controls of LAYOUT_CONTROLS in classlib_ui_tests.rc, in order.
const ExpectedControl kLayout[] = {
    {IDC_L_LABEL, "Static", "Nam&e:", {7, 9, 47, 17}},
    {IDC_L_EDIT, "Edit", "", {50, 7, 150, 21}},
    {IDC_L_PROGRESS, "msctls_progress32", "", {7, 26, 150, 36}},
    {IDC_L_SLIDER, "msctls_trackbar32", "", {7, 40, 150, 55}},
    {IDC_L_CHECK, "Button", "Chec&k", {7, 60, 67, 70}},
    {IDC_L_LIST, "ListBox", "", {7, 74, 77, 114}},
    {IDC_L_COMBO, "ComboBox", "", {80, 74, 150, -1}},
    {IDC_L_SCROLL, "ScrollBar", "", {7, 118, 137, 128}},
    {IDC_L_SPIN, "msctls_updown32", "", {140, 116, -1, -1}},
    {IDOK, "Button", "OK", {46, 132, 96, 146}},
    {IDCANCEL, "Button", "Cancel", {100, 132, 150, 146}},
};

std::string WindowText(HWND h)
{
    char buf[256] = "";
    GetWindowTextA(h, buf, sizeof buf);
    return buf;
}

std::string ClassName(HWND h)
{
    char buf[64] = "";
    GetClassNameA(h, buf, sizeof buf);
    return buf;
}

// Every control of the layout exists once, in template order, with its
// class, text and place.
void ExpectLayout(HWND hDlg)
{
    std::vector<HWND> children;
    // Walks the dialog's children from the first to the last; the test counts on this order
    // matching the template.
    for (HWND h = GetWindow(hDlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        children.push_back(h);
    // The counts must agree before kLayout can be indexed by child position.
    ASSERT_EQ(std::size(kLayout), children.size());
    for (size_t i = 0; i < children.size(); ++i) {
        const ExpectedControl& e = kLayout[i];
        HWND h = children[i];
        SCOPED_TRACE(e.id);
        EXPECT_EQ(e.id, GetDlgCtrlID(h));
        // Class names are compared without regard to case.
        EXPECT_EQ(0, lstrcmpiA(e.cls, ClassName(h).c_str())) << ClassName(h);
        EXPECT_EQ(e.text, WindowText(h));
        // Place and size are converted separately, as the dialog manager
        // does when it creates the control.
        const RECT& du = e.rcDialogUnits;
        // Width and height go in the left and top members, so each MapDialogRect call rounds them
        // separately; subtracting mapped edges could be a pixel off.
        RECT pos = {du.left, du.top, 0, 0};
        RECT size = {du.right - du.left, du.bottom - du.top, 0, 0};
        MapDialogRect(hDlg, &pos);
        MapDialogRect(hDlg, &size);
        RECT actual;
        GetWindowRect(h, &actual);
        // Screen coordinates become dialog client coordinates, the RECT being read as its two
        // corner POINTs.
        MapWindowPoints(nullptr, hDlg, (POINT*)&actual, 2);
        EXPECT_EQ(pos.left, actual.left);
        EXPECT_EQ(pos.top, actual.top);
        if (du.right >= 0) {
            EXPECT_EQ(size.left, actual.right - actual.left);
        }
        if (du.bottom >= 0) {
            EXPECT_EQ(size.top, actual.bottom - actual.top);
        }
    }
}

struct RebuildCase {
    UINT idTemplate;
    bool bEx;
    const char* originalFace; // null: the template has no font
    WORD originalSize;
    const char* caption;
    const char* face;
    WORD size;
};

// Captions and faces of both parities shift the controls by 2 bytes, which
// the copy must take back to their DWORD boundary.
const RebuildCase kRebuildCases[] = {
    {IDD_LAYOUT_PLAIN, false, "MS Sans Serif", 8, "A", "Tahoma", 10},
    {IDD_LAYOUT_PLAIN, false, "MS Sans Serif", 8, "Ab", "Arial", 12},
    {IDD_LAYOUT_NOFONT, false, nullptr, 0, "Abc", "Tahoma", 9},
    {IDD_LAYOUT_NOFONT, false, nullptr, 0, "Abcd", "Courier New", 8},
    {IDD_LAYOUT_EX, true, "Tahoma", 9, "E", "MS Sans Serif", 8},
    {IDD_LAYOUT_EX, true, "Tahoma", 9, "Extended layout, renamed", "Arial", 11},
};

void PrintTo(const RebuildCase& c, std::ostream* os)
{
    *os << "template " << c.idTemplate << " as \"" << c.caption << "\" in " << c.face << " "
        << c.size;
}

class TemplateRebuild : public ::testing::TestWithParam<RebuildCase> {
};

TEST_P(TemplateRebuild, KeepsEveryControlAtItsPlace)
{
    const RebuildCase& c = GetParam();
    CDialogTemplate dlt;
    ASSERT_TRUE(dlt.Load(c.idTemplate));
    EXPECT_EQ(c.bEx, dlt.IsDialogEx() != FALSE);
    CString face;
    WORD size = 0;
    EXPECT_EQ(c.originalFace != nullptr, dlt.GetFont(face, size) != FALSE);
    if (c.originalFace) {
        EXPECT_STREQ(c.originalFace, face);
        EXPECT_EQ(c.originalSize, size);
    }

    ASSERT_TRUE(dlt.SetCaption(c.caption));
    ASSERT_TRUE(dlt.SetFont(c.face, c.size));
    EXPECT_STREQ(c.caption, dlt.GetCaption());
    ASSERT_TRUE(dlt.GetFont(face, size));
    EXPECT_STREQ(c.face, face);
    EXPECT_EQ(c.size, size);
    // Changing the caption and font must leave the item count unchanged.
    EXPECT_EQ((int)std::size(kLayout), dlt.GetItemCount());

    CDialog dlg;
    // The dialog is built from the changed template in memory, so caption, font and every
    // control's place must come out as edited.
    ASSERT_TRUE(dlg.CreateIndirect(dlt.GetTemplate()));
    EXPECT_EQ(c.caption, WindowText(dlg.m_hWnd));
    EXPECT_EQ(c.face, WindowFontFace(dlg.m_hWnd));
    EXPECT_EQ(c.size, WindowFontPointSize(dlg.m_hWnd));
    ExpectLayout(dlg.m_hWnd);
}

INSTANTIATE_TEST_SUITE_P(Layouts, TemplateRebuild, ::testing::ValuesIn(kRebuildCases));

TEST(DialogTemplate, ExtendedFontKeepsWeightAndItalic)
{
    CDialogTemplate dlt;
    ASSERT_TRUE(dlt.Load(IDD_LAYOUT_EX));
    ASSERT_TRUE(dlt.SetFont("Arial", 10));
    CDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(dlt.GetTemplate()));
    LOGFONTA lf{};
    ASSERT_TRUE(GetObjectA((HFONT)SendMessageA(dlg.m_hWnd, WM_GETFONT, 0, 0), sizeof lf, &lf));
    // IDD_LAYOUT_EX is expected to carry weight 700 and italic; SetFont changes only face and
    // size, so both must survive.
    EXPECT_EQ(700, lf.lfWeight);
    EXPECT_EQ(1, lf.lfItalic);
}

TEST(DialogTemplate, DetachedTemplateFeedsInitModalIndirect)
{
    CDialogTemplate dlt;
    ASSERT_TRUE(dlt.Load(IDD_LAYOUT_NOFONT));
    ASSERT_TRUE(dlt.SetFont("Tahoma", 10));
    // After Detach the template object no longer holds the memory, which is why the test frees the
    // HGLOBAL itself once the dialog has ended.
    HGLOBAL h = dlt.Detach();
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(nullptr, dlt.m_hTemplate);

    CDialog dlg(IDD_LAYOUT_PLAIN); // the in-memory template replaces this one
    ASSERT_TRUE(dlg.InitModalIndirect(h));
    INT_PTR r = RunModalScript([&] { return dlg.DoModal(); },
                               [&](UiDriver& ui) {
                                   HWND hDlg = ui.WaitForDialog("No font");
                                   EXPECT_EQ("Tahoma", WindowFontFace(hDlg));
                                   EXPECT_EQ(10, WindowFontPointSize(hDlg));
                                   ui.Click(hDlg, IDOK);
                               });
    EXPECT_EQ(IDOK, r);
    GlobalFree(h);
}

// A template written byte by byte: DLGTEMPLATEEX (bold italic, Shift-JIS
// character set) or DLGTEMPLATE, the first button carrying creation data.
std::vector<BYTE> BuildTemplate(bool bEx, const wchar_t* caption,
                                const wchar_t* face = L"MS Sans Serif", WORD size = 8)
{
    std::vector<BYTE> v;
    // word writes low byte first, dword writes two words low half first, str writes UTF-16 with a
    // terminating zero, and align pads with zeros to a 4-byte boundary.
    auto word = [&](WORD w) { v.push_back((BYTE)w); v.push_back((BYTE)(w >> 8)); };
    auto dword = [&](DWORD d) { word((WORD)d); word((WORD)(d >> 16)); };
    auto str = [&](const wchar_t* s) { for (; *s; ++s) word((WORD)*s); word(0); };
    auto align = [&] { while (v.size() % 4) v.push_back(0); };
    DWORD style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    if (bEx) {
        // Extended header: version 1, signature 0xFFFF, help id, extended style, style; the plain
        // header is only style and extended style.
        word(1); word(0xFFFF); dword(0); dword(0); dword(style);
    } else {
        dword(style); dword(0);
    }
    word(2);                         // controls
    word(0); word(0); word(120); word(60);
    word(0); word(0);                // no menu, default class
    str(caption);
    // Point size, then for the extended form weight, the italic byte set to 1 and the character
    // set, before the face.
    word(size);
    if (bEx) { word(FW_BOLD); v.push_back(1); v.push_back(SHIFTJIS_CHARSET); }
    str(face);
    for (int i = 0; i < 2; ++i) {
        // Each item must start on a DWORD boundary; no padding follows the last item.
        align();
        DWORD itemStyle = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
        // Extended items put help id, extended style and style first; plain items put style and
        // then extended style.
        if (bEx) { dword(0); dword(0); dword(itemStyle); }
        else { dword(itemStyle); dword(0); }
        word(5); word((WORD)(5 + 20 * i)); word(50); word(14);
        // The control id is a DWORD in the extended form and a WORD in the plain one.
        if (bEx) dword(100 + i); else word((WORD)(100 + i));
        // 0xFFFF followed by the ordinal 0x0080 names the Button class without a string.
        word(0xFFFF); word(0x0080);   // Button by ordinal
        str(i ? L"Second" : L"One");
        // The first button carries a size word of 4 and four data bytes; the second writes a size
        // of 0 and no data.
        if (i == 0) { word(4); for (BYTE b : {0xAA, 0xBB, 0xCC, 0xDD}) v.push_back(b); }
        else word(0);
    }
    return v;
}

class HandBuiltTemplate : public ::testing::TestWithParam<bool> {
};

TEST_P(HandBuiltTemplate, ControlsWithCreationDataSurviveACaptionChange)
{
    bool bEx = GetParam();
    std::vector<BYTE> original = BuildTemplate(bEx, L"Hand");
    {
        CDialogTemplate probe;
        ASSERT_TRUE(probe.SetTemplate((const DLGTEMPLATE*)original.data(), (UINT)original.size()));
        EXPECT_EQ(original.size(), probe.m_dwTemplateSize);
    }
    // The result must be the template as written with the new caption,
    // padding included.
    for (const char* caption : {"H", "Ha", "Han", "Hand"}) {
        SCOPED_TRACE(caption);
        CDialogTemplate dlt;
        ASSERT_TRUE(dlt.SetTemplate((const DLGTEMPLATE*)original.data(), (UINT)original.size()));
        ASSERT_TRUE(dlt.SetCaption(caption));
        std::vector<BYTE> expected = BuildTemplate(bEx, std::wstring(caption, caption + strlen(caption)).c_str());
        ASSERT_EQ(expected.size(), dlt.m_dwTemplateSize);
        // Byte-for-byte comparison, padding included, so the copy must rebuild the same alignment
        // the builder writes.
        EXPECT_EQ(0, memcmp(expected.data(), dlt.GetTemplate(), expected.size()));

        CDialog dlg;
        ASSERT_TRUE(dlg.CreateIndirect(dlt.GetTemplate()));
        EXPECT_EQ("One", WindowText(GetDlgItem(dlg.m_hWnd, 100)));
        EXPECT_EQ("Second", WindowText(GetDlgItem(dlg.m_hWnd, 101)));
    }
}

TEST_P(HandBuiltTemplate, NewFontKeepsTheRestOfTheFontRecord)
{
    bool bEx = GetParam();
    std::vector<BYTE> original = BuildTemplate(bEx, L"Hand");
    // Faces of different lengths; the expected bytes keep the builder's weight, italic and
    // character set, so only face and size may change.
    for (const wchar_t* face : {L"Arial", L"Tahoma", L"MS UI Gothic"}) {
        CDialogTemplate dlt;
        ASSERT_TRUE(dlt.SetTemplate((const DLGTEMPLATE*)original.data(), (UINT)original.size()));
        std::string narrow(face, face + wcslen(face));
        ASSERT_TRUE(dlt.SetFont(narrow.c_str(), 11));
        std::vector<BYTE> expected = BuildTemplate(bEx, L"Hand", face, 11);
        ASSERT_EQ(expected.size(), dlt.m_dwTemplateSize) << narrow;
        EXPECT_EQ(0, memcmp(expected.data(), dlt.GetTemplate(), expected.size())) << narrow;
    }
}

TEST_P(HandBuiltTemplate, TruncatedTemplateIsRejected)
{
    std::vector<BYTE> full = BuildTemplate(GetParam(), L"Hand");
    // Every prefix shorter than the whole template, the empty one included, must be refused, and
    // nothing may be kept from it.
    for (size_t cb = 0; cb < full.size(); ++cb) {
        CDialogTemplate dlt;
        EXPECT_FALSE(dlt.SetTemplate((const DLGTEMPLATE*)full.data(), (UINT)cb)) << cb;
        EXPECT_EQ(nullptr, dlt.m_hTemplate);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, HandBuiltTemplate, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             // Names the two instantiations by template form instead of by
                             // parameter index.
                             return i.param ? std::string("DlgTemplateEx") : std::string("DlgTemplate");
                         });

} // namespace

namespace {

// "カウンタ" and "ＭＳ Ｐゴシック" in code page 932.
const char kJapaneseCaption[] = "\x83\x4A\x83\x45\x83\x93\x83\x5E";
const char kJapaneseFace[] = "\x82\x6C\x82\x72 \x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E";

TEST(DialogTemplate, JapaneseCaptionAndFaceUnderCodePage932)
{
    // The strings are multibyte in code page 932, so the test stops unless that is the system ANSI
    // code page.
    ASSERT_EQ(932u, GetACP());
    CDialogTemplate dlt;
    ASSERT_TRUE(dlt.Load(IDD_LAYOUT_EX));
    ASSERT_TRUE(dlt.SetCaption(kJapaneseCaption));
    ASSERT_TRUE(dlt.SetFont(kJapaneseFace, 9));
    // Caption and face must pass through the template's UTF-16 text and back unchanged.
    EXPECT_STREQ(kJapaneseCaption, dlt.GetCaption());
    CString face;
    WORD size = 0;
    ASSERT_TRUE(dlt.GetFont(face, size));
    EXPECT_STREQ(kJapaneseFace, face);

    CDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(dlt.GetTemplate()));
    EXPECT_EQ(kJapaneseCaption, WindowText(dlg.m_hWnd));
    EXPECT_EQ(kJapaneseFace, WindowFontFace(dlg.m_hWnd));
    ExpectLayout(dlg.m_hWnd);
}

} // namespace
