#include "ResourceByLanguage.h"

namespace {

const WORD kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);  // 1033

// The user's language, its primary language, then English.
void LanguageOrder(WORD order[3])
{
    const LANGID user = GetUserDefaultLangID();
    order[0] = user;
    order[1] = MAKELANGID(PRIMARYLANGID(user), SUBLANG_DEFAULT);
    order[2] = kEnglish;
}

HRSRC FindByLanguage(HMODULE module, LPCWSTR type, LPCWSTR name)
{
    WORD order[3];
    LanguageOrder(order);
    for (WORD lang : order) {
        if (HRSRC res = FindResourceExW(module, type, name, lang))
            return res;
    }
    return NULL;
}

}  // namespace

INT_PTR ShowDialogByLanguage(HMODULE module, const wchar_t* name, HWND owner, DLGPROC proc, LPARAM param)
{
    HRSRC res = FindByLanguage(module, MAKEINTRESOURCEW(5) /* RT_DIALOG */, name);
    HGLOBAL data = res ? LoadResource(module, res) : NULL;
    const void* templ = data ? LockResource(data) : NULL;
    if (templ)
        return DialogBoxIndirectParamW(module, static_cast<LPCDLGTEMPLATEW>(templ), owner, proc, param);
    return DialogBoxParamW(module, name, owner, proc, param);
}

std::wstring LoadStringByLanguage(HMODULE module, UINT id)
{
    // Strings come in blocks of sixteen, block n + 1 holding ids 16n to 16n + 15.
    HRSRC res = FindByLanguage(module, MAKEINTRESOURCEW(6) /* RT_STRING */, MAKEINTRESOURCEW((id >> 4) + 1));
    HGLOBAL data = res ? LoadResource(module, res) : NULL;
    const WCHAR* p = data ? static_cast<const WCHAR*>(LockResource(data)) : NULL;
    if (!p)
        return std::wstring();
    const DWORD size = SizeofResource(module, res) / sizeof(WCHAR);
    const WCHAR* end = p + size;
    for (UINT i = 0; i < (id & 15); ++i) {
        if (p >= end)
            return std::wstring();
        p += 1 + *p;
    }
    if (p >= end)
        return std::wstring();
    size_t n = *p++;
    if (p + n > end)
        n = (size_t)(end - p);
    if (n > 1024)
        n = 1024;
    return std::wstring(p, n);
}

std::wstring ReplaceFirstPlaceholder(const std::wstring& text, const std::wstring& value)
{
    const size_t at = text.find(L"%s");
    if (at == std::wstring::npos)
        return text;
    return text.substr(0, at) + value + text.substr(at + 2);
}
