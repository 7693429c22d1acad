// The assembler thread of a threaded scan, which cuts the reader's blocks
// into line images, and the consumer's side that joins them into the page.
#include "Image.h"
#include "ScannerEngine.h"
#include "Scanner.h"

#include "ScanThreadEnd.h"

#include "AfxMessageBox.h"

#include <string.h>

#include <memory>
#include <new>

UINT CScannerEngine::AssembleImageThread()
{
    // Its ending was made by StartReaderThreads; called on its own, the
    // assembler makes it here.
    CScanThreadEnd& ending = m_AssemblerEnd;
    ending.Prepare();
    BOOL bReaderEnded = FALSE;
    try {
        AssembleImages(bReaderEnded);
        return 0;
    } catch (...) {
        // The pending bytes and the block in hand are gone by now: the
        // ending has the memory they held.
        ending.PostCurrentException();
    }
    if (!bReaderEnded)
        DrainRawQueue();
    return 0;
}

void CScannerEngine::AssembleImages(BOOL& bReaderEnded)
{
    CSetting setting(*this);
    CMsgBuffer pending;  // bytes of a line not yet complete
    BOOL bGeometrySent = FALSE;
    for (;;) {
        CMessage* pMsg = m_RawQueue.RemoveHead(TRUE);
        switch (pMsg->GetType()) {
        case MSGTYPE_BUFFER: {
            // The block's bytes follow the pending ones; the two are cut
            // into lines together, without first joining them.
            CMessageImage* pImage = nullptr;
            try {
                pImage = MakeLineImage(setting, pending, *static_cast<CMsgBuffer*>(pMsg));
            } catch (...) {
                CBlockPool::GiveBack(pMsg);
                throw;
            }
            CBlockPool::GiveBack(pMsg);
            // Lines that cannot be held end the scan: keeping the block's
            // bytes pending instead would only grow what cannot be held.
            if (!pImage)
                throw new CCmdError(ScanNotEnoughMemory);
            if (!bGeometrySent) {
                bGeometrySent = TRUE;
                const int bits = pImage->nBitsPerSample, lineBytes = pImage->GetLineBytes();
                try {
                    m_ImageQueue.Post(new CMessageLong(SETITEM_BITS, bits));
                    m_ImageQueue.Post(new CMessageLong(SETITEM_BYTESPERLINE, lineBytes));
                } catch (...) {
                    delete pImage;
                    throw;
                }
            }
            m_ImageQueue.Post(pImage);
            break;
        }
        case MSGTYPE_PAGEEND:
            if (pending.GetSize() > 0) {
                CString text;
                text.Format("pData->GetSize() = %d", (int)pending.GetSize());
                AfxWorkerMessageBox(text);
            }
            PostEndRecord(m_ImageQueue, pMsg);
            break;
        case MSGTYPE_END:
            bReaderEnded = TRUE;
            PostEndRecord(m_ImageQueue, pMsg);
            return;
        case MSGTYPE_LONG: {
            CMessageLong* pItem = static_cast<CMessageLong*>(pMsg);
            setting.ApplyItem(*pItem);
            if (pItem->code == SETITEM_BITS || pItem->code == SETITEM_BYTESPERLINE) {
                delete pItem;
                bGeometrySent = FALSE;
            } else {
                m_ImageQueue.Post(pItem);
            }
            break;
        }
        default:
            m_ImageQueue.Post(pMsg);
            break;
        }
    }
}

void CScannerEngine::DrainRawQueue()
{
    for (;;) {
        CMessage* pMsg = m_RawQueue.RemoveHead(TRUE);
        const int type = pMsg->GetType();
        CBlockPool::GiveBack(pMsg);
        if (type == MSGTYPE_END)
            return;
    }
}

