/*
 * Keeps one record each for the roller and the pad, and moves their acknowledgement values between
 * these records and the per-user registry key. Each record holds the names of its registry values
 * and the counter callbacks from SharedRecord. ReadAcknowledgements refreshes both records from
 * the key, and WriteAcknowledgement stores one of them back. Both functions work on the same
 * static records that RollerPart and PadPart return.
 */
#include "WarnParts.h"
#include "SharedRecord.h"

namespace {

int64_t ReadQword(HKEY hKey, const wchar_t* value)
{
    int64_t data = 0;
    DWORD type = 0, cb = sizeof data;
    // A missing value, a value of another type or a value of another size all read as 0, so a time
    // stored as REG_DWORD counts as never acknowledged.
    if (RegQueryValueExW(hKey, value, NULL, &type, reinterpret_cast<BYTE*>(&data), &cb) != ERROR_SUCCESS ||
        type != REG_QWORD || cb != sizeof data)
        return 0;
    return data;
}

DWORD ReadDword(HKEY hKey, const wchar_t* value)
{
    DWORD data = 0, type = 0, cb = sizeof data;
    if (RegQueryValueExW(hKey, value, NULL, &type, reinterpret_cast<BYTE*>(&data), &cb) != ERROR_SUCCESS ||
        type != REG_DWORD || cb != sizeof data)
        return 0;
    return data;
}

}  // namespace

WarnPart& RollerPart()
{
    // A function-local static, so every caller shares one record; it is built on the first call
    // with acknowledgedTime, noDisplay and busy all 0.
    static WarnPart part = {L"Roller", L"UserMessageDlg", L"Roller Reset Time", L"Not display any more Roller", 0, 0,
                            0, GetRollerFresh, SetRollerFresh, GetRollerCount, GetRollerThreshold,
                            GetRollerResetTime};
    return part;
}

WarnPart& PadPart()
{
    static WarnPart part = {L"Pad", L"UserMessageDlg1", L"Pad Reset Time", L"Not display any more Pad", 0, 0, 0,
                            GetPadFresh, SetPadFresh, GetPadCount, GetPadThreshold, GetPadResetTime};
    return part;
}

void ReadAcknowledgements(HKEY hUserKey)
{
    for (WarnPart* part : {&RollerPart(), &PadPart()}) {
        // While its dialog is up the box holds the user's choice: a re-read
        // would overwrite what was ticked before OK stores it.
        if (part->busy)
            continue;
        part->acknowledgedTime = ReadQword(hUserKey, part->timeValue);
        part->noDisplay = ReadDword(hUserKey, part->flagValue);
    }
}

void WriteAcknowledgement(HKEY hUserKey, const WarnPart& part)
{
    if (!hUserKey)
        return;
    // The results of both writes are ignored; a failed write leaves the key as it was and the
    // in-memory record as set.
    RegSetValueExW(hUserKey, part.flagValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&part.noDisplay),
                   sizeof part.noDisplay);
    RegSetValueExW(hUserKey, part.timeValue, 0, REG_QWORD, reinterpret_cast<const BYTE*>(&part.acknowledgedTime),
                   sizeof part.acknowledgedTime);
}
