#pragma once
// The shell's folder chooser, behind a seam a test replaces: a test
// installs a function that answers in the chooser's place.
#include "CString.h"

#include <windows.h>

enum {
    FolderChosen = 1,     // path holds the folder
    FolderCancelled = 0,
    FolderWithoutPath = -1,  // the chosen item is no file-system folder;
                             // GetLastError tells why
};

// Shows the chooser with this title and BIF_... flags, owned by hWndOwner.
int AfxChooseFolder(HWND hWndOwner, LPCSTR lpszTitle, UINT nFlags, CString& path);

typedef int (*AFX_FOLDER_CHOOSER)(HWND hWndOwner, LPCSTR lpszTitle, UINT nFlags, CString& path);
// Test seam: answers AfxChooseFolder from now on (null: the shell's).
void AfxSetFolderChooser(AFX_FOLDER_CHOOSER pfnChooser);
