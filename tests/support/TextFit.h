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
#include <mutex>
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

// One line per visible control of hControl's window (at any depth, other
// than hControl's parents and children) whose rectangle meets hControl's:
// its class, id, text and place. Empty when nothing lies over it.
std::vector<std::string> ControlsOver(HWND hControl);

// Every text set into a control of the program's own dialogs on the thread
// that constructs it (the system's file dialogs and message boxes are not
// the program's), measured the moment it is set, as ClippedTexts measures a
// control: a progress text
// that is gone a second later is read too, and a blinking one whenever it is
// shown. Construct it on the dialogs' thread, before they open; one at a
// time.
//
//   ShownTextFit shown;
//   RunModalScript(...);
//   for (const std::string& cut : shown.Cuts())
//       ADD_FAILURE() << cut;
class ShownTextFit {
public:
    ShownTextFit();
    ~ShownTextFit();
    ShownTextFit(const ShownTextFit&) = delete;
    ShownTextFit& operator=(const ShownTextFit&) = delete;

    // What did not fit, one line per text, as ClippedTexts says it.
    std::vector<std::string> Cuts() const;
    // Every text set into a control meant to be seen, in order (blank ones
    // left out).
    std::vector<std::string> Texts() const;

private:
    static LRESULT CALLBACK Hook(int nCode, WPARAM wParam, LPARAM lParam);
    void Note(HWND hWnd);

    HHOOK m_hHook = nullptr;
    mutable std::mutex m_lock;
    std::vector<std::string> m_cuts;
    std::vector<std::string> m_texts;
};
