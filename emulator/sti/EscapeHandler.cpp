#include "EscapeHandler.h"
#include "EmuScanner.h"
#include "PassThrough.h"

#include <algorithm>
#include <cstring>

using namespace txemu;

namespace {

const uint32_t StatusFailed = 2;

DataDirection DirectionOf(uint32_t mode)
{
    return mode == PassThroughDataIn ? DataDirection::In
         : mode == PassThroughDataOut ? DataDirection::Out
                                      : DataDirection::None;
}

ScsiCommand MakeCommand(uint32_t mode, const uint8_t* cdb, size_t cdbLength, const uint8_t* dataOut,
                        uint32_t dataLength)
{
    ScsiCommand cmd;
    std::memcpy(cmd.cdb, cdb, cdbLength);
    cmd.cdbLength = cdbLength;
    cmd.direction = DirectionOf(mode);
    if (mode == PassThroughDataOut) {
        cmd.dataOut = dataOut;
        cmd.dataOutLength = dataLength;
    } else if (mode == PassThroughDataIn) {
        cmd.readLength = dataLength;
    }
    return cmd;
}

void Describe(LogRecord& rec, const ScsiCommand& cmd, uint32_t mode, uint32_t dataLength, const uint8_t* readArea)
{
    std::memcpy(rec.cdb, cmd.cdb, cmd.cdbLength);
    rec.cdbLength = (uint32_t)cmd.cdbLength;
    rec.mode = mode;
    rec.dataLength = dataLength;
    size_t keep = std::min<size_t>(dataLength, MaxLoggedData);
    if (cmd.dataOut)
        rec.dataOut.assign(cmd.dataOut, cmd.dataOut + keep);
    if (readArea)
        rec.replyIn = ReplyArea::Of(readArea, keep);
}

// A call the device cannot take as it stands: refused as malformed when
// the device is on the bus, as gone when it is not; logged either way.
HRESULT Refuse(ScannerModel& scanner, LogRecord rec, HRESULT malformed)
{
    HRESULT hr = E_FAIL;
    scanner.WithState([&](ScannerState& s) {
        hr = s.device.present ? malformed : EmuDeviceGone;
        rec.result = hr;
        AppendLog(s, std::move(rec));
    });
    return hr;
}

// What the caller of a block that reached the door hears: the device's own
// verdict travels in the status word, so only a device off the bus or out
// of reach fails the call.
HRESULT CallResult(const DeviceAnswer& a)
{
    switch (a.door) {
    case DoorOutcome::Ran: return S_OK;
    case DoorOutcome::NotPresent: return EmuDeviceGone;
    default: return E_FAIL;
    }
}

const int32_t AbsentResult = EmuDeviceGone;

// Packed form: the request carries the data out, the reply the status and
// the data in. Sizes are checked against what the request announces so that
// a short buffer is refused instead of overrun.
HRESULT PassThroughPacked(ScannerModel& scanner, LogRecord rec, const void* in, DWORD inSize, void* out,
                          DWORD outSize, DWORD* actual)
{
    rec.form = RecordForm::Packed;
    PassThroughRequestView req;
    if (!ParsePassThroughRequest(in, inSize, &req) || !out || outSize < PassThroughReplyHeader ||
        (req.mode == PassThroughDataIn && outSize - PassThroughReplyHeader < req.dataLength))
        return Refuse(scanner, std::move(rec), E_INVALIDARG);
    uint8_t* reply = (uint8_t*)out;
    uint8_t* readArea = reply + PassThroughReplyHeader;
    ScsiCommand cmd = MakeCommand(req.mode, req.cdb, req.cdbLength, req.dataOut, req.dataLength);
    Describe(rec, cmd, req.mode, req.dataLength, req.mode == PassThroughDataIn ? readArea : nullptr);
    if (req.mode == PassThroughDataIn)
        cmd.readArea = readArea;
    rec.result = S_OK;
    DeviceAnswer r = scanner.Execute(cmd, std::move(rec), &AbsentResult);
    if (r.door != DoorOutcome::Ran)
        return CallResult(r);

    size_t n = std::min<size_t>(r.DataInSize(), cmd.readLength);
    if (n && !r.inPlace)
        std::memcpy(readArea, r.dataIn.data(), n);
    PassThroughStatus st = {};
    st.dwStatus = r.good ? PassThroughStatusGood : StatusFailed;
    std::memcpy(reply, &st, sizeof st);
    if (actual)
        *actual = (DWORD)(PassThroughReplyHeader + n);
    return S_OK;
}

#if UINTPTR_MAX == 0xFFFFFFFFu
// By-reference form: a 32-bit driver reads and writes the caller's memory.
HRESULT PassThroughByRef(ScannerModel& scanner, LogRecord rec, void* in)
{
    rec.form = RecordForm::ByReference;
    PassThroughRequestByRef req;
    std::memcpy(&req, in, sizeof req);
    bool ok = req.dwMode <= PassThroughDataOut && req.wCdbLength >= 1 && req.wCdbLength <= PassThroughMaxCdb &&
              req.pStatus && (req.dwMode == PassThroughNoData || req.dwDataLength == 0 || req.pData);
    if (!ok)
        return Refuse(scanner, std::move(rec), E_INVALIDARG);
    uint32_t length = req.dwMode == PassThroughNoData ? 0 : req.dwDataLength;
    uint8_t* data = (uint8_t*)req.pData;
    ScsiCommand cmd = MakeCommand(req.dwMode, req.cdb, req.wCdbLength, data, length);
    Describe(rec, cmd, req.dwMode, length, req.dwMode == PassThroughDataIn ? data : nullptr);
    if (req.dwMode == PassThroughDataIn)
        cmd.readArea = data;
    rec.result = S_OK;
    DeviceAnswer r = scanner.Execute(cmd, std::move(rec), &AbsentResult);
    if (r.door != DoorOutcome::Ran)
        return CallResult(r);
    size_t n = std::min<size_t>(r.DataInSize(), cmd.readLength);
    if (n && !r.inPlace)
        std::memcpy(data, r.dataIn.data(), n);
    req.pStatus->dwStatus = r.good ? PassThroughStatusGood : StatusFailed;
    return S_OK;
}
#endif

// Codes 2 and 0x8001 answer a word: into the output (packed convention) or
// through the address passed as input with size 0 (by-reference convention).
HRESULT AnswerWord(uint32_t value, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* actual, LogRecord& rec)
{
    if (out && outSize >= sizeof(uint32_t)) {
        rec.form = RecordForm::Packed;
        std::memcpy(out, &value, sizeof value);
        if (actual)
            *actual = sizeof value;
        return S_OK;
    }
    if (in && inSize == 0) {
        rec.form = RecordForm::ByReference;
        std::memcpy(in, &value, sizeof value);
        return S_OK;
    }
    return E_INVALIDARG;
}

}  // namespace

