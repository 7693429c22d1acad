// The page in the user's language: run once per locale (see CMakeLists),
// with TX_EXPECT_LANGID naming the language whose resources the page must
// show. The reference is that language's own template and strings in
// ZdkCPL.dll.
#include "PageFixture.h"

#include "LanguageResources.h"

const wchar_t* const kEnglishNotes[4] = {};

namespace {

INT_PTR CALLBACK ReferenceProc(HWND, UINT msg, WPARAM, LPARAM)
{
    return msg == WM_INITDIALOG;
}

LANGID ExpectedLanguage()
{
    wchar_t text[16] = L"";
    GetEnvironmentVariableW(L"TX_EXPECT_LANGID", text, 16);
    return (LANGID)_wtoi(text);
}

const DLGTEMPLATE* ExactTemplate(HMODULE hDll, LANGID language)
{
    if (!HasResourceLanguage(hDll, MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(109), language))
        return nullptr;
    HRSRC r = FindResourceExW(hDll, MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(109), language);
    return r ? (const DLGTEMPLATE*)LockResource(LoadResource(hDll, r)) : nullptr;
}

std::wstring ExactString(HMODULE hDll, UINT id, LANGID language)
{
    wchar_t buf[1024] = L"";
    // The user's language here is the wanted one exactly.
    LoadStringByLanguage(hDll, id, language, buf, 1024);
    return buf;
}

const int kTexts[] = {1000, 1002, 1011, 1001, 1003};

}  // namespace

TEST_F(PageSheet, ShowsTheResourcesOfTheUsersLanguage)
{
    const LANGID expected = ExpectedLanguage();
    ASSERT_NE(0, expected) << "run with TX_EXPECT_LANGID";
    HMODULE hDll = GetModuleHandleW(L"ZdkCPL.dll");
    ASSERT_NE(nullptr, hDll);
    const DLGTEMPLATE* reference = ExactTemplate(hDll, expected);
    ASSERT_NE(nullptr, reference);
    // The page template is a child window's.
    HWND hParent = CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, hParent);
    HWND hRef = CreateDialogIndirectParamW(hDll, reference, hParent, ReferenceProc, 0);
    ASSERT_NE(nullptr, hRef);
    HWND hEnglish = CreateDialogIndirectParamW(hDll, ExactTemplate(hDll, 1033), hParent, ReferenceProc, 0);
    ASSERT_NE(nullptr, hEnglish);
    std::wstring firstNote = ExactString(hDll, 200, expected);
    ASSERT_FALSE(firstNote.empty());

    ASSERT_TRUE(host.Enumerate());
    RunSheet(host, [&](UiDriver& ui, const Sheet& s) {
        for (int id : kTexts) {
            SCOPED_TRACE(id);
            std::wstring shown = WideText(ui.Control(s.hPage, id));
            std::wstring wanted = WideText(GetDlgItem(hRef, id));
            EXPECT_EQ(Narrow(wanted), Narrow(shown));
            if (expected != 1033 && id != 1001) {
                EXPECT_NE(Narrow(WideText(GetDlgItem(hEnglish, id))), Narrow(shown));
            }
        }
        std::wstring notes = WideText(ui.Control(s.hPage, 1007));
        EXPECT_EQ(Narrow(firstNote), Narrow(notes.substr(0, notes.find(L"\r\n"))));
        ui.Click(s.hSheet, IDCANCEL);
    });
    DestroyWindow(hParent);
}
