#pragma once
// The counter page as the dialogs read it: a fresh, zeroed page buffer;
// and the serial number it holds.
#include "CByteArray.h"
#include "CString.h"

class CScanner;

// The whole counter page into page (sized and zeroed first); throws the
// device's error.
void ReadCounterPage(CScanner& scanner, CByteArray& page);

// The 16-byte serial field for text: at most 15 characters, the rest zero.
void MakeSerialNumberField(const char* pszText, BYTE field[16]);
// Reads the page, puts the text in as the serial number and writes the page
// back, with no other command in between; throws the device's error.
void WriteSerialNumberText(CScanner& scanner, const char* pszText);
