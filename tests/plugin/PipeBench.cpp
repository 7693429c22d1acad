// pipebench: the job pipes' speed figure (scripts/bench.sh). The servers run
// in this process, as in the event service's; every client is a thread of
// this process. What the pipe's instances are for: a job program is served
// while others are in the middle of an exchange with the server, however
// slow they are about it. The figure is one client's round trip (connect,
// ask for the job number, read it, go) while every other instance is held
// by a client that has sent the first byte of its code and sends the rest
// only after a pause; the anchor is the same client's round trip with
// nobody else there. The two are taken in pairs, in turns, and the goal is
// the median of the pairs' ratios.
//
// The control is the same server with one instance: the client held in the
// middle of its exchange has the only instance, so the client measured
// waits out its pause. It must fail the goal ("holds" on its line when it
// does); if it passes, the figure cannot tell a server that serves side by
// side from one that serves one at a time, and the program fails. A plain
// program, not a test.
//   pipebench [pairs]      (default 15; the control takes 5)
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
const wchar_t kControlName[] = L"TX pipebench one-instance control";
const wchar_t kControl[] = L"\\\\.\\pipe\\TX pipebench one-instance control";
// The clients in the middle of their exchange: one fewer than the pipe's
// instances, on either server.
const int kHolders = CJobPipeServer::kInstances - 1;
// How long a held client pauses in the middle of its code at most: well
// within the server's time-out for a code begun.
const DWORD kPauseMs = 1000;
// The round trip beside the held instances may take this many times as long
// as alone: the server's other threads are waiting and cost nothing, but
// wine's server, which every pipe call goes through, has their calls to
// carry as the slow clients start and end around the sample. The control
// takes the pause at least: it fails this limit as long as one client
// alone takes less than 100 ms.
const double kLimit = 10.0;
const int kControlPairs = 5;

// A connection within a minute, or none.
CHandle Connect(const wchar_t* pipe)
{
    const DWORD start = GetTickCount();
    for (;;) {
        CHandle h(CreateFileW(pipe, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL));
        if (h.IsValid() || GetTickCount() - start > 60000)
            return h;
        if (GetLastError() == ERROR_PIPE_BUSY)
            WaitNamedPipeW(pipe, 1000);
        else
            Sleep(1);
    }
}

bool WriteAll(HANDLE h, const BYTE* bytes, DWORD size)
{
    DWORD n = 0;
    return WriteFile(h, bytes, size, &n, NULL) && n == size;
}

bool ReadReply(HANDLE h)
{
    BYTE reply[4];
    DWORD n = 0, total = 0;
    while (total < sizeof reply) {
        if (!ReadFile(h, reply + total, sizeof reply - total, &n, NULL) || n == 0)
            return false;
        total += n;
    }
    return true;
}

const BYTE kCode[4] = {JOBPIPE_MSG_GET_JOB_NUMBER, 0, 0, 0};

// One job program's visit; false when it was not served.
bool Visit(const wchar_t* pipe)
{
    const CHandle h = Connect(pipe);
    return h.IsValid() && WriteAll(h, kCode, sizeof kCode) && ReadReply(h);
}

// One sample: the clients and what they share.
struct Sample {
    const wchar_t* pipe;
    CHandle gate;        // the client measured starts
    CHandle done;        // ... and has been served
    CHandle release;     // the held clients send the rest of their code
    CHandle allHolding;  // as many held as the server has instances for
    LONG want = 0;
    volatile LONG holding = 0;
    volatile LONG failed = 0;
    double seconds = 0;
};

// A client in the middle of a slow exchange: the first byte of its code
// sent (the write is over once the server has read it), the rest once let
// go.
DWORD WINAPI HeldClient(LPVOID p)
{
    Sample* s = static_cast<Sample*>(p);
    const CHandle h = Connect(s->pipe);
    bool ok = h.IsValid() && WriteAll(h, kCode, 1);
    if (InterlockedIncrement(&s->holding) == s->want)
        SetEvent(s->allHolding);
    WaitForSingleObject(s->release, INFINITE);
    ok = ok && WriteAll(h, kCode + 1, sizeof kCode - 1) && ReadReply(h);
    if (!ok)
        InterlockedIncrement(&s->failed);
    return 0;
}

DWORD WINAPI MeasuredClient(LPVOID p)
{
    Sample* s = static_cast<Sample*>(p);
    WaitForSingleObject(s->gate, INFINITE);
    const double t0 = BenchSeconds();
    if (!Visit(s->pipe))
        InterlockedIncrement(&s->failed);
    s->seconds = BenchSeconds() - t0;
    SetEvent(s->done);
    return 0;
}

