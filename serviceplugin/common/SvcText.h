#pragma once
// Text of the plug-ins: one source builds both, TXSvc.dll in UTF-16
// (UNICODE) and ZDKSVC.dll in the ANSI code page (SVC_ZDK). TCHAR is the
// text unit of the build; every formatting is bounded by its buffer.
#include <windows.h>
#include <tchar.h>

#include <string>

typedef std::basic_string<TCHAR> tstring;

// Formats into buf (cch units with the terminating zero). False, with an
// empty text, when the result does not fit.
bool FormatBounded(TCHAR* buf, size_t cch, const TCHAR* format, ...);

// The text after the last backslash.
tstring FileNameOf(const tstring& path);
// The folder of a path, without its trailing backslash; empty without one.
tstring FolderOf(const tstring& path);
