// The reader thread of a threaded scan: takes the caller's setting records
// and start from m_CommandQueue, sends the scan commands and passes the
// page's geometry and its image-data blocks on to m_RawQueue.
#include "CDB.h"
#include "ScannerEngine.h"
#include "DevicePages.h"
#include "Scanner.h"
#include "ScanThreadEnd.h"

namespace {

const BYTE PageInfoDataType = 0x80;
const DWORD PageInfoSize = 16;

} // namespace

UINT CScannerEngine::ReadDataThread()
{
    // Whatever ends the reader, the assembler and the page collection get
    // an end record after it: without one they would wait for ever. Its
    // ending was made by StartReaderThreads; called on its own, the reader
    // makes it here.
    CScanThreadEnd& ending = m_ReaderEnd;
    ending.Prepare();
    try {
        if (BeginReadPage()) {
            m_bEndOfData = 0;
            while (!m_bEndOfData)
                m_RawQueue.Post(ReadPooledBlock());
            m_bEndOfData = 0;
            EndReadPage();
        }
        PostReadEnd();
    } catch (...) {
        m_bEndOfData = 0;
        ending.PostCurrentException();
    }
    return 0;
}

CMsgBuffer* CScannerEngine::ReadPooledBlock()
{
    // The pool waits while the assembler still holds all its blocks: the
    // reader keeps the device's pace without piling up the page in memory.
    CMsgBuffer* pBlock = m_BlockPool.Take(ImageBlockSize);
    if (!pBlock)
        throw new CCmdError(ScanNotEnoughMemory);
    try {
        CmdReadImage(*pBlock);
    } catch (...) {
        CBlockPool::GiveBack(pBlock);
        throw;
    }
    return pBlock;
}

BOOL CScannerEngine::BeginReadPage()
{
    tagSETTING& s = m_Setting;
    if (!s.bCallerStarted) {
        for (;;) {
            CMessage* pMsg = m_CommandQueue.RemoveHead(TRUE);
            const int type = pMsg->GetType();
            if (type == MSGTYPE_START) {
                delete pMsg;
                break;
            }
            if (type == MSGTYPE_END) {
                delete pMsg;
                return FALSE;
            }
            if (type == MSGTYPE_CMDERROR)
                throw static_cast<CCmdError*>(pMsg);
            if (type == MSGTYPE_LONG)
                ApplyItem(*static_cast<CMessageLong*>(pMsg));
            m_RawQueue.Post(pMsg);
        }
        CmdDefineScanMode();
        CmdSetWindow(0);
        CmdSetWindow(1);
        const int code = s.nScanCode;
        if (code == 253 || (code >= 509 && code <= 511)) {
            CmdWriteAdjustData();
            CmdScan(s.bDuplex, code);
            m_RawQueue.Post(new CMessageLong(SETITEM_ITEM12, s.wItem12));
        } else if (code == 254 || code == 255) {
            CmdScan(s.bDuplex, code);
        } else {
            StartScan();
        }
    }
    const int geometry[][2] = {
        {SETITEM_SCANCODE, s.nScanCode},
        {SETITEM_XRES, s.wXResolution},
        {SETITEM_YRES, s.wYResolution},
        {SETITEM_PIXELS, s.nPixelsPerLine},
        {SETITEM_LINES, s.nLines},
        {SETITEM_BITS, s.wBitsPerSample},
        {SETITEM_IMAGETYPE, s.wImageType},
        {SETITEM_BYTESPERLINE, BytesPerLine(s.nPixelsPerLine, s.wBitsPerSample, s.wImageType, s.bDuplex)},
        {SETITEM_ITEM53, GetItem53()},
    };
    for (const auto& item : geometry) {
        BeforeScanAlloc(ScanAllocRecord, sizeof(CMessageLong));
        m_RawQueue.Post(new CMessageLong(item[0], item[1]));
    }
    return TRUE;
}

void CScannerEngine::EndReadPage()
{
    // What the device says about the page is not needed; a refusal is not
    // an error of the scan.
    try {
        CCDB_Read cdb;
        cdb.SetByte(TxCdb::Read10DataType, PageInfoDataType);
        cdb.SetUInt24(TxCdb::Read10Length, PageInfoSize);
        BYTE info[PageInfoSize] = {};
        ReadRawDispatch(cdb, info, PageInfoSize);
    } catch (CCmdError* e) {
        CCmdErrorPtr dropped(e);
    }
    PostEndRecord(m_RawQueue, new CMessagePageEnd);
    if (m_Setting.bCallerStarted)
        return;
    for (;;) {
        CMessage* pMsg = m_CommandQueue.RemoveHead(TRUE);
        const int type = pMsg->GetType();
        if (type == MSGTYPE_END) {
            delete pMsg;
            return;
        }
        if (type == MSGTYPE_CMDERROR)
            throw static_cast<CCmdError*>(pMsg);
        delete pMsg;
    }
}

void CScannerEngine::PostReadEnd()
{
    PostEndRecord(m_RawQueue, new CMessageEnd);
}

void CScannerEngine::PostEndRecord(CMessageQueue& queue, CMessage* pMsg)
{
    try {
        BeforeScanAlloc(pMsg->GetType() == MSGTYPE_END ? ScanAllocEnd : ScanAllocPageEnd, (INT_PTR)sizeof(CMessage));
    } catch (...) {
        delete pMsg;
        throw;
    }
    queue.Post(pMsg);
}
