#pragma once
// Resources of the page in the user's language (the candidates and the
// string reader are shared with the plug-ins).
#include "StringByLanguage.h"

#include <windows.h>

// Dialog template nId in the first candidate language; null when none has it.
const DLGTEMPLATE* FindDialogTemplate(HMODULE hModule, UINT nId);
const DLGTEMPLATE* FindDialogTemplate(HMODULE hModule, UINT nId, LANGID userLanguage);

// Loads a string of any length up to 1024 characters: the buffer starts at
// 32 characters and doubles while the string fills it to within 2. The
// caller frees the result with LocalFree; null when the string is missing.
LPWSTR LoadResString(HMODULE hModule, UINT nId);

// Message box with string nId in the user's language, captioned with the
// model's caption; fallback text when the string is missing.
int ShowMessage(HWND hOwner, UINT nId, UINT uType, LPCWSTR pszFallback = NULL);
