/*
 * Tests TranslateDialog on plain Win32 windows. The caption and each direct child's text are
 * replaced by their translation for the current language, including the accelerator form. Empty
 * texts and texts with no entry stay as they are, and controls inside a child are not touched.
 * With no table loaded, nothing changes. Window builds a top-level STATIC window with child ids 10
 * to 16. panel holds inner, so the same "Hello" appears at two depths.
 */
#include "LocFixture.h"
#include "TranslateDialog.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// Text longer than 255 wide characters is cut, which is enough for these short texts.
std::wstring TextOf(HWND h)
{
    wchar_t buf[256] = {};
    GetWindowTextW(h, buf, 256);
    return buf;
}

// A top-level window with controls, one of which holds a control of its own.
struct Window {
    Window()
    {
        top = CreateWindowExW(0, L"STATIC", L"Caption", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                              nullptr, nullptr);
        label = Child(top, L"STATIC", L"Hello", 10);
        button = Child(top, L"BUTTON", L"&Rescan", 11);
        edit = Child(top, L"EDIT", L"", 12);
        progress = Child(top, L"BUTTON", L"Progress", 13);
        unknown = Child(top, L"STATIC", L"Not in the table", 14);
        // panel and inner both carry "Hello", the label's text, so the only difference between
        // them is their depth.
        panel = Child(top, L"STATIC", L"Hello", 15);
        inner = Child(panel, L"BUTTON", L"Hello", 16);
    }
    ~Window() { DestroyWindow(top); }
    static HWND Child(HWND parent, const wchar_t* cls, const wchar_t* text, int id)
    {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, parent, (HMENU)(INT_PTR)id,
                               nullptr, nullptr);
    }
    HWND top, label, button, edit, progress, unknown, panel, inner;
};

} // namespace

TEST_F(LocTest, DialogCaptionAndDirectChildrenAreTranslated)
{
    Load(kToolLoc);
    SetCurrentLanguage(1041);
    Window w;
    ASSERT_NE(nullptr, w.top);
    TranslateDialog(w.top);
    EXPECT_EQ(L"表示", TextOf(w.top));
    EXPECT_EQ(L"こんにちは", TextOf(w.label));
    EXPECT_EQ(L"再検索(&R)", TextOf(w.button));
    EXPECT_EQ(L"", TextOf(w.edit));
    EXPECT_EQ(L"%s進行%n", TextOf(w.progress)); // shown as text
    EXPECT_EQ(L"Not in the table", TextOf(w.unknown));
    EXPECT_EQ(L"こんにちは", TextOf(w.panel));
    // Controls inside a child are left to that child.
    EXPECT_EQ(L"Hello", TextOf(w.inner));
}

TEST_F(LocTest, DialogWithoutTableStaysEnglish)
{
    // The table was cleared in SetUp and nothing is loaded, so the Japanese language has no
    // entries to use.
    SetCurrentLanguage(1041);
    Window w;
    TranslateDialog(w.top);
    EXPECT_EQ(L"Caption", TextOf(w.top));
    EXPECT_EQ(L"Hello", TextOf(w.label));
}
