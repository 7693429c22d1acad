#pragma once
// One command block through a still-image device's escape code 1 in the
// packed form: the request carries the data-out bytes, the reply brings the
// status and the data-in bytes. Shared by every caller that holds an
// IStiDevice of its own (the property page, the service plug-ins).
#include <windows.h>
#include <sti.h>

#include <stdlib.h>
#include <string.h>

#include "PassThrough.h"

// Sends the block; false when the records cannot be built (too long,
// out of memory), else true with the device's status word in *pStatus.
// The escape's own result is not examined: the status word tells.
inline bool EscapePackedBlock(IStiDevice* pDevice, const BYTE* pCdb, DWORD dwCdbLength, void* pData,
                              DWORD dwDataLength, uint32_t mode, uint32_t* pStatus)
{
    const size_t requestSize = PassThroughRequestSize(mode, dwDataLength);
    const size_t replySize = PassThroughReplySize(mode, dwDataLength);
    if (requestSize == 0 || replySize == 0 || (mode != PassThroughNoData && dwDataLength && !pData))
        return false;
    void* request = calloc(1, requestSize);
    void* reply = calloc(1, replySize);
    bool built = request && reply &&
                 BuildPassThroughRequest(request, requestSize, mode, pCdb, dwCdbLength,
                                         mode == PassThroughDataOut ? pData : NULL, dwDataLength);
    if (built) {
        DWORD dwActual = 0;
        pDevice->Escape(EscapePassThrough, request, (DWORD)requestSize, reply, (DWORD)replySize, &dwActual);
        *pStatus = PassThroughStatusWord(reply);
        if (mode == PassThroughDataIn && dwDataLength > 0)
            memcpy(pData, static_cast<BYTE*>(reply) + PassThroughReplyHeader, dwDataLength);
    }
    free(request);
    free(reply);
    return built;
}
