/*
 * Wraps the language-aware resource lookup for dialogs and strings. When no template is found, it
 * falls back to the system's own lookup by name.
 */
#include "ResourceByLanguage.h"
#include "StringByLanguage.h"

INT_PTR ShowDialogByLanguage(HMODULE module, const wchar_t* name, HWND owner, DLGPROC proc, LPARAM param)
{
    const void* templ =
        LockResourceByLanguage(module, MAKEINTRESOURCEW(5) /* RT_DIALOG */, name, GetUserDefaultLangID(), NULL);
    if (templ)
        return DialogBoxIndirectParamW(module, static_cast<LPCDLGTEMPLATEW>(templ), owner, proc, param);
    return DialogBoxParamW(module, name, owner, proc, param);
}

std::wstring LoadStringByLanguage(HMODULE module, UINT id)
{
    WCHAR text[1024 + 1];
    // n counts the characters copied. Zero or a negative answer gives an empty string.
    const int n = LoadStringByLanguage(module, id, GetUserDefaultLangID(), text, (int)(sizeof text / sizeof text[0]));
    return std::wstring(text, n > 0 ? (size_t)n : 0);
}

std::wstring ReplaceFirstPlaceholder(const std::wstring& text, const std::wstring& value)
{
    const size_t at = text.find(L"%s");
    if (at == std::wstring::npos)
        return text;
    // Only the first placeholder changes: "%s of %s" with "5" gives "5 of %s".
    return text.substr(0, at) + value + text.substr(at + 2);
}
