#pragma once
// Records that count their own destruction, to see who deletes what.
#include "MsgBuffer.h"
#include <atomic>

struct DeathCounter {
    std::atomic<int> n{0};
};

class TrackedRecord : public CMessage {
public:
    TrackedRecord(int type, DeathCounter& c) : m_type(type), m_c(c) {}
    ~TrackedRecord() override { ++m_c.n; }
    int GetType() const override { return m_type; }

private:
    int m_type;
    DeathCounter& m_c;
};

class TrackedBuffer : public CMsgBuffer {
public:
    TrackedBuffer(std::initializer_list<BYTE> bytes, DeathCounter& c) : m_c(c)
    {
        for (BYTE b : bytes)
            Add(b);
    }
    ~TrackedBuffer() override { ++m_c.n; }

private:
    DeathCounter& m_c;
};

// A byte buffer that answers another type, as the device error does.
class OtherTypeBuffer : public TrackedBuffer {
public:
    using TrackedBuffer::TrackedBuffer;
    int GetType() const override { return MSGTYPE_CMDERROR; }
};
