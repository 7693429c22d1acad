#pragma once
// A caught device error shown in a message box with its text, then deleted;
// and a file error shown with the file's path and the system's text.
#include "CmdError.h"

void ShowCmdErrorBox(CCmdError* e);
void ShowSystemErrorBox(DWORD dwError, const char* pszPath);