HRESULT HandleEscape(ScannerModel& scanner, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                     DWORD* actual)
{
    LogRecord rec;
    rec.kind = LogKind::Escape;
    rec.escapeCode = code;
    rec.inputSize = inSize;
    rec.outputSize = outSize;
    rec.threadId = GetCurrentThreadId();

    if (code == EscapePassThrough) {
        if (in && inSize)
            return PassThroughPacked(scanner, std::move(rec), in, inSize, out, outSize, actual);
#if UINTPTR_MAX == 0xFFFFFFFFu
        if (in && inSize == 0 && !out)
            return PassThroughByRef(scanner, std::move(rec), in);
#endif
        return Refuse(scanner, std::move(rec), E_INVALIDARG);
    }
    // The other codes: presence, answer and log in one transaction.
    HRESULT hr = E_FAIL;
    scanner.WithState([&](ScannerState& s) {
        DeviceState& device = s.device;
        hr = E_NOTIMPL;
        if (!device.present) {
            hr = EmuDeviceGone;
        } else if (code == EscapeInterfaceType && device.bus.interfaceTypeFails) {
            hr = E_FAIL;  // a driver that cannot tell its interface type, as scripted
        } else if (code == EscapeInterfaceType) {
            hr = AnswerWord(device.interfaceType, in, inSize, out, outSize, actual, rec);
        } else if (code == EscapeDeviceStatus) {
            hr = AnswerWord(device.deviceStatus, in, inSize, out, outSize, actual, rec);
        } else if (code == EscapeUsbCommandSequence) {
            uint32_t value = 0;
            hr = S_OK;
            if (in && inSize >= sizeof value) {
                rec.form = RecordForm::Packed;
                std::memcpy(&value, in, sizeof value);
            } else if (inSize == 0) {
                // The value itself travels in place of the input pointer.
                rec.form = RecordForm::ByReference;
                value = (uint32_t)(uintptr_t)in;
            } else {
                hr = E_INVALIDARG;
            }
            if (hr == S_OK) {
                rec.value = value;
                device.usbCommandSequence = value;
            }
        }
        rec.result = hr;
        AppendLog(s, std::move(rec));
    });
    return hr;
}
