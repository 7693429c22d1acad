// pipebench: the job pipes' speed figure (scripts/bench.sh). The servers run
// in this process, as in the event service's; each client is a thread that
// connects to the JobCore pipe, asks for the job number and goes. 64 clients
// served one after another (a client served alone, as the mean of the 64)
// and 64 clients connecting at once are measured in turns; the goal is the
// ratio of their medians. A plain program, not a test.
//   pipebench [runs]      (default 7)
#include "BenchFigures.h"
#include "HandleOwner.h"
#include "JobPipeServer.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const wchar_t kJobCore[] = L"\\\\.\\pipe\\TX-G270 Service Pipe for JobCore";
const int kClients = 64;
// Served at once, they may take no longer than served one after another:
// a server that serves one client at a time, with a pause after each,
// takes far longer.
const double kLimit = 64.0;

// One job program's visit; false when it was not served.
bool Visit()
{
    const DWORD start = GetTickCount();
    CHandle h;
    for (;;) {
        h.Reset(CreateFileW(kJobCore, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL));
        if (h.IsValid())
            break;
        if (GetTickCount() - start > 60000)
            return false;
        if (GetLastError() == ERROR_PIPE_BUSY)
            WaitNamedPipeW(kJobCore, 1000);
        else
            Sleep(1);
    }
    const BYTE code[4] = {JOBPIPE_MSG_GET_JOB_NUMBER, 0, 0, 0};
    BYTE reply[4];
    DWORD n = 0, total = 0;
    bool ok = WriteFile(h, code, sizeof code, &n, NULL) && n == sizeof code;
    while (ok && total < sizeof reply) {
        ok = ReadFile(h, reply + total, sizeof reply - total, &n, NULL) && n > 0;
        total += n;
    }
    return ok;
}

struct Member {
    HANDLE gate;
    volatile LONG* failed;
};

DWORD WINAPI CrowdMember(LPVOID p)
{
    const Member* member = static_cast<const Member*>(p);
    WaitForSingleObject(member->gate, INFINITE);
    if (!Visit())
        InterlockedIncrement(member->failed);
    return 0;
}

// Seconds until 64 clients were served, each a thread of its own waiting at
// a gate: all let through at once, or one after another (each once the one
// before it has gone), so that both ways pay for the same threads' waking
// and ending. Negative when one was not served.
double Clients(bool atOnce)
{
    volatile LONG failed = 0;
    std::vector<CHandle> gates, threads;
    std::vector<Member> members(kClients);
    for (int i = 0; i < kClients; ++i) {
        if (atOnce && i > 0) {
            members[i] = members[0];
        } else {
            gates.emplace_back(CreateEventW(NULL, TRUE, FALSE, NULL));
            members[i] = {gates.back(), &failed};
        }
        threads.emplace_back(CreateThread(NULL, 0, CrowdMember, &members[i], 0, NULL));
    }
    Sleep(50);  // let them all reach their gates
    const double t0 = BenchSeconds();
    if (atOnce) {
        SetEvent(gates[0]);
        const std::vector<HANDLE> waits(threads.begin(), threads.end());
        WaitForMultipleObjects((DWORD)waits.size(), waits.data(), TRUE, INFINITE);
    } else {
        for (int i = 0; i < kClients; ++i) {
            SetEvent(gates[i]);
            WaitForSingleObject(threads[i], INFINITE);
        }
    }
    const double t = BenchSeconds() - t0;
    return failed ? -1 : t;
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    if (!StartJobPipeServers()) {
        std::printf("job pipes: the servers did not start\n");
        return 2;
    }
    bench::Figure alone = bench::Ms("one client served alone (64 one after another, per client)");
    bench::Figure crowd = bench::Ms("64 clients connecting at once, all served");
    int status = 0;
    // One visit first, so that neither figure pays for the first connection.
    if (!Visit())
        status = 2;
    for (int r = 0; r < runs && !status; ++r) {
        const double a = Clients(false), c = Clients(true);
        if (a < 0 || c < 0) {
            std::printf("job pipes: a client was not served\n");
            status = 2;
            break;
        }
        alone.samples.push_back(a / kClients);
        crowd.samples.push_back(c);
    }
    if (!status) {
        std::printf("job pipe figures: median (lowest-highest) of the runs; in turns in one process\n");
        alone.Print();
        crowd.Print();
        bench::Goal("64 clients at once <= 64x one client alone", crowd, alone, kLimit);
        status = bench::FailedGoals() ? 1 : 0;
    }
    StopJobPipeServers();
    std::fflush(stdout);
    ExitProcess((UINT)status);
}
