/*
 * Message boxes for a caught device error, which is deleted once shown, and for a system error
 * with its file path.
 */
#include "CmdErrorBox.h"
#include "AfxMessageBox.h"
#include "SystemErrorText.h"

void ShowCmdErrorBox(CCmdError* e)
{
    CCmdErrorPtr error(e);
    AfxMessageBox(error->GetErrorMessage(), MB_OK);
}

void ShowSystemErrorBox(DWORD dwError, const char* pszPath)
{
    AfxMessageBox(SystemErrorText(dwError, pszPath), MB_OK);
}
