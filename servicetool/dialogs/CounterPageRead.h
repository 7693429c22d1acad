#pragma once
// The counter page as the dialogs read it: a fresh, zeroed page buffer.
#include "CByteArray.h"

class CScanner;

// The whole counter page into page (sized and zeroed first); throws the
// device's error.
void ReadCounterPage(CScanner& scanner, CByteArray& page);