CMessageImage* CScannerEngine::MakeLineImage(const CSetting& setting, CMsgBuffer& pending, const CMsgBuffer& block)
{
    const tagSETTING& s = setting.m_Setting;
    const int bytesPerLine = s.nBytesPerLine;
    const INT_PTR held = pending.GetSize();
    const INT_PTR total = held + block.GetSize();
    const int lines = bytesPerLine > 0 ? (int)(total / bytesPerLine) : 0;
    const int samples = s.wImageType > 0 ? s.wImageType : 1;
    const int sides = s.bDuplex ? 2 : 1;
    // A colour line is three plane lines: the stride is one plane's bytes,
    // so that the line pitch is the line's bytes.
    const int stride = bytesPerLine / samples;
    const INT_PTR bytes = (INT_PTR)lines * bytesPerLine;
    BeforeScanAlloc(ScanAllocLineImage, bytes);
    // A line image the consumer has emptied is filled again: its memory is
    // warm, where a new one would be fresh pages touched for the first time.
    std::unique_ptr<CMessageImage> pImage(
        bytes > 0 ? static_cast<CMessageImage*>(m_SpareLineImages.RemoveHead(FALSE)) : nullptr);
    if (pImage && !pImage->Reshape(sides * s.nPixelsPerLine, stride, lines, s.wBitsPerSample, samples,
                                   IMAGE_LAYOUT_PLANES))
        pImage.reset();
    if (!pImage)
        pImage.reset(new (std::nothrow) CMessageImage(sides * s.nPixelsPerLine, stride, lines, s.wBitsPerSample,
                                                      samples, IMAGE_LAYOUT_PLANES));
    if (!pImage || (bytes > 0 && pImage->nDataSize < bytes))
        return nullptr;
    pImage->SetResolution(s.wXResolution, s.wYResolution);
    // Lines: the pending bytes, then the block's; the rest is pending. The
    // rest is made aside first, so that a failure leaves the pending bytes
    // as they were.
    const INT_PTR fromPending = bytes < held ? bytes : held;
    const INT_PTR fromBlock = bytes - fromPending;
    const INT_PTR restSize = total - bytes;
    CMsgBuffer rest;
    if (restSize > 0) {
        BeforeScanAlloc(ScanAllocPending, restSize);
        rest.SetData(held > fromPending ? pending.GetData() + fromPending : nullptr, held - fromPending);
        if (block.GetSize() > fromBlock) {
            CMsgBuffer tail;
            tail.SetData(block.GetData() + fromBlock, block.GetSize() - fromBlock);
            rest.Append(tail);
        }
    }
    if (fromPending > 0)
        memcpy(pImage->pBits, pending.GetData(), (size_t)fromPending);
    if (fromBlock > 0)
        memcpy(pImage->pBits + fromPending, block.GetData(), (size_t)fromBlock);
    pending.SetData(rest.GetData(), rest.GetSize());
    return pImage.release();
}

namespace {

// The page as its line images arrive: made once for the lines the setting
// announces, each line image copied to its place and given up at once, so
// the page is never held twice (as line images and joined).
class CPageBuilder {
public:
    // FALSE when the page cannot be made or grown.
    BOOL Add(const CImage& lines, int nExpectedLines)
    {
        const SIZE_T n = (SIZE_T)lines.nDataSize;
        if (!m_bStarted) {
            m_bStarted = TRUE;
            const int height = nExpectedLines > lines.nHeight ? nExpectedLines : lines.nHeight;
            if (!m_Page.Create(lines.nWidth, lines.nStride, height, lines.nBitsPerSample, lines.nSamplesPerPixel,
                               lines.nLayout))
                return FALSE;
            m_Page.nXResolution = lines.nXResolution;
            m_Page.nYResolution = lines.nYResolution;
            m_Page.m_bInvertPalette = lines.m_bInvertPalette;
            m_Page.nHeight = 0;
        }
        if (n == 0)
            return TRUE;
        // Lines of another pitch have no place in the page's rows.
        if (lines.nStride != m_Page.nStride || lines.nSamplesPerPixel != m_Page.nSamplesPerPixel)
            return FALSE;
        if (n > m_Page.Memory().GetSize() - m_nDone) {
            // More lines than announced: grow, keeping what is there.
            const SIZE_T want = m_nDone + n;
            const SIZE_T grown = m_Page.Memory().GetSize() * 2;
            if (!m_Page.SetBufferSize(grown > want ? grown : want) && !m_Page.SetBufferSize(want))
                return FALSE;
        }
        memcpy(m_Page.pBits + m_nDone, lines.pBits, n);
        m_nDone += n;
        m_Page.nHeight += lines.nHeight;
        return TRUE;
    }

