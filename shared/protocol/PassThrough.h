#pragma once
// Records of the still-image driver's escape interface, shared by the tool,
// the property page, the service plug-ins and the emulated scanner.
//
// Escape code 1 carries one command block. Two record forms exist:
// - the packed form: the request holds the data-out bytes and the reply
//   holds the status and the data-in bytes (a 32-bit process under WOW64,
//   and every 64-bit process);
// - the by-reference form: a 32-byte request pointing into the caller's
//   memory, which only a 32-bit driver can follow (32-bit Windows).
// Words are little-endian; the command block inside is big-endian as always.
//
// Header-only and free of the class library so that every deliverable can
// include it.
#include <cstddef>
#include <cstdint>
#include <cstring>

enum : uint32_t {
    EscapePassThrough = 1,
    EscapeInterfaceType = 2,
    EscapeUsbCommandSequence = 3,
    EscapeDeviceStatus = 0x8001,
};

// Request mode: direction of the data phase.
enum : uint32_t {
    PassThroughNoData = 0,
    PassThroughDataIn = 1,   // device to host
    PassThroughDataOut = 2,  // host to device
};

const uint32_t PassThroughStatusGood = 1;  // any other status word is a failure
const uint32_t InterfaceTypeUsb = 1;
const size_t PassThroughMaxCdb = 10;

#pragma pack(push, 1)

struct PassThroughStatus {
    uint32_t dwStatus;
    uint8_t reserved[64];
};

// Packed request; data[] grows to the data-out length when more than four
// bytes go out.
struct PassThroughRequest {
    uint32_t dwMode;
    uint8_t cdb[10];
    uint16_t wCdbLength;
    uint32_t dwReserved;
    uint32_t dwDataLength;
    uint8_t data[4];
};

// Packed reply; data[] grows to the read length when four or more bytes
// come in.
struct PassThroughReply {
    PassThroughStatus status;
    uint8_t data[4];
};

#if UINTPTR_MAX == 0xFFFFFFFFu
// By-reference request: only meaningful where pointers are 32 bits wide.
struct PassThroughRequestByRef {
    uint32_t dwMode;
    uint8_t cdb[10];
    uint16_t wCdbLength;
    uint32_t dwDataLength;
    void* pData;
    PassThroughStatus* pStatus;
    uint32_t dwReserved;
};
static_assert(sizeof(PassThroughRequestByRef) == 32, "by-reference request is 32 bytes");
#endif

#pragma pack(pop)

static_assert(sizeof(PassThroughStatus) == 68, "status is 68 bytes");
static_assert(sizeof(PassThroughRequest) == 28, "packed request header is 28 bytes");
static_assert(offsetof(PassThroughRequest, wCdbLength) == 14, "layout");
static_assert(offsetof(PassThroughRequest, dwDataLength) == 20, "layout");
static_assert(sizeof(PassThroughReply) == 72, "smallest reply is 72 bytes");

const size_t PassThroughRequestHeader = offsetof(PassThroughRequest, data);  // 24
const size_t PassThroughReplyHeader = offsetof(PassThroughReply, data);      // 68

// Largest data length whose record size still fits a 32-bit size argument.
const uint32_t PassThroughMaxData = 0xFFFFFFFFu - 72;

// Size of the packed request: 28 bytes, or data length + 24 when more than
// four bytes go out. 0 when the length cannot be carried.
inline size_t PassThroughRequestSize(uint32_t mode, uint32_t dataLength)
{
    if (dataLength > PassThroughMaxData)
        return 0;
    if (mode == PassThroughDataOut && dataLength > 4)
        return (size_t)dataLength + PassThroughRequestHeader;
    return sizeof(PassThroughRequest);
}

// Size of the packed reply: data length + 68 when four or more bytes are
// read, else 72. 0 when the length cannot be carried.
inline size_t PassThroughReplySize(uint32_t mode, uint32_t dataLength)
{
    if (dataLength > PassThroughMaxData)
        return 0;
    if (mode == PassThroughDataIn && dataLength >= 4)
        return (size_t)dataLength + PassThroughReplyHeader;
    return sizeof(PassThroughReply);
}

// Mode for a data pointer and a direction, as the executors choose it.
inline uint32_t PassThroughModeFor(const void* data, bool out)
{
    if (!data)
        return PassThroughNoData;
    return out ? PassThroughDataOut : PassThroughDataIn;
}

// Fills a packed request into buf (bufSize bytes, at least
// PassThroughRequestSize). The whole buffer is zeroed first. dataOut is used
// for mode 2 only. False when the block or the buffer does not fit.
inline bool BuildPassThroughRequest(void* buf, size_t bufSize, uint32_t mode,
                                    const uint8_t* cdb, size_t cdbLength,
                                    const void* dataOut, uint32_t dataLength)
{
    size_t need = PassThroughRequestSize(mode, dataLength);
    if (!buf || need == 0 || bufSize < need || cdbLength > PassThroughMaxCdb || (cdbLength && !cdb))
        return false;
    if (mode == PassThroughDataOut && dataLength && !dataOut)
        return false;
    std::memset(buf, 0, bufSize);
    PassThroughRequest head = {};
    head.dwMode = mode;
    if (cdbLength)
        std::memcpy(head.cdb, cdb, cdbLength);
    head.wCdbLength = (uint16_t)cdbLength;
    head.dwDataLength = mode == PassThroughNoData ? 0 : dataLength;
    std::memcpy(buf, &head, PassThroughRequestHeader);
    if (mode == PassThroughDataOut && dataLength)
        std::memcpy((uint8_t*)buf + PassThroughRequestHeader, dataOut, dataLength);
    return true;
}

// A packed request as a device sees it.
struct PassThroughRequestView {
    uint32_t mode;
    uint8_t cdb[10];
    uint16_t cdbLength;
    uint32_t dataLength;
    const uint8_t* dataOut;  // mode 2: dataLength bytes; else null
};

// Checks and reads a packed request of size bytes. False for a record too
// short for its header or for the data it announces, an unknown mode, or a
// block length outside 1..10.
inline bool ParsePassThroughRequest(const void* buf, size_t size, PassThroughRequestView* view)
{
    if (!buf || !view || size < sizeof(PassThroughRequest))
        return false;
    PassThroughRequest head;
    std::memcpy(&head, buf, sizeof head);
    if (head.dwMode > PassThroughDataOut || head.wCdbLength == 0 || head.wCdbLength > PassThroughMaxCdb)
        return false;
    if (head.dwDataLength > PassThroughMaxData)
        return false;
    if (head.dwMode == PassThroughDataOut && size < PassThroughRequestSize(head.dwMode, head.dwDataLength))
        return false;
    view->mode = head.dwMode;
    std::memcpy(view->cdb, head.cdb, sizeof view->cdb);
    view->cdbLength = head.wCdbLength;
    view->dataLength = head.dwDataLength;
    view->dataOut = head.dwMode == PassThroughDataOut ? (const uint8_t*)buf + PassThroughRequestHeader : nullptr;
    return true;
}

// Status word of a status record or of the start of a reply.
inline uint32_t PassThroughStatusWord(const void* status)
{
    uint32_t w;
    std::memcpy(&w, status, sizeof w);
    return w;
}
