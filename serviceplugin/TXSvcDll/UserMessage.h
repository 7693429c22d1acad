#pragma once
// TXSvc's user-side warning process: rundll32 runs EntryPointUserMessage in
// the signed-in user's session; a hidden window's timer looks at the shared
// record and shows the roller or pad warning when its count is due.
#include <windows.h>

#include <stdint.h>

#include <string>

// One part whose wear is watched: its acknowledgement (kept in the user's
// key) and the counter that keeps a second dialog of it away.
struct WarnPart {
    const wchar_t* name;          // "Roller" / "Pad" in log lines and values
    const wchar_t* dialog;        // "UserMessageDlg" / "UserMessageDlg1"
    const wchar_t* timeValue;     // "Roller Reset Time"
    const wchar_t* flagValue;     // "Not display any more Roller"
    int64_t acknowledgedTime;
    DWORD noDisplay;
    volatile LONG busy;
    int32_t (*fresh)();
    void (*setFresh)(int32_t);
    int32_t (*count)();
    int32_t (*threshold)();
    int64_t (*resetTime)();
};

WarnPart& RollerPart();
WarnPart& PadPart();

// The roller or pad check of one timer tick; owner: the hidden window.
void DisplayWarningMessageDialogFor(WarnPart& part, HWND owner);

// Runs a dialog of the module for the user's language, its primary
// language, then English; by name when none is found.
INT_PTR ShowDialogByLanguage(HMODULE module, const wchar_t* name, HWND owner, DLGPROC proc, LPARAM param);
// String `id` of the module in the same language order; empty when missing.
// At most 1024 characters.
std::wstring LoadStringByLanguage(HMODULE module, UINT id);
// The text with its first "%s" replaced (never used as a format).
std::wstring ReplaceFirstPlaceholder(const std::wstring& text, const std::wstring& value);
