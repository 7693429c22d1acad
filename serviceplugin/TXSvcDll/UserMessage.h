#pragma once
// TXSvc's user-side warning process: rundll32 runs EntryPointUserMessage in
// the signed-in user's session; a hidden window's timer looks at the shared
// record and shows the roller or pad warning when its count is due.
#include "WarnParts.h"

// The roller or pad check of one timer tick; owner: the hidden window.
void DisplayWarningMessageDialogFor(WarnPart& part, HWND owner);
