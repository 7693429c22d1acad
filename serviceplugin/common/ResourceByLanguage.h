#pragma once
// Dialogs and strings of a module in the user's language: the user's
// default language, its primary language with the default sublanguage,
// then English (1033).
#include <windows.h>

#include <string>

// Runs the dialog from the template found; by name when none is found.
INT_PTR ShowDialogByLanguage(HMODULE module, const wchar_t* name, HWND owner, DLGPROC proc, LPARAM param);
// String `id`, at most 1024 characters; empty when missing.
std::wstring LoadStringByLanguage(HMODULE module, UINT id);
// The text with its first "%s" replaced: a resource text is never a format.
std::wstring ReplaceFirstPlaceholder(const std::wstring& text, const std::wstring& value);
