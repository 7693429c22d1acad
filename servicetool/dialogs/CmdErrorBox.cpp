#include "CmdErrorBox.h"
#include "AfxMessageBox.h"

void ShowCmdErrorBox(CCmdError* e)
{
    CCmdErrorPtr error(e);
    AfxMessageBox(error->GetErrorMessage(), MB_OK);
}
