// pipebench: the job pipes' speed figure (scripts/bench.sh). The servers run
// in this process, as in the event service's; each client is a thread that
// connects to the JobCore pipe, asks for the job number and goes. The
// anchor is one client served alone; the figure is 64 clients connecting at
// once; the two are taken in pairs, in turns, and the goal is the median of
// the pairs' ratios.
//
// The goal's limit must tell a server that serves its clients side by side
// from one that serves them one at a time: a control server in this
// program, serving one client at a time with a pause of 300 ms after each,
// is measured the same way and must fail the goal. Its line says "holds"
// when it fails the goal; if it passes, the figure cannot tell the two
// apart, and the program fails. A plain program, not a test.
//   pipebench [pairs]      (default 15; the control takes 5)
#include "BenchFigures.h"
#include "HandleOwner.h"
#include "JobPipeServer.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

const wchar_t kJobCore[] = L"\\\\.\\pipe\\TX-G270 Service Pipe for JobCore";
const wchar_t kControl[] = L"\\\\.\\pipe\\TX pipebench serial control";
const int kClients = 64;
// 64 clients at once may take twice as long as 64 served one after another
// with no pause would: wine's server serialises every pipe call, and the
// clients that find every instance busy wake together each time one is
// free (the server's figure: 18x to 66x on a machine loaded four times
// over). A server that pauses 300 ms after each client takes at least
// 63 × 300 ms for them: it fails this limit as long as one client alone
// takes less than 147 ms (10 to 80 ms there).
const double kLimit = 128.0;
const DWORD kControlPauseMs = 300;
const int kControlPairs = 5;

