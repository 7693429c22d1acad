#pragma once
// Text type of the shared routines. TulmoToolII builds them with 8-bit
// (ANSI) texts, ZdkCPL with UTF-16 texts and the wide system calls: the
// sharedfiles_wide library defines TX_SHARED_WIDE for itself and for whoever
// links it.
#include <windows.h>

#ifdef TX_SHARED_WIDE
typedef wchar_t SFCHAR;
#else
typedef char SFCHAR;
#endif
typedef SFCHAR* LPSFSTR;
typedef const SFCHAR* LPCSFSTR;
