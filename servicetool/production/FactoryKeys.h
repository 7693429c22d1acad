#pragma once
// What a key pressed in the factory tool does, decided before the dialog's
// own key handling.
#include <windows.h>

enum {
    FactoryKeyPass = 0,      // the dialog handles the key as usual
    FactoryKeySwallow = -1,  // nothing happens
};

// The command (a button id) a key-down runs, or FactoryKeyPass or
// FactoryKeySwallow. In the serial number edit Enter runs "1 : Set" and
// every other key is the edit's; elsewhere keypad 1 to 7 run the buttons 1
// to 7, keypad 9 closes, and Enter, Esc and keypad 8 are swallowed.
int FactoryKeyCommand(UINT vk, BOOL bInSerialEdit);
