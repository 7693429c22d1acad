#pragma once
// Where the scanner's state lives. Every read or change of the state is one
// transaction: the store hands the current state to the function and keeps
// what the function left in it, with no other writer in between. A store
// shared between processes (a file guarded by a named mutex) fits behind the
// same interface as the in-process one.
#include "ScannerState.h"

#include <functional>
#include <mutex>

namespace txemu {

class StateStore {
public:
    virtual ~StateStore() = default;
    // False when the state could not be reached; fn did not run then.
    virtual bool Transact(const std::function<void(ScannerState&)>& fn) = 0;
};

// The state of one process.
class MemoryStateStore : public StateStore {
public:
    bool Transact(const std::function<void(ScannerState&)>& fn) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        fn(m_state);
        return true;
    }

private:
    std::recursive_mutex m_lock;
    ScannerState m_state;
};

}  // namespace txemu
