// Which connection of a job pipe is closed for a waiting client.
#include "PipeInstanceStates.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// With now at 10000, an instance counts as long quiet only when since is 8000 or earlier. The
// "quiet exactly the grace" case shows that exactly 2000 ms qualifies.
const DWORD kGrace = 2000;

PipeInstanceState Quiet(DWORD since)
{
    return {PipeInstanceState::Quiet, since};
}

const PipeInstanceState kBusy = {PipeInstanceState::Busy, 0};
const PipeInstanceState kListening = {PipeInstanceState::Listening, 0};
const PipeInstanceState kClosing = {PipeInstanceState::Closing, 0};

TEST(ConnectionToClose, QuietLongestOnceEveryInstanceIsTaken)
{
    struct Case {
        const char* name;
        DWORD now;
        std::vector<PipeInstanceState> states;
        int expected;
    };
    // Expected is the index of the instance quiet the longest, or -1 when any instance listens or
    // closes, or none is quiet long enough. Wrap case: 1000 - 0xFFFFF000 in unsigned arithmetic is
    // 5096 ms, 0xFFFFFFF0 gives 1016 and 100 gives 900, so only index 0 qualifies.
    const Case cases[] = {
        {"quiet longest", 10000, {Quiet(5000), Quiet(1000), Quiet(7000)}, 1},
        {"an instance listens", 10000, {Quiet(1000), kListening, Quiet(2000)}, -1},
        {"one is closed already", 10000, {Quiet(1000), kClosing, Quiet(2000)}, -1},
        {"longest quiet is busy now", 10000, {kBusy, Quiet(6000), Quiet(3000)}, 2},
        {"every one busy", 10000, {kBusy, kBusy}, -1},
        {"not quiet long enough yet", 10000, {Quiet(9000), Quiet(8500), kBusy}, -1},
        {"quiet exactly the grace", 10000, {Quiet(9000), Quiet(8000)}, 1},
        {"only the long-quiet one may go", 10000, {Quiet(9999), Quiet(7000)}, 1},
        {"across the tick count's wrap", 1000, {Quiet(0xFFFFF000u), Quiet(0xFFFFFFF0u), Quiet(100)}, 0},
        {"one instance", 10000, {Quiet(1000)}, 0},
    };
    for (const Case& c : cases) {
        // The case name is streamed into the failure message, so a failing row identifies itself.
        EXPECT_EQ(c.expected, ConnectionToClose(c.states.data(), (int)c.states.size(), c.now, kGrace)) << c.name;
    }
}

}  // namespace
