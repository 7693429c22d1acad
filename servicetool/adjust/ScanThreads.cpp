// The two scan threads of the scanner object: starting, watching and
// stopping them, and the threaded scan of one page that uses them.
#include "Image.h"
#include "ScannerEngine.h"

#include <memory>
#include <new>

namespace {

UINT AssemblerThreadProc(LPVOID pParam)
{
    return ((CScannerEngine*)pParam)->AssembleImageThread();
}

UINT ReaderThreadProc(LPVOID pParam)
{
    return ((CScannerEngine*)pParam)->ReadDataThread();
}

// A thread object created suspended and kept, then started.
CWinThread* StartKept(AFX_THREADPROC proc, CScannerEngine* pScanner)
{
    CWinThread* pThread = AfxBeginThread(proc, pScanner, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!pThread)
        return nullptr;
    pThread->m_bAutoDelete = FALSE;
    pThread->ResumeThread();
    return pThread;
}

bool IsRunning(const CWinThread* pThread)
{
    if (!pThread)
        return false;
    DWORD code = 0;
    return !pThread->GetExitCodeThread(&code) || code == STILL_ACTIVE;
}

} // namespace

void CScannerEngine::PrepareEnding(CScanThreadEnd& ending, ScanAlloc what)
{
    BOOL bReady = FALSE;
    try {
        BeforeScanAlloc(what, (INT_PTR)(sizeof(CCmdError) + sizeof(CMessageEnd)));
        bReady = ending.Prepare();
    } catch (const std::bad_alloc&) {
    }
    if (!bReady)
        throw new CCmdError(ScanNotEnoughMemory);
}

void CScannerEngine::StartReaderThreads()
{
    // Every ending is made before either thread runs: a thread that could
    // not tell of its failure would leave the one taking from its queue
    // waiting, or would make a page cut short look whole. Without them the
    // scan fails here, before any thread or command.
    PrepareEnding(m_AssemblerEnd, ScanAllocAssemblerEnding);
    PrepareEnding(m_ReaderEnd, ScanAllocReaderEnding);
    PrepareEnding(m_ReaderStop, ScanAllocReaderStop);
    m_pAssemblerThread.reset(StartKept(AssemblerThreadProc, this));
    if (!m_pAssemblerThread)
        throw new CCmdError("Cannot start the scan threads.");
    m_pReaderThread.reset(StartKept(ReaderThreadProc, this));
    m_bReadersStarted = 1;
    if (!m_pReaderThread) {
        // Without a reader the assembler would wait for its records for
        // ever: it gets the end the reader would have posted.
        m_ReaderEnd.PostEnd();
        throw new CCmdError("Cannot start the scan threads.");
    }
}

int CScannerEngine::IsReaderRunning()
{
    if (!m_bReadersStarted)
        return 0;
    if (IsRunning(m_pAssemblerThread.get()) || IsRunning(m_pReaderThread.get()))
        return 1;
    m_pAssemblerThread.reset();
    m_pReaderThread.reset();
    m_bReadersStarted = 0;
    return 0;
}

int CScannerEngine::WaitReaderThreads()
{
    // Whoever waits for the threads posts nothing more to them: a reader
    // still waiting for the caller's start or end record (the caller failed
    // before posting them) takes this end and ends. When the caller's own
    // records came first, this one is left over for StopImageThreads.
    if (IsReaderRunning() && IsRunning(m_pReaderThread.get()))
        m_ReaderStop.PostEnd();
    // Sleeps on the threads' handles until both have ended, rather than
    // polling: the scan's end is not held back by a poll interval.
    while (IsReaderRunning()) {
        HANDLE handles[2];
        DWORD count = 0;
        for (const CWinThread* pThread : {m_pAssemblerThread.get(), m_pReaderThread.get()})
            if (pThread && (HANDLE)*pThread)
                handles[count++] = (HANDLE)*pThread;
        if (count == 0 || ::WaitForMultipleObjects(count, handles, TRUE, INFINITE) == WAIT_FAILED)
            ::Sleep(1);
    }
    return 0;
}

void CScannerEngine::StopImageThreads()
{
    WaitReaderThreads();
    m_ImageQueue.RemoveAllMessages();
    m_RawQueue.RemoveAllMessages();
    m_CommandQueue.RemoveAllMessages();
    m_ProgressQueue.RemoveAllMessages();
    m_SpareLineImages.RemoveAllMessages();
    m_BlockPool.Trim();
    m_ReaderEnd.Release();
    m_AssemblerEnd.Release();
    m_ReaderStop.Release();
}

BOOL CScannerEngine::ReadPageThreaded(const std::vector<std::pair<int, int>>& items, CImage& image)
{
    // Another scan may have left the caller-started flag set; this scan
    // waits for its start record and sends its own scan commands.
    m_Setting.bCallerStarted = 0;
    CMessageImage* pPage = nullptr;
    try {
        StartReader();
        for (const std::pair<int, int>& item : items)
            m_CommandQueue.Post(new CMessageLong(item.first, item.second));
        m_CommandQueue.Post(new CMessageStart);
        m_CommandQueue.Post(new CMessageEnd);
        CSetting copy(*this);
        pPage = CollectPageImage(copy);
    } catch (const std::bad_alloc&) {
        // The records left in the queues are freed first: there is room
        // for the error then.
        StopImageThreads();
        throw new CCmdError(ScanNotEnoughMemory);
    } catch (...) {
        // Whatever failed on this side, the threads are ended and waited
        // for before the failure goes on.
        StopImageThreads();
        throw;
    }
    StopImageThreads();
    if (!pPage)
        return FALSE;
    image.MoveFrom(*pPage);
    delete pPage;
    return TRUE;
}
