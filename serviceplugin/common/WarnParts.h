#pragma once
// The two parts whose wear the user side watches, with what the user
// acknowledged (kept in the per-user key) and the counter that keeps a
// second dialog of the same part away.
#include <windows.h>

#include <stdint.h>

struct WarnPart {
    const wchar_t* name;       // "Roller" / "Pad"
    const wchar_t* dialog;     // "UserMessageDlg" / "UserMessageDlg1"
    const wchar_t* timeValue;  // "Roller Reset Time", REG_QWORD
    const wchar_t* flagValue;  // "Not display any more Roller", REG_DWORD
    int64_t acknowledgedTime;
    DWORD noDisplay;
    volatile LONG busy;  // taken by compare-exchange around one check of the part
    int32_t (*fresh)();
    void (*setFresh)(int32_t);
    int32_t (*count)();
    int32_t (*threshold)();
    int64_t (*resetTime)();
};

WarnPart& RollerPart();
WarnPart& PadPart();

// Both parts' values from the user key; a value that cannot be read is 0.
// A part whose dialog is up keeps its values.
void ReadAcknowledgements(HKEY hUserKey);
void WriteAcknowledgement(HKEY hUserKey, const WarnPart& part);
