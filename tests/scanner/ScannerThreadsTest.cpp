// Two threads sending commands through one scanner object at once: each
// failure carries the sense of its own command (read by its own REQUEST
// SENSE) and its own diagnosis, never the other thread's.
#include "ScannerFixture.h"
#include "SenseCodes.h"

#include "Localization.h"

#include <atomic>
#include <ostream>
#include <string>
#include <thread>

namespace {

const BYTE kTestUnitReady[6] = {0x00, 0, 0, 0, 0, 0};
const BYTE kReserveUnit[6] = {0x16, 0, 0, 0, 0, 0};
const int kRounds = 150;

struct Outcome {
    int failures = 0;
    int successes = 0;
    std::vector<std::string> wrong;  // what a failure carried that was not its own
};

std::string Describe(const CCmdError& e)
{
    char text[96];
    wsprintfA(text, "sense %d/%02X/%02X detail \"%s\"", e.GetSenseKey(), e.GetASC(), e.GetASCQ(),
              (const char*)e.GetDetail());
    return text;
}

} // namespace

struct ThreadCase {
    const char* name;
    bool bOtherFails;  // the second thread's commands fail too, with a sense of their own
};

void PrintTo(const ThreadCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScannerThreadsTest : public ScannerTest, public testing::WithParamInterface<ThreadCase> {};

TEST_P(ScannerThreadsTest, EachFailureCarriesItsOwnSense)
{
    const ThreadCase& c = GetParam();
    // Thread A: every TEST UNIT READY fails with a hardware error whose
    // diagnosis names the main motor. Thread B: every RESERVE UNIT fails
    // with "invalid field in CDB", or succeeds.
    emu.InjectHardwareFault(0x00, 0xE20, kRounds);
    if (c.bOtherFails)
        emu.InjectSense(0x16, SENSE_INVALID_FIELD_IN_CDB, kRounds);
    const CString mainMotor = TranslateString("Main Motor Error");

    std::atomic<bool> go(false);
    Outcome a, b;
    auto run = [&](const BYTE* cdb, Outcome& out, const std::function<bool(const CCmdError&)>& isOwn) {
        while (!go.load())
            std::this_thread::yield();
        for (int i = 0; i < kRounds; ++i) {
            std::unique_ptr<CCmdError> error = CatchCmdError([&] { scanner->ExecNoDataDispatch(CCDB(cdb, 6)); });
            if (!error) {
                ++out.successes;
                continue;
            }
            ++out.failures;
            if (!isOwn(*error))
                out.wrong.push_back(Describe(*error));
        }
    };
    std::thread threadA(run, kTestUnitReady, std::ref(a), [&](const CCmdError& e) {
        return e.IsSense(SENSE_HARDWARE_DIAGNOSTIC) && e.GetDetail() == mainMotor;
    });
    std::thread threadB(run, kReserveUnit, std::ref(b), [&](const CCmdError& e) {
        return c.bOtherFails && e.IsSense(SENSE_INVALID_FIELD_IN_CDB) && e.GetDetail().IsEmpty();
    });
    go = true;
    threadA.join();
    threadB.join();

    EXPECT_EQ(kRounds, a.failures);
    EXPECT_TRUE(a.wrong.empty()) << a.wrong.size() << " foreign failures on A, first: " << a.wrong.front();
    EXPECT_EQ(c.bOtherFails ? kRounds : 0, b.failures);
    EXPECT_EQ(c.bOtherFails ? 0 : kRounds, b.successes);
    EXPECT_TRUE(b.wrong.empty()) << b.wrong.size() << " foreign failures on B, first: " << b.wrong.front();
    // Every failed command was followed by its own REQUEST SENSE, every
    // hardware error by one diagnostic read.
    EXPECT_EQ((size_t)(a.failures + b.failures), CountOpcode(0x03));
    EXPECT_EQ((size_t)a.failures, CountOpcode(0x1C));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScannerThreadsTest,
                         testing::Values(ThreadCase{"OtherSucceeds", false}, ThreadCase{"OtherFailsToo", true}),
                         [](const testing::TestParamInfo<ThreadCase>& info) { return std::string(info.param.name); });
