/*
 * Writes a file from a worker thread using two pieces in turn: the caller fills Next(), Put hands
 * that piece to Run, and Run writes it with the lock released while the caller fills the other
 * piece. m_pPending is the single handoff slot, so at most one piece waits or is being written.
 * Put and Finish first wait for that slot to empty; the first write error is kept and returned by
 * every later Put and by Finish.
 */
#include "PieceWriter.h"

#include <string.h>

CPieceWriter::CPieceWriter(CImageFile& file, SIZE_T nPieceBytes)
    : m_file(file), m_nNext(0), m_bReady(FALSE), m_thread(ThreadProc, this), m_pPending(nullptr), m_nPending(0),
      m_bQuit(false), m_bFailed(false), m_dwError(0)
{
    InitializeSRWLock(&m_lock);
    InitializeConditionVariable(&m_changed);
    // The thread object must outlive the thread so that Finish can Join it.
    m_thread.m_bAutoDelete = FALSE;
    for (CMemoryBlock& piece : m_pieces) {
        // If a piece cannot be had, the thread is never started and m_bReady stays FALSE.
        if (!piece.SetSize(nPieceBytes))
            return;
        // Cleared once: the fills leave a row's padding alone, so it stays 0.
        memset(piece.GetData(), 0, piece.GetSize());
    }
    m_bReady = m_thread.CreateThread();
}

CPieceWriter::~CPieceWriter()
{
    if (m_bReady)
        Finish();
}

UINT CPieceWriter::ThreadProc(LPVOID pParam)
{
    return ((CPieceWriter*)pParam)->Run();
}

UINT CPieceWriter::Run()
{
    AcquireSRWLockExclusive(&m_lock);
    for (;;) {
        while (!m_pPending && !m_bQuit)
            SleepConditionVariableSRW(&m_changed, &m_lock, INFINITE, 0);
        if (!m_pPending)
            break;
        const BYTE* data = m_pPending;
        const SIZE_T bytes = m_nPending;
        // The lock is released during the write so that Put can run; the error is read before the
        // lock calls can change the last error.
        ReleaseSRWLockExclusive(&m_lock);
        const BOOL ok = m_file.WriteAll(data, bytes);
        const DWORD error = ok ? 0 : GetLastError();
        AcquireSRWLockExclusive(&m_lock);
        if (!ok) {
            m_bFailed = true;
            m_dwError = error;
        }
        m_pPending = nullptr;
        WakeAllConditionVariable(&m_changed);
    }
    ReleaseSRWLockExclusive(&m_lock);
    return 0;
}

void CPieceWriter::WaitIdle()
{
    while (m_pPending)
        SleepConditionVariableSRW(&m_changed, &m_lock, INFINITE, 0);
}

BOOL CPieceWriter::Put(SIZE_T nBytes)
{
    AcquireSRWLockExclusive(&m_lock);
    WaitIdle();
    const bool failed = m_bFailed;
    const DWORD error = m_dwError;
    if (!failed) {
        m_pPending = m_pieces[m_nNext].GetData();
        m_nPending = nBytes;
        WakeAllConditionVariable(&m_changed);
    }
    ReleaseSRWLockExclusive(&m_lock);
    if (failed) {
        SetLastError(error);
        return FALSE;
    }
    // Toggled only after a handoff: the piece Next() now returns was written before WaitIdle let
    // this call go on.
    m_nNext ^= 1;
    return TRUE;
}

BOOL CPieceWriter::Finish()
{
    AcquireSRWLockExclusive(&m_lock);
    WaitIdle();
    m_bQuit = true;
    WakeAllConditionVariable(&m_changed);
    const bool failed = m_bFailed;
    const DWORD error = m_dwError;
    ReleaseSRWLockExclusive(&m_lock);
    m_thread.Join();
    // Cleared so that the destructor does not finish a second time.
    m_bReady = FALSE;
    if (failed) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}
