#pragma once
// The polls of GetNotification: the scanner's button (KeyBuffer, five reads
// a call) and its card slot (CardSlotStatus, five reads). Each answers the
// event identifier or all zeros.
#include <windows.h>
#include <sti.h>

#include "SvcText.h"

// The identifier that GetNotification answers: TXSvc's ini
// "LaunhZentapGUID", ZDKSVC's built-in one.
void ReadEventGuid(GUID* guid);
extern const GUID kLaunchZentapGuid;

// "{%x-%x-%x-%x%x-%x%x%x%x%x%x}" as the log shows an event.
tstring FormatEventGuidForLog(const GUID& guid);

#ifdef SVC_ZDK
GUID CheckScannerButton(IStiDevice* pDevice, const GUID& event);
#else
GUID CheckScannerButton_1Button(IStiDevice* pDevice, const GUID& event);
#endif
GUID CheckCardSlot(IStiDevice* pDevice, const GUID& event);