// Seconds of one client's round trip while `holders` clients hold what
// instances they find (`instances` of them) in the middle of their code;
// negative when a client was not served. The held clients are let go when
// the client measured is done, or after their pause.
double RoundTrip(const wchar_t* pipe, int holders, int instances)
{
    // The server between two clients of the sample before is listening
    // again after a visit of its own.
    if (!Visit(pipe))
        return -1;
    Sleep(20);
    Sample s;
    s.pipe = pipe;
    for (CHandle* e : {&s.gate, &s.done, &s.release, &s.allHolding})
        e->Reset(CreateEventW(NULL, TRUE, FALSE, NULL));
    s.want = std::min(holders, instances);
    std::vector<CHandle> threads;
    for (int i = 0; i < holders; ++i)
        threads.emplace_back(CreateThread(NULL, 0, HeldClient, &s, 0, NULL));
    threads.emplace_back(CreateThread(NULL, 0, MeasuredClient, &s, 0, NULL));
    const bool all = std::all_of(threads.begin(), threads.end(), [](const CHandle& t) { return t.IsValid(); });
    // Without every client the held ones would never all hold.
    if (all && s.want)
        WaitForSingleObject(s.allHolding, INFINITE);
    Sleep(20);  // the client measured waiting at its gate
    SetEvent(s.gate);
    WaitForSingleObject(s.done, kPauseMs);
    SetEvent(s.release);
    std::vector<HANDLE> waits;
    for (const CHandle& t : threads) {
        if (t.IsValid())
            waits.push_back(t);
    }
    if (!waits.empty() && WaitForMultipleObjects((DWORD)waits.size(), waits.data(), TRUE, INFINITE) == WAIT_FAILED)
        return -1;
    return s.failed || !all ? -1 : s.seconds;
}

// One server's pairs: the client alone and beside the held clients. False
// when a client was not served.
bool Measure(const wchar_t* pipe, int instances, int pairs, bench::Figure& alone, bench::Figure& beside)
{
    bool served = true;
    auto sample = [&](int holders) {
        const double t = RoundTrip(pipe, holders, instances);
        served = served && t >= 0;
        return t;
    };
    bench::InPairs(alone, beside, pairs, [&] { return sample(0); }, [&] { return sample(kHolders); });
    return served;
}

}  // namespace

int main(int argc, char** argv)
{
    const int pairs = argc > 1 ? std::max(3, atoi(argv[1])) : 15;
    if (!StartJobPipeServers()) {
        std::printf("job pipes: the servers did not start\n");
        return 2;
    }
    CJobPipeServerBetweenServiceAndJobCore control(1);
    if (FAILED(control.start(kControlName))) {
        std::printf("job pipes: the control server did not start\n");
        StopJobPipeServers();
        return 2;
    }
    char text[160];
    bench::Figure alone = bench::Ms("one client alone");
    std::snprintf(text, sizeof text, "one client, %d others held in the middle of a code", kHolders);
    bench::Figure beside = bench::Ms(text);
    bench::Figure controlAlone = bench::Ms("control (the same server, one instance): one client alone");
    bench::Figure controlBeside = bench::Ms("control: one client, the others held");
    int status = 0;
    if (!Measure(kJobCore, CJobPipeServer::kInstances, pairs, alone, beside) ||
        !Measure(kControl, 1, kControlPairs, controlAlone, controlBeside)) {
        std::printf("job pipes: a client was not served\n");
        status = 2;
    }
    control.Stop();
    StopJobPipeServers();
    if (!status) {
        std::printf("job pipe figures: median (lowest-highest) of the pairs, each pair in turns in one process\n");
        alone.Print();
        beside.Print();
        controlAlone.Print();
        controlBeside.Print();
        std::snprintf(text, sizeof text, "one client beside %d held in a slow exchange <= %gx alone", kHolders,
                      kLimit);
        bench::Goal(text, beside, alone, kLimit);
        // The control must fail the same goal.
        const std::vector<double> r = bench::PairRatios(controlBeside, controlAlone);
        auto mm = std::minmax_element(r.begin(), r.end());
        const double ratio = bench::MedianOf(r), limit = kLimit * bench::GoalScale();
        char figure[128];
        std::snprintf(figure, sizeof figure, "%7.0fx (%.0f-%.0f) limit %.2fx", ratio, *mm.first, *mm.second, limit);
        bench::GoalLine("the control (the same server with one instance) fails that goal", ratio > limit, figure);
        status = bench::FailedGoals() ? 1 : 0;
    }
    std::fflush(stdout);
    ExitProcess((UINT)status);
}
