// The property page's executor used from two threads at once: each failing
// block raises the sense of its own REQUEST SENSE, and a block that fails
// while another thread's REQUEST SENSE runs still fails.
#include "DeviceChannel.h"
#include "HandleOwner.h"

#include "CommandBlocks.h"
#include "PassThrough.h"
#include "StubStiDevice.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>

namespace {

struct SenseTriple {
    BYTE key, asc, ascq;
};

// A device of our own that keeps the sense of each caller's last refused
// block apart (as a device keeps it per initiator). TEST UNIT READY is
// refused with a not-ready sense; INQUIRY is refused with an
// invalid-field sense when inquiryFails. The first REQUEST SENSE waits
// until the test lets it go.
class PerCallerSenseDevice : public StubStiDevice {
public:
    explicit PerCallerSenseDevice(bool inquiryFails) : m_inquiryFails(inquiryFails) {}
    STDMETHODIMP Escape(STI_RAW_CONTROL_CODE code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                        LPDWORD) override
    {
        PassThroughRequestView req;
        if (code != 1 || !ParsePassThroughRequest(in, inSize, &req) || outSize < PassThroughReplyHeader)
            return E_INVALIDARG;
        const DWORD thread = GetCurrentThreadId();
        uint32_t status = PassThroughStatusGood;
        if (req.cdb[0] == 0x03) {
            if (InterlockedIncrement(&m_senses) == 1) {
                SetEvent(senseEntered);
                WaitForSingleObject(release, 20000);
            }
            BYTE sense[14] = {0x70};
            {
                std::lock_guard<std::mutex> lock(m_lock);
                const SenseTriple s = m_pending[thread];
                m_pending.erase(thread);
                sense[2] = s.key;
                sense[7] = 6;
                sense[12] = s.asc;
                sense[13] = s.ascq;
            }
            if (outSize >= PassThroughReplyHeader + sizeof sense)
                memcpy(static_cast<BYTE*>(out) + PassThroughReplyHeader, sense, sizeof sense);
        } else {
            SenseTriple refused = {0, 0, 0};
            if (req.cdb[0] == 0x00)
                refused = {0x02, 0x04, 0x01};
            else if (req.cdb[0] == 0x12 && m_inquiryFails)
                refused = {0x05, 0x24, 0x00};
            std::lock_guard<std::mutex> lock(m_lock);
            if (refused.key) {
                m_pending[thread] = refused;
                status = 2;
            } else {
                m_pending.erase(thread);
            }
        }
        memcpy(out, &status, sizeof status);
        return S_OK;
    }

    CHandle senseEntered{CreateEventW(NULL, TRUE, FALSE, NULL)};
    CHandle release{CreateEventW(NULL, TRUE, FALSE, NULL)};

private:
    const bool m_inquiryFails;
    volatile LONG m_senses = 0;
    std::mutex m_lock;
    std::map<DWORD, SenseTriple> m_pending;
};

// What one SendCdb gave its caller.
struct CallResult {
    bool failed = false;
    CommandSense sense = {};
};

CallResult Call(IStiDevice* pDevice, const BYTE* pCdb, DWORD dwCdbLength, void* pData, DWORD dwDataLength,
                int nDirection)
{
    CallResult r;
    try {
        SendCdb(pDevice, pCdb, dwCdbLength, pData, dwDataLength, nDirection);
    } catch (const ChannelFailure& e) {
        r.failed = true;
        r.sense = e.sense;
    }
    return r;
}

}  // namespace

TEST(ChannelThreads, EachThreadGetsTheSenseOfItsOwnBlock)
{
    struct Case {
        bool inquiryFails;
    };
    const Case cases[] = {{false}, {true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inquiryFails ? "second thread's block refused too" : "second thread's block good");
        PerCallerSenseDevice device(c.inquiryFails);
        CallResult first;
        std::thread failing([&] {
            first = Call(&device, TxCdb::TestUnitReady, sizeof TxCdb::TestUnitReady, NULL, 0, DirNone);
        });
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(device.senseEntered, 20000));
        // The failing thread is inside its REQUEST SENSE now.
        BYTE inquiry[36] = {};
        const CallResult second = Call(&device, TxCdb::Inquiry, sizeof TxCdb::Inquiry, inquiry, sizeof inquiry, DirIn);
        SetEvent(device.release);
        failing.join();

        ASSERT_TRUE(first.failed);
        EXPECT_TRUE(first.sense.read);
        EXPECT_EQ(0x02, first.sense.Key());
        EXPECT_EQ(0x04, first.sense.Asc());
        EXPECT_EQ(0x01, first.sense.Ascq());

        EXPECT_EQ(c.inquiryFails, second.failed) << "a block refused during another thread's sense still fails";
        if (c.inquiryFails) {
            EXPECT_TRUE(second.sense.read);
            EXPECT_EQ(0x05, second.sense.Key());
            EXPECT_EQ(0x24, second.sense.Asc());
            EXPECT_EQ(0x00, second.sense.Ascq());
        }
    }
}
