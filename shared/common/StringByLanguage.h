#pragma once
// Resources of a module in the user's language: the user's language
// exactly, then its primary language with the default sublanguage, then
// English (1033). A language counts only when the module has the resource
// in exactly that language (the loader's own search would hand back
// another one).
#include <windows.h>

const LANGID FallbackLanguage = 1033;

// The three languages tried, in order.
void LanguageCandidates(LANGID userLanguage, LANGID out[3]);

// Whether the module has this resource in exactly this language.
BOOL HasResourceLanguage(HMODULE hModule, LPCWSTR pszType, LPCWSTR pszName, LANGID language);

// The resource in the first candidate language that has it; null when none
// does. *pcb (optional) gets its size.
const void* LockResourceByLanguage(HMODULE hModule, LPCWSTR pszType, LPCWSTR pszName, LANGID userLanguage,
                                   DWORD* pcb);

// String nId from the first candidate language whose string table holds
// its block; the plain LoadStringW when none does. Characters copied
// (terminator excluded).
int LoadStringByLanguage(HMODULE hModule, UINT nId, LPWSTR pszBuffer, int cchBuffer);
int LoadStringByLanguage(HMODULE hModule, UINT nId, LANGID userLanguage, LPWSTR pszBuffer, int cchBuffer);
