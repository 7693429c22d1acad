#pragma once
// What each instance of a job pipe is doing, and which connection goes when
// a client has taken the last instance that was listening.
#include <windows.h>

struct PipeInstanceState {
    enum Kind {
        Listening,  // waiting for a client
        Quiet,      // connected, between whole codes
        Busy,       // connected, in the middle of a code or its reply
        Closing,    // chosen to be closed for a waiting client
    };
    Kind kind;
    DWORD quietSince;  // tick count at which it became quiet
};

// The instance whose connection to close so that an instance listens again,
// or -1. Nothing is closed while an instance listens or one is being closed
// already. Otherwise the connection quiet longest goes, once it has been
// quiet for `graceMs`: one that has just connected or just had its reply is
// about to speak or to go. Never one that is busy.
int ConnectionToClose(const PipeInstanceState* states, int count, DWORD now, DWORD graceMs);
