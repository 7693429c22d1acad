#pragma once
// What the stand-in does with one request block handed to SendASPI32Command.
#include <windows.h>

// Answers the request's status: SS_PENDING when an execute request will
// complete later on another thread and set its event.
DWORD HandleAspiRequest(void* pSrb);
