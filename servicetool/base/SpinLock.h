#pragma once
// A lock on one 32-bit word (0 free) for holds of a few drawing calls:
// taken by an atomic exchange that writes 1, retried after 1 ms, released
// by storing 0. Not recursive.
#include <windows.h>

class CSpinLock {
public:
    explicit CSpinLock(volatile LONG& word) : m_word(word)
    {
        while (::InterlockedExchange(&m_word, 1) != 0)
            ::Sleep(1);
    }
    ~CSpinLock() { ::InterlockedExchange(&m_word, 0); }
    CSpinLock(const CSpinLock&) = delete;
    CSpinLock& operator=(const CSpinLock&) = delete;

private:
    volatile LONG& m_word;
};
