#pragma once
// A caught device error shown in a message box with its text, then deleted.
#include "CmdError.h"

void ShowCmdErrorBox(CCmdError* e);
