#pragma once
// Resources of the page in the user's language: the user's default
// language exactly, then its primary language with the default sublanguage,
// then English (1033).
#include <windows.h>

const LANGID FallbackLanguage = 1033;

// The three languages tried, in order.
void LanguageCandidates(LANGID userLanguage, LANGID out[3]);

// Whether the module has this resource in exactly this language.
BOOL HasResourceLanguage(HMODULE hModule, LPCWSTR pszType, LPCWSTR pszName, LANGID language);

// String nId from the first candidate language whose string table holds
// its block; the plain LoadStringW when none does. Characters copied
// (terminator excluded).
int LoadStringByLanguage(HMODULE hModule, UINT nId, LPWSTR pszBuffer, int cchBuffer);
int LoadStringByLanguage(HMODULE hModule, UINT nId, LANGID userLanguage, LPWSTR pszBuffer, int cchBuffer);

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
