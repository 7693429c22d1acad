/*
 * Polls the scanner for GetNotification through READ(10) transfers of its key buffer and its
 * card-slot status. Each poll makes five reads with no early exit: any read that shows the event
 * bit sets the answer, later reads never clear it, and a DeviceFailure ends the loop but keeps any
 * answer already found. ReadEventGuid supplies the identifier to answer, and FormatEventGuidForLog
 * renders it for the log. SVC_ZDK picks ZDKSVC's button poll and makes the card-slot poll
 * unconditional.
 */
#include "EventPolls.h"
#include "DeviceCommands.h"
#include "SvcLog.h"
#include "SvcSettings.h"

#include "DevicePages.h"

#include <objbase.h>

namespace {

const int kPollReads = 5;
const GUID kNoEvent = {};

void ReadKeyBuffer(IStiDevice* pDevice, BYTE page[KeyBuffer::Size], BYTE op)
{
    BYTE cdb[DevicePage::Transfer10::Size];
    DevicePage::Transfer10::Build(cdb, op, KeyBuffer::DataType, 0, KeyBuffer::Size);
    // The same helper writes the buffer back: with OpWrite the page is sent out instead of read
    // in.
    SendCdb(pDevice, cdb, sizeof cdb, page, KeyBuffer::Size, op == DevicePage::Transfer10::OpRead ? CdbDataIn : CdbDataOut);
}

void LogPage(const BYTE* b)
{
    LogPrintf(_T("001 : ReadCDB byBuff = %02X %02X %02X %02X %02X %02X %02X %02X"), b[0], b[1], b[2], b[3], b[4], b[5],
              b[6], b[7]);
}

}  // namespace

// {3C7E0D52-A19F-4b3e-9D06-71F2C4B8E5A0}
const GUID kLaunchZentapGuid = {0x3C7E0D52, 0xA19F, 0x4B3E, {0x9D, 0x06, 0x71, 0xF2, 0xC4, 0xB8, 0xE5, 0xA0}};

void ReadEventGuid(GUID* guid)
{
#ifdef SVC_ZDK
    *guid = kLaunchZentapGuid;
#else
    *guid = kNoEvent;
    // Reads up to 127 characters from the ini, defaulting to the text of the built-in identifier.
    const tstring text = ReadIniString(_T("LaunhZentapGUID"), _T("{3C7E0D52-A19F-4b3e-9D06-71F2C4B8E5A0}"), 127);
    // Copies each TCHAR into a wchar_t, which works for ASCII text such as a GUID string.
    std::wstring wide(text.begin(), text.end());
    const HRESULT hr = CLSIDFromString(&wide[0], guid);
    // A string that cannot be parsed leaves the answer all zeros, which GetNotification treats as
    // no event.
    if (FAILED(hr)) {
        LogPrintf(_T("CLSIDFromString() error 0x%x"), (unsigned)hr);
        *guid = kNoEvent;
    }
#endif
}

