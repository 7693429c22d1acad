/*
 * Chooses which connected pipe instance to close when none is left listening, scanning every state
 * once.
 */
#include "PipeInstanceStates.h"

int ConnectionToClose(const PipeInstanceState* states, int count, DWORD now, DWORD graceMs)
{
    int quietest = -1;
    DWORD longest = 0;
    for (int i = 0; i < count; ++i) {
        switch (states[i].kind) {
        case PipeInstanceState::Listening:
        case PipeInstanceState::Closing:
            // Returns at once, even after a quiet one was found.
            return -1;
        case PipeInstanceState::Quiet: {
            // Unsigned: right across the tick count's wrap.
            const DWORD quiet = now - states[i].quietSince;
            // E.g. now 100 and quietSince 0xFFFFFF00 give 356 ms quiet; ties keep the lower index.
            if (quiet >= graceMs && (quietest < 0 || quiet > longest)) {
                quietest = i;
                longest = quiet;
            }
            break;
        }
        case PipeInstanceState::Busy:
            break;
        }
    }
    return quietest;
}
