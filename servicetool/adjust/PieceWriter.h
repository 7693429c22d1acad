#pragma once
// A file written in pieces by a thread of its own, so that the next piece
// is made while the one before goes to the disk: a large image file costs
// about the longer of making and writing it, not the two added up.
#include "Image.h"
#include "MemoryBlock.h"

#include "WinThread.h"

class CPieceWriter {
public:
    // Two pieces of nPieceBytes, cleared, taken in turn.
    CPieceWriter(CImageFile& file, SIZE_T nPieceBytes);
    CPieceWriter(const CPieceWriter&) = delete;
    CPieceWriter& operator=(const CPieceWriter&) = delete;
    // Waits for the write under way.
    ~CPieceWriter();

    // FALSE when the pieces or the thread could not be had: write in line.
    BOOL IsReady() const { return m_bReady; }
    // The piece to make next; it keeps what was last made in it.
    BYTE* Next() { return m_pieces[m_nNext].GetData(); }
    // Hands the first nBytes of Next() over to be written, once the piece
    // before has been. FALSE, with the write's error as the last error,
    // once a write has failed.
    BOOL Put(SIZE_T nBytes);
    // Waits for the last write: FALSE, with its error as the last error, if
    // any write failed.
    BOOL Finish();

private:
    static UINT ThreadProc(LPVOID pParam);
    UINT Run();
    // Under the lock: waits until no piece is waiting to be written.
    void WaitIdle();

    CImageFile& m_file;
    CMemoryBlock m_pieces[2];
    int m_nNext;
    BOOL m_bReady;
    CWinThread m_thread;
    SRWLOCK m_lock;
    CONDITION_VARIABLE m_changed;
    // Guarded by m_lock.
    const BYTE* m_pPending;
    SIZE_T m_nPending;
    bool m_bQuit;
    bool m_bFailed;
    DWORD m_dwError;
};
