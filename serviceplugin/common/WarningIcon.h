#pragma once
// The warning dialogs' icon: a 32 x 32 child of the frame 1000 that paints
// the system warning icon.
#include <windows.h>

void AddWarningIcon(HWND hDlg);
