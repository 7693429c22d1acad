#pragma once
// One object of type T per thread, made on the thread's first use and
// destroyed as the thread ends.
//
// Objects with a destructor are not kept in the compiler's thread_local:
// this tool chain emulates thread-local storage and, as a thread ends, runs
// such destructors after the emulation has freed the storage they live in;
// every worker's exit then freed stale pointers into the heap. A fiber-local
// slot's callback runs while the thread is still whole. Plain values and
// pointers may stay thread_local.
#include <windows.h>

#include <new>

template <class T>
class CThreadLocal {
public:
    CThreadLocal() : m_slot(::FlsAlloc(&Destroy)) {}
    // Kept for the life of the process: threads still running at exit keep
    // their objects, as they would keep thread_local ones.
    ~CThreadLocal() = default;
    CThreadLocal(const CThreadLocal&) = delete;
    CThreadLocal& operator=(const CThreadLocal&) = delete;

    T& Get()
    {
        if (m_slot == FLS_OUT_OF_INDEXES)
            throw std::bad_alloc();
        T* p = static_cast<T*>(::FlsGetValue(m_slot));
        if (!p) {
            p = new T();
            if (!::FlsSetValue(m_slot, p)) {
                delete p;
                throw std::bad_alloc();
            }
        }
        return *p;
    }
    T* operator->() { return &Get(); }

private:
    static void WINAPI Destroy(void* p) { delete static_cast<T*>(p); }

    DWORD m_slot;
};
