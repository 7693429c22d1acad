#pragma once
// The owner of one kernel handle (thread, event, file, mutex): closes it
// when the owner goes or takes another. Empty is null; INVALID_HANDLE_VALUE,
// which file functions answer on failure, counts as empty too. Moves, never
// copies.
#include <windows.h>

class CHandle {
public:
    CHandle() = default;
    explicit CHandle(HANDLE h) : m_h(h) {}
    ~CHandle() { Close(); }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;
    CHandle(CHandle&& other) noexcept : m_h(other.Detach()) {}
    CHandle& operator=(CHandle&& other) noexcept
    {
        if (this != &other)
            Reset(other.Detach());
        return *this;
    }

    HANDLE Get() const { return m_h; }
    operator HANDLE() const { return m_h; }
    bool IsValid() const { return m_h != nullptr && m_h != INVALID_HANDLE_VALUE; }

    // Closes the handle held and takes h.
    void Reset(HANDLE h = nullptr)
    {
        if (h == m_h)
            return;
        Close();
        m_h = h;
    }
    // Hands the handle over without closing it.
    HANDLE Detach()
    {
        HANDLE h = m_h;
        m_h = nullptr;
        return h;
    }
    BOOL Close()
    {
        BOOL ok = TRUE;
        if (IsValid())
            ok = ::CloseHandle(m_h);
        m_h = nullptr;
        return ok;
    }

private:
    HANDLE m_h = nullptr;
};
