#pragma once
// The serial number the factory tool writes: the operator's entry cut to
// its last eight characters, stored as a 16-byte field of the counter page.
#include "CString.h"
#include <windows.h>

enum { FactorySerialLength = 8, FactorySerialFieldSize = 16 };

// FALSE for an entry shorter than eight characters. Otherwise *pKept gets
// its last eight characters and field the 16 bytes to store: those
// characters, then zero bytes.
BOOL MakeFactorySerialField(const CString& strEntry, CString* pKept, BYTE field[FactorySerialFieldSize]);
