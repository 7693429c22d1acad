#pragma once
// One command block and, when the device refuses it, the REQUEST SENSE that
// tells why, both sent through the caller's own transport on the caller's
// thread. The sense belongs to the call: nothing is kept between calls, so
// threads that share a device never take, skip or swallow each other's
// sense, and a failing REQUEST SENSE is never followed by another.
#include <windows.h>

#include <stdint.h>

// Fixed-format sense data as the device answers REQUEST SENSE.
struct CommandSense {
    enum { Size = 14 };
    bool read;        // the REQUEST SENSE was answered
    BYTE data[Size];  // its reply; zeros when it was not
    BYTE Key() const { return (BYTE)(data[2] & 0x0F); }
    BYTE Asc() const { return data[12]; }
    BYTE Ascq() const { return data[13]; }
};

enum CommandOutcome {
    CommandGood,     // the device accepted the block
    CommandRefused,  // the device refused it; the sense says why when read
    CommandNotSent,  // the transport could not send it
};

// Sends one block (nDirection: 0 no data, 1 in, 2 out): false when it could
// not be sent, else true with the device's status word in *pStatus.
typedef bool (*BlockTransport)(void* pContext, const BYTE* pCdb, DWORD dwCdbLength, void* pData, DWORD dwDataLength,
                               int nDirection, uint32_t* pStatus);

// The block, then one REQUEST SENSE when the device refused it. *pSense
// (optional) gets the sense of this block alone, cleared first.
CommandOutcome SendCommandWithSense(BlockTransport send, void* pContext, const BYTE* pCdb, DWORD dwCdbLength,
                                    void* pData, DWORD dwDataLength, int nDirection, CommandSense* pSense);
