#pragma once
// The user-side warning process: the Run value that starts it for every
// user, and EntryPointInst, which starts it at once. Both use quoted full
// paths: "<system folder>\rundll32.exe" "<plug-in's full path>",EntryPointUserMessage.
#include "SvcText.h"

// False when the line does not fit its 260 characters.
bool GetRundllCommandLineString(TCHAR* buf, size_t cch);
// "TARVO <product> SVC" under HKLM's Run key.
tstring RunValueName();
void RegisterStartUpProgram();
// RegisterStartUpProgram, then the process, not waited for; 0 when it
// cannot be started.
BOOL StartUserSideProcess();