tstring FormatEventGuidForLog(const GUID& g)
{
    TCHAR buf[64];
    // %x drops leading zeros, so a Data1 of 0x0C7E0D52 prints as c7e0d52.
    FormatBounded(buf, 64, _T("{%x-%x-%x-%x%x-%x%x%x%x%x%x}"), (unsigned)g.Data1, (unsigned)g.Data2, (unsigned)g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

#ifdef SVC_ZDK

GUID CheckScannerButton(IStiDevice* pDevice, const GUID& event)
{
    LogPrintf(_T("CheckScannerButton() start"));
    GUID answer = kNoEvent;
    try {
        for (int i = 0; i < kPollReads; ++i) {
            LogPrintf(_T("スキャナのボタン情報を取得 i = %d"), i);
            BYTE page[KeyBuffer::Size] = {};
            ReadKeyBuffer(pDevice, page, DevicePage::Transfer10::OpRead);
            LogPage(page);
            // Only the EventPressed bit counts here, and a press on any of the five reads gives
            // the event.
            if (page[KeyBuffer::EventBits] & KeyBuffer::EventPressed) {
                LogPrintf(_T("Event occured!!!!"));
                answer = event;
            }
        }
    } catch (const DeviceFailure& e) {
        LogPrintf(_T("Error %d %s %d"), e.Code(), _T(".\\Notify"), 246);
    }
    LogPrintf(_T("CheckScannerButton() end"));
    return answer;
}

#else

GUID CheckScannerButton_1Button(IStiDevice* pDevice, const GUID& event)
{
    LogPrintf(_T("CheckScannerButton_1Button() start"));
    GUID answer = kNoEvent;
    try {
        // With the ini value CheckJobNumber nonzero, a press counts only when the buffer carries a
        // nonzero job number.
        const bool needJobNumber = ReadIniInt(_T("CheckJobNumber"), 0) != 0;
        BYTE page[KeyBuffer::Size] = {};
        for (int i = 0; i < kPollReads; ++i) {
            LogPrintf(_T("スキャナのボタン情報を取得 i = %d"), i);
            memset(page, 0, sizeof page);
            ReadKeyBuffer(pDevice, page, DevicePage::Transfer10::OpRead);
            LogPage(page);
            if (page[KeyBuffer::EventBits] & (KeyBuffer::EventPressed | KeyBuffer::EventPressedAlt)) {
                LogPrintf(_T("Event occured!"));
                if (!needJobNumber || page[KeyBuffer::JobNumber] != 0)
                    answer = event;
            }
        }
        // page holds the last read. When no event was answered and its ControlAck bit is clear,
        // the bit is set, the job number is zeroed and the page is written back.
        if (IsEqualGUID(answer, kNoEvent) && !(page[KeyBuffer::ControlFlags] & KeyBuffer::ControlAck)) {
            page[KeyBuffer::ControlFlags] |= KeyBuffer::ControlAck;
            page[KeyBuffer::JobNumber] = 0;
            ReadKeyBuffer(pDevice, page, DevicePage::Transfer10::OpWrite);
        }
    } catch (const DeviceFailure& e) {
        LogPrintf(_T("Error %d %s %d"), e.Code(), _T("Event_CheckButton"), 87);
    }
    LogPrintf(_T("CheckScannerButton_1Button() end"));
    return answer;
}

#endif

GUID CheckCardSlot(IStiDevice* pDevice, const GUID& event)
{
#ifndef SVC_ZDK
    // TXSvc reads the card slot only when the ini value BizCardSlot is nonzero.
    if (ReadIniInt(_T("BizCardSlot"), 0) == 0)
        return kNoEvent;
#endif
    LogPrintf(_T("CheckCardSlot() start"));
    GUID answer = kNoEvent;
    try {
        for (int i = 0; i < kPollReads; ++i) {
#ifdef SVC_ZDK
            LogPrintf(_T("スキャナのボタン情報を取得 i = %d"), i);
#else
            LogPrintf(_T("カードスロット情報を取得 i = %d"), i);
#endif
            BYTE status = 0;
            BYTE cdb[DevicePage::Transfer10::Size];
            DevicePage::Transfer10::Build(cdb, DevicePage::Transfer10::OpRead, CardSlotStatus::DataType, 0,
                                          CardSlotStatus::Size);
            SendCdb(pDevice, cdb, sizeof cdb, &status, CardSlotStatus::Size, CdbDataIn);
            LogPrintf(_T("001 : ReadCDB byBuff = %02X"), status);
            if (CardSlotStatus::IsCardEvent(status)) {
                LogPrintf(_T("Event occured(BizCard)!!!!"));
                answer = event;
            }
        }
    } catch (const DeviceFailure& e) {
#ifdef SVC_ZDK
        LogPrintf(_T("Error %d %s %d"), e.Code(), _T(".\\Notify"), 302);
#else
        LogPrintf(_T("Error %d %s %d"), e.Code(), _T("Event"), 269);
#endif
    }
    LogPrintf(_T("CheckCardSlot() end"));
    return answer;
}