    // The page with the lines that came; FALSE when it cannot be made.
    BOOL Finish(CImage& page)
    {
        if (!m_bStarted)
            return TRUE;
        const int height = m_Page.nHeight;
        if (m_Page.Memory().GetSize() != m_nDone && !m_Page.SetBufferSize(m_nDone))
            return FALSE;
        if (m_nDone == 0) {
            // No line: an image of the lines' geometry without memory.
            CImage empty;
            empty.Create(m_Page.nWidth, m_Page.nStride, 0, m_Page.nBitsPerSample, m_Page.nSamplesPerPixel,
                         m_Page.nLayout);
            empty.nXResolution = m_Page.nXResolution;
            empty.nYResolution = m_Page.nYResolution;
            empty.m_bInvertPalette = m_Page.m_bInvertPalette;
            page.MoveFrom(empty);
            return TRUE;
        }
        page.MoveFrom(m_Page);
        page.nHeight = height;
        return TRUE;
    }

private:
    CImage m_Page;
    SIZE_T m_nDone = 0;
    BOOL m_bStarted = FALSE;
};

// Line images kept for the assembler to fill again.
const INT_PTR SpareLineImages = 4;

} // namespace

void CScannerEngine::GiveBackLineImage(CMessageImage* pImage)
{
    if (m_SpareLineImages.GetCount() < SpareLineImages && pImage->Memory().GetCapacity() > 0)
        m_SpareLineImages.Post(pImage);
    else
        delete pImage;
}

CMessageImage* CScannerEngine::CollectPageImage(CSetting& setting)
{
    std::unique_ptr<CCmdError> error;
    auto remember = [&](CCmdError* e) { error.reset(e); };
    CMessage* pMsg = nullptr;
    for (;;) {
        pMsg = m_ImageQueue.RemoveHead(TRUE);
        const int type = pMsg->GetType();
        if (type == MSGTYPE_IMAGE || type == MSGTYPE_PAGEEND || type == MSGTYPE_END)
            break;
        if (type == MSGTYPE_CMDERROR) {
            remember(static_cast<CCmdError*>(pMsg));
            continue;
        }
        if (type == MSGTYPE_LONG)
            setting.ApplyItem(*static_cast<CMessageLong*>(pMsg));
        delete pMsg;
    }
    if (pMsg->GetType() == MSGTYPE_END) {
        delete pMsg;
        if (error)
            throw error.release();
        return nullptr;
    }
    CPageBuilder builder;
    BOOL bOutOfMemory = FALSE;
    for (;;) {
        const int type = pMsg->GetType();
        if (type == MSGTYPE_IMAGE) {
            CMessageImage* pImage = static_cast<CMessageImage*>(pMsg);
            if (!bOutOfMemory && !builder.Add(*pImage, setting.m_Setting.nLines)) {
                bOutOfMemory = TRUE;
                remember(new CCmdError(ScanNotEnoughMemory));
            }
            GiveBackLineImage(pImage);
        } else if (type == MSGTYPE_CMDERROR) {
            remember(static_cast<CCmdError*>(pMsg));
        } else {
            delete pMsg;
            // A page is whole only with its page end. A thread's end in the
            // middle of the page comes after its error, unless the error
            // could not be posted: then the lines so far are not the page.
            if (type == MSGTYPE_END && !error)
                remember(new CCmdError(ScanNotEnoughMemory));
            if (type == MSGTYPE_PAGEEND || type == MSGTYPE_END)
                break;
        }
        pMsg = m_ImageQueue.RemoveHead(TRUE);
    }
    if (error)
        throw error.release();
    std::unique_ptr<CMessageImage> pPage(new (std::nothrow) CMessageImage);
    if (!pPage || !builder.Finish(*pPage))
        throw new CCmdError(ScanNotEnoughMemory);
    return pPage.release();
}
