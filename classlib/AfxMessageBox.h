#pragma once
// Message boxes of the class library. The owner is the dialog that runs
// modally on the calling thread (or the thread's active window), so the box
// is modal to what the user is looking at.
#include <windows.h>
#include "CString.h"

int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// Text from the string table of the resource module.
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);

// Caption of message boxes that name none: the caption set here, else the
// application object's name (AfxGetAppName), else the program's file name
// without its extension.
void AfxSetMessageBoxCaption(LPCSTR lpszCaption);
CString AfxGetMessageBoxCaption();

// Shows a box owned by hWndOwner (null: as AfxMessageBox chooses); a null
// caption is the caption above. OK and OK/Cancel boxes without an icon get
// the exclamation mark, Yes/No boxes the question mark.
int AfxShowMessageBox(HWND hWndOwner, LPCSTR lpszText, LPCSTR lpszCaption, UINT nType);

// A box without owner from any thread (a worker's report); a null caption is
// the system's own. The test hook lists the threads showing one, so that a
// test can find and answer it.
int AfxWorkerMessageBox(LPCSTR lpszText, LPCSTR lpszCaption = nullptr, UINT nType = MB_OK);

// A worker's box owned by a window of another thread (the dialog it works
// for); listed for the test hook like AfxWorkerMessageBox. A null caption is
// the caption above.
int AfxOwnedWorkerMessageBox(HWND hWndOwner, LPCSTR lpszText, LPCSTR lpszCaption = nullptr, UINT nType = MB_OK);
