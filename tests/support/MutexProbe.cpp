/*
 * Reports how a named mutex looks from a thread other than the caller's, and keeps one held by a
 * thread of its own. SeenFromAnotherThread runs Probe on a new thread and blocks until it ends, so
 * the ProbeArgs on its stack outlives the probe. OtherHolder's constructor starts Run and waits
 * for its ready event. Its destructor sets the stop event and joins the thread, so Run releases
 * the mutex on the thread that owns it.
 */
#include "MutexProbe.h"

namespace {

struct ProbeArgs {
    std::wstring name;
    MutexSeen seen;
};

DWORD WINAPI Probe(void* p)
{
    ProbeArgs* args = static_cast<ProbeArgs*>(p);
    CHandle h(OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, args->name.c_str()));
    if (!h.IsValid()) {
        args->seen = MutexSeen::Absent;
        return 0;
    }
    // A zero time-out means a mutex owned by another thread answers WAIT_TIMEOUT. WAIT_ABANDONED
    // also grants ownership, so both successful results must release it.
    const DWORD wait = WaitForSingleObject(h, 0);
    if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) {
        args->seen = MutexSeen::Free;
        ReleaseMutex(h);
    } else {
        args->seen = MutexSeen::HeldByOther;
    }
    return 0;
}

} // namespace

MutexSeen SeenFromAnotherThread(const std::wstring& name)
{
    ProbeArgs args{name, MutexSeen::Absent};
    CHandle h(CreateThread(nullptr, 0, Probe, &args, 0, nullptr));
    WaitForSingleObject(h, INFINITE);
    return args.seen;
}

OtherHolder::OtherHolder(const std::wstring& name)
    : m_hStop(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_hReady(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_name(name)
{
    m_hThread.Reset(CreateThread(nullptr, 0, Run, this, 0, nullptr));
    // Waits at most ten seconds; if Run is slower, Holds may still read false.
    WaitForSingleObject(m_hReady, 10000);
}

OtherHolder::~OtherHolder()
{
    SetEvent(m_hStop);
    WaitForSingleObject(m_hThread, INFINITE);
}

DWORD WINAPI OtherHolder::Run(void* p)
{
    OtherHolder* self = static_cast<OtherHolder*>(p);
    CHandle h(CreateMutexW(nullptr, TRUE, self->m_name.c_str()));
    // When the mutex already exists, initial ownership is not taken, so Holds is true only for a
    // newly created, owned mutex.
    self->m_holds = h.IsValid() && GetLastError() != ERROR_ALREADY_EXISTS;
    SetEvent(self->m_hReady);
    WaitForSingleObject(self->m_hStop, INFINITE);
    if (h.IsValid())
        ReleaseMutex(h);
    return 0;
}
