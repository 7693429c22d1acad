/*
 * Sends the caller's block and, only when its status is not good, one REQUEST SENSE through the
 * same transport into a local buffer. The sense is gathered on the stack and copied out once at
 * the end.
 */
#include "CommandWithSense.h"

#include "CommandBlocks.h"
#include "PassThrough.h"

#include <string.h>

// The reply buffer is sized by CommandSense::Size, so it must equal the allocation length in byte
// 4 of the REQUEST SENSE block (14), or the device would answer more or fewer bytes than the
// buffer holds.
static_assert(CommandSense::Size == TxCdb::RequestSenseLength, "sense buffer holds the whole reply");

CommandOutcome SendCommandWithSense(BlockTransport send, void* pContext, const BYTE* pCdb, DWORD dwCdbLength,
                                    void* pData, DWORD dwDataLength, int nDirection, CommandSense* pSense)
{
    CommandSense sense;
    memset(&sense, 0, sizeof sense);
    uint32_t status = 0;
    CommandOutcome outcome = CommandNotSent;
    if (send(pContext, pCdb, dwCdbLength, pData, dwDataLength, nDirection, &status)) {
        outcome = status == PassThroughStatusGood ? CommandGood : CommandRefused;
        if (outcome == CommandRefused) {
            // Straight through the transport, never through this function:
            // a refused REQUEST SENSE ends here.
            uint32_t senseStatus = 0;
            BYTE reply[CommandSense::Size] = {};
            if (send(pContext, TxCdb::RequestSense, sizeof TxCdb::RequestSense, reply, sizeof reply, 1,
                     &senseStatus) &&
                senseStatus == PassThroughStatusGood) {
                memcpy(sense.data, reply, sizeof reply);
                sense.read = true;
            }
        }
    }
    // The caller gets the cleared sense even when the block was good or never sent, so stale sense
    // from an earlier call never remains in *pSense.
    if (pSense)
        *pSense = sense;
    return outcome;
}
