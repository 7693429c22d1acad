#pragma once
// How a named mutex looks from another thread of this process.
#include "HandleOwner.h"

#include <windows.h>
#include <string>

enum class MutexSeen { Absent, HeldByOther, Free };

MutexSeen SeenFromAnotherThread(const std::wstring& name);

// Holds a named mutex on a thread of its own until destroyed.
class OtherHolder {
public:
    explicit OtherHolder(const std::wstring& name);
    ~OtherHolder();
    bool Holds() const { return m_holds; }

private:
    CHandle m_hStop;
    CHandle m_hReady;
    CHandle m_hThread;
    std::wstring m_name;
    bool m_holds = false;
    static DWORD WINAPI Run(void* self);
};