// One job program's visit; false when it was not served.
bool Visit(const wchar_t* pipe)
{
    const DWORD start = GetTickCount();
    CHandle h;
    for (;;) {
        h.Reset(CreateFileW(pipe, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL));
        if (h.IsValid())
            break;
        if (GetTickCount() - start > 60000)
            return false;
        if (GetLastError() == ERROR_PIPE_BUSY)
            WaitNamedPipeW(pipe, 1000);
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

// The control: one pipe instance, one client served at a time, a pause
// after each. Says when it is waiting for a client, so that a client
// measured alone never meets the pause of the one before.
class SerialServer {
public:
    bool Start()
    {
        m_stop.Reset(CreateEventW(NULL, TRUE, FALSE, NULL));
        m_listening.Reset(CreateEventW(NULL, TRUE, FALSE, NULL));
        m_pipe.Reset(CreateNamedPipeW(kControl, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 0, 0, 3000, NULL));
        if (!m_stop.IsValid() || !m_listening.IsValid() || !m_pipe.IsValid())
            return false;
        m_thread.Reset(CreateThread(NULL, 0, Serve, this, 0, NULL));
        return m_thread.IsValid();
    }
    void Stop()
    {
        if (!m_thread.IsValid())
            return;
        SetEvent(m_stop);
        WaitForSingleObject(m_thread, INFINITE);
        m_thread.Close();
    }
    ~SerialServer() { Stop(); }
    HANDLE Listening() const { return m_listening; }

private:
    static DWORD WINAPI Serve(LPVOID p)
    {
        static_cast<SerialServer*>(p)->Loop();
        return 0;
    }
    // An overlapped call of the pipe finished; false when stopped.
    bool Wait(OVERLAPPED& ov, BOOL started)
    {
        if (!started && GetLastError() != ERROR_IO_PENDING)
            return GetLastError() == ERROR_PIPE_CONNECTED;
        HANDLE waits[2] = {ov.hEvent, m_stop};
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
            CancelIoEx(m_pipe, &ov);
            DWORD n = 0;
            GetOverlappedResult(m_pipe, &ov, &n, TRUE);
            return false;
        }
        DWORD n = 0;
        return GetOverlappedResult(m_pipe, &ov, &n, FALSE) || GetLastError() == ERROR_PIPE_CONNECTED;
    }
    void Loop()
    {
        CHandle io(CreateEventW(NULL, TRUE, FALSE, NULL));
        for (;;) {
            OVERLAPPED ov = {};
            ov.hEvent = io;
            ResetEvent(io);
            const BOOL connecting = ConnectNamedPipe(m_pipe, &ov);
            SetEvent(m_listening);
            const bool connected = Wait(ov, connecting);
            ResetEvent(m_listening);
            if (WaitForSingleObject(m_stop, 0) == WAIT_OBJECT_0)
                return;
            if (connected) {
                BYTE code[4] = {}, reply[4] = {1, 0, 0, 0};
                DWORD total = 0;
                bool ok = true;
                while (ok && total < sizeof code) {
                    ov = {};
                    ov.hEvent = io;
                    ResetEvent(io);
                    DWORD n = 0;
                    ok = Wait(ov, ReadFile(m_pipe, code + total, sizeof code - total, NULL, &ov)) &&
                         GetOverlappedResult(m_pipe, &ov, &n, FALSE) && n > 0;
                    total += n;
                }
                if (ok) {
                    ov = {};
                    ov.hEvent = io;
                    ResetEvent(io);
                    Wait(ov, WriteFile(m_pipe, reply, sizeof reply, NULL, &ov));
                    FlushFileBuffers(m_pipe);
                }
            }
            DisconnectNamedPipe(m_pipe);
            if (WaitForSingleObject(m_stop, kControlPauseMs) == WAIT_OBJECT_0)
                return;
        }
    }

    CHandle m_pipe, m_stop, m_listening, m_thread;
};

struct Member {
    HANDLE gate;
    const wchar_t* pipe;
    volatile LONG* failed;
};

DWORD WINAPI CrowdMember(LPVOID p)
{
    const Member* member = static_cast<const Member*>(p);
    WaitForSingleObject(member->gate, INFINITE);
    if (!Visit(member->pipe))
        InterlockedIncrement(member->failed);
    return 0;
}

// Seconds until n clients were served, each a thread of its own waiting at
// one gate, all let through at once: one client alone pays for a thread's
// waking and ending as each of the crowd does. Negative when one was not
// served.
double Clients(const wchar_t* pipe, int n)
{
    volatile LONG failed = 0;
    CHandle gate(CreateEventW(NULL, TRUE, FALSE, NULL));
    Member member = {gate, pipe, &failed};
    std::vector<CHandle> threads;
    for (int i = 0; i < n; ++i) {
        CHandle t(CreateThread(NULL, 0, CrowdMember, &member, 0, NULL));
        if (t.IsValid())
            threads.push_back(std::move(t));
    }
    Sleep(50);  // let them all reach the gate
    const double t0 = BenchSeconds();
    SetEvent(gate);
    const std::vector<HANDLE> waits(threads.begin(), threads.end());
    WaitForMultipleObjects((DWORD)waits.size(), waits.data(), TRUE, INFINITE);
    const double t = BenchSeconds() - t0;
    return failed || (int)threads.size() != n ? -1 : t;
}

// One server's pairs: a client alone (on a server that waits for a
// client, after an untimed visit of its own) and 64 at once. False when a
// client was not served.
bool Measure(const wchar_t* pipe, HANDLE listening, int pairs, bench::Figure& alone, bench::Figure& crowd)
{
    bool served = Visit(pipe);
    bench::InPairs(
        alone, crowd, pairs,
        [&] {
            served = Visit(pipe) && served;
            if (listening)
                WaitForSingleObject(listening, INFINITE);
            const double t = Clients(pipe, 1);
            served = served && t >= 0;
            return t;
        },
        [&] {
            const double t = Clients(pipe, kClients);
            served = served && t >= 0;
            return t;
        });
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
    SerialServer control;
    if (!control.Start()) {
        std::printf("job pipes: the control server did not start\n");
        StopJobPipeServers();
        return 2;
    }
    bench::Figure alone = bench::Ms("one client served alone");
    bench::Figure crowd = bench::Ms("64 clients connecting at once, all served");
    bench::Figure controlAlone = bench::Ms("control (one at a time, 300 ms pause): one client alone");
    bench::Figure controlCrowd = bench::Ms("control: 64 clients connecting at once, all served");
    int status = 0;
    if (!Measure(kJobCore, NULL, pairs, alone, crowd) ||
        !Measure(kControl, control.Listening(), kControlPairs, controlAlone, controlCrowd)) {
        std::printf("job pipes: a client was not served\n");
        status = 2;
    }
    control.Stop();
    StopJobPipeServers();
    if (!status) {
        std::printf("job pipe figures: median (lowest-highest) of the pairs, each pair in turns in one process\n");
        alone.Print();
        crowd.Print();
        controlAlone.Print();
        controlCrowd.Print();
        bench::Goal("64 clients at once <= 128x one client served alone", crowd, alone, kLimit);
        // The control must fail the same goal.
        const std::vector<double> r = bench::PairRatios(controlCrowd, controlAlone);
        auto mm = std::minmax_element(r.begin(), r.end());
        const double ratio = bench::MedianOf(r), limit = kLimit * bench::GoalScale();
        char figure[128];
        std::snprintf(figure, sizeof figure, "%7.0fx (%.0f-%.0f) limit %.2fx", ratio, *mm.first, *mm.second, limit);
        bench::GoalLine("the control (one client at a time, 300 ms pause) fails that goal", ratio > limit, figure);
        status = bench::FailedGoals() ? 1 : 0;
    }
    std::fflush(stdout);
    ExitProcess((UINT)status);
}
