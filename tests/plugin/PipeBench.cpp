// pipebench: the job pipes' speed figure (scripts/bench.sh). The servers run
// in this process, as in the event service's; each client is a thread that
// connects to the JobCore pipe, asks for the job number and goes. One client
// served alone and 64 clients connecting at once are measured in turns; the
// goal is the ratio of their medians. A plain program, not a test.
//   pipebench [runs]      (default 7)
#include "BenchClock.h"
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
    HANDLE h;
    while ((h = CreateFileW(kJobCore, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL)) ==
           INVALID_HANDLE_VALUE) {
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
    CloseHandle(h);
    return ok;
}

struct Crowd {
    HANDLE go;
    volatile LONG failed;
};

DWORD WINAPI CrowdMember(LPVOID p)
{
    Crowd* crowd = static_cast<Crowd*>(p);
    WaitForSingleObject(crowd->go, INFINITE);
    if (!Visit())
        InterlockedIncrement(&crowd->failed);
    return 0;
}

// Seconds until all of them were served; negative when one was not.
double AllAtOnce()
{
    Crowd crowd = {CreateEventW(NULL, TRUE, FALSE, NULL), 0};
    std::vector<HANDLE> threads;
    for (int i = 0; i < kClients; ++i)
        threads.push_back(CreateThread(NULL, 0, CrowdMember, &crowd, 0, NULL));
    Sleep(50);  // let them all reach the gate
    const double t0 = BenchSeconds();
    SetEvent(crowd.go);
    WaitForMultipleObjects((DWORD)threads.size(), threads.data(), TRUE, INFINITE);
    const double t = BenchSeconds() - t0;
    for (HANDLE thread : threads)
        CloseHandle(thread);
    CloseHandle(crowd.go);
    return crowd.failed ? -1 : t;
}

double Alone()
{
    const double t0 = BenchSeconds();
    return Visit() ? BenchSeconds() - t0 : -1;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Print(const char* name, const std::vector<double>& v)
{
    auto mm = std::minmax_element(v.begin(), v.end());
    std::printf("  %-60s %9.3f ms  (%.3f-%.3f, %zu runs)\n", name, Median(v) * 1e3, *mm.first * 1e3,
                *mm.second * 1e3, v.size());
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    if (!StartJobPipeServers()) {
        std::printf("job pipes: the servers did not start\n");
        return 2;
    }
    std::vector<double> alone, crowd;
    int status = 0;
    // One visit first, so that neither figure pays for the first connection.
    if (!Visit())
        status = 2;
    for (int r = 0; r < runs && !status; ++r) {
        const double a = Alone(), c = AllAtOnce();
        if (a < 0 || c < 0) {
            std::printf("job pipes: a client was not served\n");
            status = 2;
            break;
        }
        alone.push_back(a);
        crowd.push_back(c);
    }
    if (!status) {
        std::printf("job pipe figures: median (lowest-highest) of the runs; in turns in one process\n");
        Print("one client served alone", alone);
        Print("64 clients connecting at once, all served", crowd);
        const double ratio = Median(crowd) / Median(alone);
        const bool holds = ratio <= kLimit;
        std::printf("goal: %-66s %6.2fx (limit %.1fx) %s\n", "64 clients at once <= 64x one client alone", ratio,
                    kLimit, holds ? "holds" : "DOES NOT HOLD");
        status = holds ? 0 : 1;
    }
    StopJobPipeServers();
    std::fflush(stdout);
    ExitProcess((UINT)status);
}
