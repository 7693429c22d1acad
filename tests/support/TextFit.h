#pragma once
// What a person sees of a dialog's texts and where the dialog opens, for
// dialog tests: every visible label, button, check box, radio button and
// drop-down list of a window is measured in its own font (WM_GETFONT) and
// compared with the room its control gives the text, less a tenth kept
// spare for a wider substitute face.
//
//   for (const std::string& cut : ClippedTexts(hDlg))
//       ADD_FAILURE() << cut;
//   EXPECT_EQ("", CentringFault(hDlg));
//
// Call from any thread of the dialog's process (the fonts are the
// process's own); the window's thread must be taking messages.
#include <windows.h>
#include <string>
#include <vector>

// One line per visible control of hWnd (at any depth) whose text does not
// fit with a tenth of its width spare: its class, id, text, the text's size
// and the room.
std::vector<std::string> ClippedTexts(HWND hWnd);

// Empty when the window's centre lies on its owner's centre or on the
// centre of the work area of its monitor (within a few pixels); otherwise
// where it lies and where it would be centred.
std::string CentringFault(HWND hWnd);

// A control's text as drawn: "&&" shows one '&', a lone '&' marks the next
// character and is not drawn.
std::string WithoutPrefixMarks(const std::string& text);
