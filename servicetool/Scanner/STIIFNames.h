#pragma once
// How the still-image transport recognises the scanner among the still-image
// devices: by the friendly (local) name that the driver's setup gave it.
#include <windows.h>

// Bytes kept of a device's local name, terminator included.
const int StiLocalNameBytes = 256;
// The prefix that marks an accepted name as a still-image one.
extern const char StiAcceptedPrefix[];  // "STI\"

// True when pszAccepted starts with "STI\" and the local name begins with
// the rest of it, byte for byte. "STI\" alone matches every device.
BOOL StiAcceptedNameMatches(const char* pszAccepted, const char* pszLocalName);

// The local name in the ANSI code page, cut to StiLocalNameBytes - 1 bytes;
// empty when the device has none or it cannot be converted.
void StiLocalNameToAnsi(LPCWSTR pszLocalName, char (&szOut)[StiLocalNameBytes]);

// The internal name in the ANSI code page; FALSE when it is not terminated
// within its field or cannot be converted.
BOOL StiInternalNameToAnsi(const WCHAR* pszInternalName, int nFieldChars, char* pszOut, int cbOut);
