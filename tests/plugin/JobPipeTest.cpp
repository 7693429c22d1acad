// TXSvc's job pipes, served in this process and driven by pipeclient, a job
// program in a process of its own.
#include "JobPipeServer.h"
#include "PipeClientProcess.h"
#include "PluginFixture.h"
#include "ProcessCounts.h"
#include "SvcLog.h"

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <memory>

namespace {

const wchar_t kJobCore[] = L"\\\\.\\pipe\\TX-G270 Service Pipe for JobCore";
const wchar_t kJobReader[] = L"\\\\.\\pipe\\TX-G270 Service Pipe for JobReader";

std::wstring LogText()
{
    const std::string bytes = ReadWholeFile(std::wstring(L"C:\\tx_svc\\tx_svc.log"));
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
}

size_t Occurrences(const std::wstring& text, const wchar_t* what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A connection of this process's own: asks for the job number and keeps
// the connection; none when it was not answered.
CHandle ConnectAndAsk()
{
    CHandle h;
    const DWORD start = GetTickCount();
    while (!h.IsValid() && GetTickCount() - start < 20000) {
        h.Reset(CreateFileW(kJobCore, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL));
        if (!h.IsValid() && !(GetLastError() == ERROR_PIPE_BUSY && WaitNamedPipeW(kJobCore, 1000)))
            Sleep(20);
    }
    const BYTE code[4] = {JOBPIPE_MSG_GET_JOB_NUMBER, 0, 0, 0};
    BYTE reply[4];
    DWORD n = 0, total = 0;
    bool ok = h.IsValid() && WriteFile(h, code, sizeof code, &n, NULL) && n == sizeof code;
    while (ok && total < sizeof reply) {
        ok = ReadFile(h, reply + total, sizeof reply - total, &n, NULL) && n > 0;
        total += n;
    }
    if (!ok)
        h.Close();
    return h;
}

class JobPipes : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        UseLog(true);
        MarkServiceSide();
        // The servers of the test before may outlive their process a little;
        // ours must make the first instances.
        if (!g_pJobPipeServer) {
            for (const wchar_t* name : {kJobCore, kJobReader}) {
                const DWORD start = GetTickCount();
                while (WaitNamedPipeW(name, 50) || GetLastError() != ERROR_FILE_NOT_FOUND) {
                    ASSERT_LT(GetTickCount() - start, 10000u) << "another server holds the pipe";
                    Sleep(50);
                }
            }
        }
        ASSERT_TRUE(StartJobPipeServers());
        ASSERT_NE(nullptr, g_pJobPipeServer);
        ASSERT_NE(nullptr, g_pJobReaderPipeServer);
        // The server threads make their instances after the start returns.
        ASSERT_TRUE(LogCountReaches(L"CreateNamedPipe end", 2 * CJobPipeServer::kInstances));
    }
    void TearDown() override
    {
        // Every test starts with servers of its own, and the log folder goes.
        StopJobPipeServers();
        PluginTest::TearDown();
    }
    size_t LogCount(const wchar_t* text) const { return Occurrences(LogText(), text); }
    bool LogCountReaches(const wchar_t* text, size_t count, DWORD timeoutMs = 20000) const
    {
        const DWORD start = GetTickCount();
        while (LogCount(text) < count) {
            if (GetTickCount() - start > timeoutMs)
                return false;
            Sleep(20);
        }
        return true;
    }
    // Polls the lock flag until it is `value` (the server thread sets it).
    bool DisableSvcBecomes(BOOL value, DWORD timeoutMs = 20000)
    {
        const DWORD start = GetTickCount();
        while (g_pJobPipeServer->get_DisableSVC() != value) {
            if (GetTickCount() - start > timeoutMs)
                return false;
            Sleep(20);
        }
        return true;
    }
    bool LogShows(const wchar_t* text, DWORD timeoutMs = 20000) const
    {
        const DWORD start = GetTickCount();
        while (LogText().find(text) == std::wstring::npos) {
            if (GetTickCount() - start > timeoutMs)
                return false;
            Sleep(20);
        }
        return true;
    }
    // Clients that each connect, are answered once and stay connected,
    // quiet; each in turn, so that the first has been quiet longest. On
    // CloseInput each asks again on the same connection.
    std::vector<std::unique_ptr<PipeClientProcess>> StartQuiet(int count)
    {
        std::vector<std::unique_ptr<PipeClientProcess>> clients;
        for (int i = 0; i < count; ++i) {
            clients.emplace_back(new PipeClientProcess(kJobCore, {L"c:2", L"r", L"stay", L"c:2", L"r"}));
            EXPECT_TRUE(clients.back()->WaitForLine("staying")) << testing::PrintToString(clients.back()->Finish(0));
        }
        return clients;
    }
    // The log line of a connection closed for a waiting client.
    static std::wstring ClosedFor(DWORD pid)
    {
        return L"CJobPipeServerBetweenServiceAndJobCore::MessageLoop quiet connection closed for a waiting client "
               L"(process " +
               std::to_wstring(pid) + L",";
    }
    // A client whose code 2 is answered: the server is serving again.
    void ExpectServed(const wchar_t* pipe = kJobCore)
    {
        PipeClientProcess client(pipe, {pipe == kJobCore ? L"c:2" : L"c:6", L"r"});
        ASSERT_TRUE(client.Started());
        EXPECT_TRUE(client.WaitForLine("reply 00 00 00 00")) << testing::PrintToString(client.Finish(0));
    }
};

TEST_F(JobPipes, NamesCarryTheProduct)
{
    EXPECT_EQ(kJobCore, g_pJobPipeServer->PipeName());
    EXPECT_EQ(kJobReader, g_pJobReaderPipeServer->PipeName());
}

TEST_F(JobPipes, JobCoreAnswersJobNumberAndKeepsTheLink)
{
    PipeClientProcess client(kJobCore, {L"c:2", L"r", L"c:2", L"r", L"close"});
    ASSERT_TRUE(client.Started());
    const std::vector<std::string> lines = client.Finish();
    EXPECT_EQ((std::vector<std::string>{"connected", "wrote 4", "reply 00 00 00 00", "wrote 4", "reply 00 00 00 00",
                                         "closed", "end"}),
              lines);
    EXPECT_TRUE(LogShows(L"JobNumber is 0 (OnGetJobNumber())"));
}

TEST_F(JobPipes, JobReaderAnswersFunctionIdAndDropsOtherCodes)
{
    PipeClientProcess client(kJobReader, {L"c:6", L"r", L"c:6", L"r", L"c:2", L"r"});
    ASSERT_TRUE(client.Started());
    const std::vector<std::string> lines = client.Finish();
    ASSERT_EQ(8u, lines.size()) << testing::PrintToString(lines);
    EXPECT_EQ("reply 00 00 00 00", lines[2]);
    EXPECT_EQ("reply 00 00 00 00", lines[4]);
    EXPECT_EQ(0u, lines[6].find("drop ")) << lines[6];
    ExpectServed(kJobReader);
}

TEST_F(JobPipes, DisconnectDropsAndTheNextClientIsServed)
{
    {
        PipeClientProcess client(kJobCore, {L"c:5", L"r"});
        ASSERT_TRUE(client.Started());
        EXPECT_TRUE(client.WaitForLine("drop ", 20000, true)) << testing::PrintToString(client.Finish(0));
    }
    ExpectServed();
    EXPECT_TRUE(LogShows(L"JOBPIPE_MSG_DISCONNECT"));
    const std::wstring log = LogText();
    EXPECT_NE(std::wstring::npos, log.find(L"CJobPipeServerBetweenServiceAndJobCore::MessageLoop end"));
    EXPECT_NE(std::wstring::npos, log.find(L"ClosePipe end"));
}

TEST_F(JobPipes, InstancesAreMadeOnceAndKeptOverDroppedConnections)
{
    const size_t instances = 2 * CJobPipeServer::kInstances;
    for (int i = 0; i < 6; ++i) {
        PipeClientProcess client(i % 2 ? kJobReader : kJobCore, {L"c:5", L"r"});
        EXPECT_TRUE(client.WaitForLine("drop ", 20000, true)) << testing::PrintToString(client.Finish(0));
    }
    ExpectServed();
    // The served client's own hang-up closes its instance too, some time
    // after its reply: six drops and that one.
    EXPECT_TRUE(LogCountReaches(L"ClosePipe end", 7)) << LogCount(L"ClosePipe end");
    EXPECT_EQ(instances, LogCount(L"CreateNamedPipe end")) << "every connection reused an instance";
    EXPECT_EQ(7u, LogCount(L"ClosePipe end"));
}

TEST_F(JobPipes, CodeInPiecesIsOneCode)
{
    PipeClientProcess client(kJobCore, {L"w:02", L"p:500", L"w:000000", L"r"});
    ASSERT_TRUE(client.Started());
    EXPECT_TRUE(client.WaitForLine("reply 00 00 00 00")) << testing::PrintToString(client.Finish(0));
}

TEST_F(JobPipes, LoneByteLocksNothingUntilTheCodeIsWhole)
{
    ASSERT_TRUE(DisableSvcBecomes(FALSE));
    // The rest of the code comes well within the time-out; the client then
    // waits (for a reply that a lock does not have), keeping its lock.
    PipeClientProcess client(kJobCore, {L"w:03", L"stay", L"w:000000", L"r"});
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(client.WaitForLine("staying"));
    Sleep(1000);
    EXPECT_FALSE(g_pJobPipeServer->get_DisableSVC()) << "a single byte is no code";
    client.CloseInput();
    EXPECT_TRUE(DisableSvcBecomes(TRUE));
    client.Kill();
    EXPECT_TRUE(DisableSvcBecomes(FALSE));
}

const wchar_t kCleared[] = L"DisableSVC cleared: every process that locked has ended";

// The lock is the service's: it outlives the connection that set it,
// however that connection ends, and ends with the process that set it.
TEST_F(JobPipes, LockOutlivesItsConnectionAndEndsWithItsProcess)
{
    struct Case {
        const char* name;
        std::vector<std::wstring> steps;
        size_t connectionsEnded;  // by the server before the process ends
    };
    const Case cases[] = {
        {"closes its connection", {L"c:3", L"close", L"stay"}, 1},
        {"sends 5", {L"c:3", L"c:5", L"r", L"stay"}, 1},
        {"half a code timed out", {L"c:3", L"w:02", L"r", L"stay"}, 1},
        {"connects again and asks", {L"c:3", L"close", L"c:2", L"r", L"close", L"stay"}, 2},
        {"killed while connected", {L"c:3", L"stay"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t closed = LogCount(L"ClosePipe end");
        const size_t cleared = LogCount(kCleared);
        PipeClientProcess client(kJobCore, c.steps);
        ASSERT_TRUE(client.WaitForLine("staying", CJobPipeServer::kCodeTimeout + 20000))
            << testing::PrintToString(client.Finish(0));
        ASSERT_TRUE(DisableSvcBecomes(TRUE));
        ASSERT_TRUE(LogCountReaches(L"ClosePipe end", closed + c.connectionsEnded));
        EXPECT_TRUE(g_pJobPipeServer->get_DisableSVC()) << "the connection is gone, its process is not";
        client.Kill();
        EXPECT_TRUE(DisableSvcBecomes(FALSE));
        EXPECT_TRUE(LogCountReaches(kCleared, cleared + 1));
        EXPECT_EQ(cleared + 1, LogCount(kCleared));
    }
}

// Several job programs lock, each on a connection of its own, and close it:
// the buttons stay off until the last of them has ended.
TEST_F(JobPipes, LockOfSeveralProcessesEndsWithTheLast)
{
    std::vector<std::unique_ptr<PipeClientProcess>> lockers;
    for (int i = 0; i < 3; ++i) {
        lockers.emplace_back(new PipeClientProcess(kJobCore, {L"c:3", L"close", L"stay"}));
        ASSERT_TRUE(lockers.back()->WaitForLine("staying"));
    }
    ASSERT_TRUE(LogCountReaches(L"OnLockDisableSVC end", 3));
    ASSERT_TRUE(g_pJobPipeServer->get_DisableSVC());
    for (size_t i = 0; i < lockers.size(); ++i) {
        SCOPED_TRACE(i);
        lockers[i]->Kill();
        // The server has seen it end (and decided before it logged so).
        ASSERT_TRUE(LogCountReaches(L"locking process ", i + 1));
        EXPECT_EQ(i + 1 < lockers.size(), !!g_pJobPipeServer->get_DisableSVC());
    }
    EXPECT_TRUE(LogCountReaches(kCleared, 1));
    EXPECT_EQ(1u, LogCount(kCleared));
}

// Cycle after cycle a job program locks and keeps its connection, this
// process takes every other connection the server keeps and one more, the
// locker's connection is closed for it, and everything ends, the lock with
// its process: the server's handles and threads stay as they were.
TEST_F(JobPipes, HandlesAndThreadsStayOverCycles)
{
    auto cycle = [this](int i) {
        const size_t ended = LogCount(L"Communicate() end");
        PipeClientProcess locker(kJobCore, {L"c:3", L"stay"});
        ASSERT_TRUE(locker.WaitForLine("staying"));
        ASSERT_TRUE(DisableSvcBecomes(TRUE));
        std::vector<CHandle> mine;
        for (int c = 0; c < CJobPipeServer::kConnections; ++c) {
            mine.push_back(ConnectAndAsk());
            ASSERT_TRUE(mine.back().IsValid()) << c;
        }
        ASSERT_TRUE(LogCountReaches(L"quiet connection closed", (size_t)i + 1, CJobPipeServer::kQuietGrace + 10000));
        EXPECT_TRUE(LogShows(ClosedFor(locker.Id()).c_str()));
        locker.Kill();
        EXPECT_TRUE(DisableSvcBecomes(FALSE));
        mine.clear();
        // Every connection of the cycle over, its client let go: the
        // locker's and ours.
        ASSERT_TRUE(LogCountReaches(L"Communicate() end", ended + 1 + CJobPipeServer::kConnections));
    };
    cycle(0);
    const long handles = HandlesOfThisProcess();
    ASSERT_GT(handles, 0);
    const size_t threads = ThreadsOfThisProcess();
    const int cycles = 5;
    for (int i = 1; i <= cycles && !HasFatalFailure(); ++i)
        cycle(i);
    EXPECT_EQ(handles, HandlesOfThisProcess());
    EXPECT_EQ(threads, ThreadsOfThisProcess());
    EXPECT_EQ(1u, g_pJobPipeServer->JobLock().Watchers());
    EXPECT_EQ((size_t)cycles + 1, LogCount(kCleared));
}

// A job program that locks and ends at once, with no handle to it held
// anywhere but in the server: its lock ends with it, time after time. It is
// opened as it connects, so it is watched; only when it has ended before the
// server could even open it does its lock hold nothing from the start.
TEST_F(JobPipes, LockerThatEndsAtOnceIsWatched)
{
    const int times = 8;
    const wchar_t kHeldNothing[] = L"its lock holds nothing";
    for (int i = 0; i < times; ++i) {
        SCOPED_TRACE(i);
        PipeClientProcess locker(kJobCore, {L"c:3", L"die"});
        locker.ForgetProcess();
        ASSERT_TRUE(locker.OutputEnds()) << testing::PrintToString(locker.Finish(0));
        ASSERT_TRUE(LogCountReaches(L"OnLockDisableSVC end", i + 1));
        const DWORD start = GetTickCount();
        while (LogCount(kCleared) + LogCount(kHeldNothing) < (size_t)i + 1 && GetTickCount() - start < 20000)
            Sleep(20);
        EXPECT_EQ((size_t)i + 1, LogCount(kCleared) + LogCount(kHeldNothing)) << "its lock ended";
        EXPECT_TRUE(DisableSvcBecomes(FALSE));
    }
    EXPECT_EQ(0u, LogCount(L"until it is unlocked"));
}

// More lockers than one thread can wait on: the lock ends with the last of
// them, whichever that is.
TEST_F(JobPipes, LockOfSeventyProcessesEndsWithTheLast)
{
    const size_t count = 70;
    static_assert(count > CJobLock::kGroupSize, "more than one watcher's worth");
    std::vector<std::unique_ptr<PipeClientProcess>> lockers;
    for (size_t i = 0; i < count; ++i)
        lockers.emplace_back(new PipeClientProcess(kJobCore, {L"c:3", L"close", L"stay"}));
    for (auto& locker : lockers)
        ASSERT_TRUE(locker->WaitForLine("staying", 60000)) << testing::PrintToString(locker->Finish(0));
    ASSERT_TRUE(LogCountReaches(L"OnLockDisableSVC end", count));
    EXPECT_EQ(count, g_pJobPipeServer->JobLock().Watched());
    // The last to lock end first.
    for (size_t i = count; i-- > 1;)
        lockers[i]->Kill();
    const DWORD start = GetTickCount();
    while (g_pJobPipeServer->JobLock().Watched() > 1 && GetTickCount() - start < 20000)
        Sleep(20);
    ASSERT_EQ(1u, g_pJobPipeServer->JobLock().Watched());
    EXPECT_TRUE(g_pJobPipeServer->get_DisableSVC());
    lockers[0]->Kill();
    EXPECT_TRUE(DisableSvcBecomes(FALSE));
    EXPECT_TRUE(LogCountReaches(kCleared, 1));
    EXPECT_EQ(0u, LogCount(L"until it is unlocked"));
}

// An unlock from anyone, on any connection, ends the lock of every process
// that set it; a later lock is watched afresh, the earlier lockers' ends do
// not count for it.
TEST_F(JobPipes, UnlockFromAnyoneEndsEveryLock)
{
    PipeClientProcess first(kJobCore, {L"c:3", L"close", L"stay"});
    PipeClientProcess second(kJobCore, {L"c:3", L"stay"});
    ASSERT_TRUE(first.WaitForLine("staying"));
    ASSERT_TRUE(second.WaitForLine("staying"));
    ASSERT_TRUE(LogCountReaches(L"OnLockDisableSVC end", 2));
    {
        PipeClientProcess stranger(kJobCore, {L"c:4", L"close"});
        EXPECT_TRUE(stranger.WaitForLine("end"));
    }
    EXPECT_TRUE(DisableSvcBecomes(FALSE));
    PipeClientProcess third(kJobCore, {L"c:3", L"close", L"stay"});
    ASSERT_TRUE(third.WaitForLine("staying"));
    ASSERT_TRUE(DisableSvcBecomes(TRUE));
    const size_t unlocked = LogText().rfind(L"OnUnlockDisableSVC end");
    first.Kill();
    second.Kill();
    third.Kill();
    EXPECT_TRUE(DisableSvcBecomes(FALSE));
    // Only the third's end counted: the first two were let go at the unlock.
    const std::wstring thirdEnded = L"locking process " + std::to_wstring(third.Id()) + L" ended";
    ASSERT_TRUE(LogShows(thirdEnded.c_str()));
    const std::wstring after = LogText().substr(unlocked);
    EXPECT_EQ(1u, Occurrences(after, L"locking process "));
    EXPECT_NE(std::wstring::npos, after.find(thirdEnded));
}

// A client may stay quiet between codes for as long as it likes, longer
// than the time-out of a code begun.
TEST_F(JobPipes, QuietClientIsAnsweredAfterItsPause)
{
    const std::wstring pause = L"p:" + std::to_wstring(CJobPipeServer::kCodeTimeout + 2000);
    PipeClientProcess core(kJobCore, {L"c:2", L"r", pause, L"c:2", L"r", L"close"});
    PipeClientProcess reader(kJobReader, {L"c:6", L"r", pause, L"c:6", L"r", L"close"});
    const std::vector<std::string> expected = {"connected",         "wrote 4", "reply 00 00 00 00", "paused",
                                               "wrote 4",           "reply 00 00 00 00", "closed", "end"};
    EXPECT_EQ(expected, core.Finish(CJobPipeServer::kCodeTimeout + 30000));
    EXPECT_EQ(expected, reader.Finish(CJobPipeServer::kCodeTimeout + 30000));
    EXPECT_EQ(0u, LogCount(L"Read File timed out"));
}

// A code begun and not finished is dropped after the time-out, and other
// clients are served meanwhile; a quiet client is not dropped with it.
TEST_F(JobPipes, HalfWrittenCodeIsDroppedAfterItsTimeOut)
{
    struct Case {
        const char* name;
        const wchar_t* pipe;
        std::vector<std::wstring> steps;
    };
    const Case cases[] = {
        {"one byte", kJobCore, {L"w:03", L"r"}},
        {"three bytes after a served code", kJobCore, {L"c:2", L"r", L"w:020000", L"r"}},
        {"one byte on JobReader", kJobReader, {L"w:06", L"r"}},
    };
    PipeClientProcess quiet(kJobCore, {L"c:2", L"r", L"stay", L"c:2", L"r"});
    ASSERT_TRUE(quiet.WaitForLine("staying"));
    std::vector<std::unique_ptr<PipeClientProcess>> clients;
    const DWORD start = GetTickCount();
    for (const Case& c : cases)
        clients.emplace_back(new PipeClientProcess(c.pipe, c.steps));
    for (auto& client : clients)
        ASSERT_TRUE(client->WaitForLine("connected"));
    for (int i = 0; i < 3; ++i) {
        ExpectServed(kJobCore);
        ExpectServed(kJobReader);
    }
    for (size_t i = 0; i < clients.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(clients[i]->WaitForLine("drop ", CJobPipeServer::kCodeTimeout + 20000, true))
            << testing::PrintToString(clients[i]->Finish(0));
    }
    // Nobody is dropped before the time-out.
    EXPECT_GE(GetTickCount() - start, CJobPipeServer::kCodeTimeout);
    EXPECT_FALSE(g_pJobPipeServer->get_DisableSVC()) << "a half-written 3 is no lock";
    EXPECT_TRUE(LogCountReaches(L"CJobPipeServerBetweenServiceAndJobCore::MessageLoop Read File timed out", 2));
    EXPECT_TRUE(LogCountReaches(L"CJobPipeServerBetweenServiceAndJobReader::MessageLoop Read File timed out", 1));
    quiet.CloseInput();
    const std::vector<std::string> lines = quiet.Finish();
    EXPECT_EQ(2, std::count(lines.begin(), lines.end(), std::string("reply 00 00 00 00")))
        << testing::PrintToString(lines);
}

// Clients that send codes and never read the replies hold every instance
// only until a reply is not taken in time; then one more client is served.
// None of them is quiet: none is closed for the client waiting.
TEST_F(JobPipes, ClientsThatNeverReadAreDropped)
{
    std::vector<std::unique_ptr<PipeClientProcess>> clients;
    const DWORD start = GetTickCount();
    for (int i = 0; i < CJobPipeServer::kInstances; ++i)
        clients.emplace_back(new PipeClientProcess(kJobCore, {L"c:2", L"c:2", L"stay"}));
    for (auto& client : clients)
        ASSERT_TRUE(client->WaitForLine("wrote 4"));
    PipeClientProcess more(kJobCore, {L"c:2", L"r"});
    EXPECT_TRUE(more.WaitForLine("reply 00 00 00 00", CJobPipeServer::kCodeTimeout + 25000))
        << testing::PrintToString(more.Finish(0));
    EXPECT_GE(GetTickCount() - start, CJobPipeServer::kCodeTimeout) << "served while every instance was held";
    EXPECT_TRUE(LogCountReaches(L"CJobPipeServerBetweenServiceAndJobCore::MessageLoop Write File timed out",
                                CJobPipeServer::kInstances));
    EXPECT_EQ(0u, LogCount(L"quiet connection closed"));
}

// As many quiet connections as the server keeps: none is closed, however
// long they stay quiet, and each is answered on it again.
TEST_F(JobPipes, QuietConnectionsAreKeptWhileAnInstanceIsFree)
{
    auto quiet = StartQuiet(CJobPipeServer::kConnections);
    // Long enough for any of them to be closed, were one to be.
    Sleep(CJobPipeServer::kQuietGrace + 2000);
    for (auto& client : quiet)
        client->CloseInput();
    for (auto& client : quiet) {
        const std::vector<std::string> lines = client->Finish();
        EXPECT_EQ(2, std::count(lines.begin(), lines.end(), std::string("reply 00 00 00 00")))
            << testing::PrintToString(lines);
        EXPECT_EQ(1, std::count(lines.begin(), lines.end(), std::string("connected")));
    }
    EXPECT_EQ(0u, LogCount(L"quiet connection closed"));
}

// One job program locked and kept its connection, and others connected and
// said nothing, until every connection the server keeps is taken. A job
// program that comes then is served within seconds: the connection quiet
// longest is closed for it, the locker's, whose lock stays. It keeps its
// own connection, so that all are taken again: an unlock from yet another
// job program gets through too, and closes the next.
TEST_F(JobPipes, WaitingClientIsServedByClosingTheQuietestConnection)
{
    PipeClientProcess locker(kJobCore, {L"c:3", L"stay", L"c:2", L"r"});
    ASSERT_TRUE(locker.WaitForLine("staying"));
    ASSERT_TRUE(DisableSvcBecomes(TRUE));
    auto quiet = StartQuiet(CJobPipeServer::kConnections - 1);
    const DWORD margin = CJobPipeServer::kQuietGrace + 10000;
    PipeClientProcess visitor(kJobCore, {L"c:2", L"r", L"stay"});
    EXPECT_TRUE(visitor.WaitForLine("reply 00 00 00 00", margin)) << testing::PrintToString(visitor.Finish(0));
    EXPECT_TRUE(LogShows(ClosedFor(locker.Id()).c_str()));
    EXPECT_TRUE(g_pJobPipeServer->get_DisableSVC()) << "the lock is not its connection's";
    {
        PipeClientProcess unlocker(kJobCore, {L"c:4", L"close"});
        EXPECT_TRUE(unlocker.WaitForLine("closed", margin)) << testing::PrintToString(unlocker.Finish(0));
    }
    EXPECT_TRUE(DisableSvcBecomes(FALSE));
    EXPECT_TRUE(LogShows(ClosedFor(quiet[0]->Id()).c_str()));
    EXPECT_EQ(2u, LogCount(L"quiet connection closed"));
    // The two closed find their connection gone; the others are answered.
    locker.CloseInput();
    for (auto& client : quiet)
        client->CloseInput();
    const std::vector<std::string> lockerLines = locker.Finish();
    EXPECT_EQ(0, std::count(lockerLines.begin(), lockerLines.end(), std::string("reply 00 00 00 00")))
        << testing::PrintToString(lockerLines);
    for (size_t i = 0; i < quiet.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::string> lines = quiet[i]->Finish();
        EXPECT_EQ(i == 0 ? 1 : 2, std::count(lines.begin(), lines.end(), std::string("reply 00 00 00 00")))
            << testing::PrintToString(lines);
    }
}

// The connection quiet longest has begun a code when a client comes for
// whom one must be closed: the next one goes instead.
TEST_F(JobPipes, ConnectionInTheMiddleOfACodeIsNeverClosed)
{
    PipeClientProcess speaker(kJobCore, {L"c:2", L"r", L"hold", L"w:02", L"stay"});
    ASSERT_TRUE(speaker.WaitForLine("holding"));
    auto quiet = StartQuiet(CJobPipeServer::kConnections - 1);
    PipeClientProcess visitor(kJobCore, {L"hold", L"c:2", L"r"});
    ASSERT_TRUE(visitor.WaitForLine("holding"));
    // Every connection quiet long enough to be closed.
    Sleep(CJobPipeServer::kQuietGrace + 500);
    // The write is over once the server has read the byte.
    speaker.Release();
    ASSERT_TRUE(speaker.WaitForLine("wrote 1"));
    visitor.Release();
    EXPECT_TRUE(visitor.WaitForLine("reply 00 00 00 00", CJobPipeServer::kQuietGrace + 10000))
        << testing::PrintToString(visitor.Finish(0));
    EXPECT_TRUE(LogShows(ClosedFor(quiet[0]->Id()).c_str()));
    EXPECT_EQ(1u, LogCount(L"quiet connection closed"));
    // Its code is left to its own time-out.
    EXPECT_TRUE(LogCountReaches(L"CJobPipeServerBetweenServiceAndJobCore::MessageLoop Read File timed out", 1,
                                CJobPipeServer::kCodeTimeout + 20000));
}

// Another process trying to take the name while job programs come and go
// never gets it: the server always holds its instances.
TEST_F(JobPipes, SquatterNeverGetsTheName)
{
    for (const wchar_t* name : {kJobCore, kJobReader}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        PipeClientProcess squatter(name, {L"squat"});
        ASSERT_TRUE(squatter.WaitForLine("squatting"));
        for (int i = 0; i < 10; ++i) {
            PipeClientProcess client(name, {L"c:5", L"r"});
            EXPECT_TRUE(client.WaitForLine("drop ", 20000, true)) << testing::PrintToString(client.Finish(0));
        }
        squatter.CloseInput();
        ASSERT_TRUE(squatter.WaitForLine("squatted ", 20000, true));
        const std::vector<std::string> lines = squatter.Finish();
        EXPECT_NE(lines.end(), std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
                      return l.compare(0, 11, "squatted 0 ") == 0;
                  })) << testing::PrintToString(lines);
        ExpectServed(name);
    }
}

TEST_F(JobPipes, NobodyElseCreatesTheName)
{
    // A client holds the one instance; no other server may add one.
    PipeClientProcess client(kJobCore, {L"c:2", L"r", L"stay"});
    ASSERT_TRUE(client.WaitForLine("staying"));
    for (const wchar_t* name : {kJobCore, kJobReader}) {
        CHandle h(CreateNamedPipeW(name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES, 0,
                                   0, 0, NULL));
        EXPECT_FALSE(h.IsValid()) << "a second instance of " << testing::PrintToString(std::wstring(name));
    }
}

TEST_F(JobPipes, DescriptorGrantsNothingToEveryoneOrAnonymous)
{
    PipeClientProcess holder(kJobReader, {L"stay"});
    CHandle h;
    const DWORD start = GetTickCount();
    while (!h.IsValid() && GetTickCount() - start < 20000) {
        h.Reset(CreateFileW(kJobCore, READ_CONTROL | GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL));
        if (!h.IsValid())
            Sleep(50);
    }
    ASSERT_TRUE(h.IsValid());
    PACL dacl = NULL;
    PSECURITY_DESCRIPTOR sd = NULL;
    ASSERT_EQ((DWORD)ERROR_SUCCESS,
              GetSecurityInfo(h, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, NULL, NULL, &dacl, NULL, &sd));
    ASSERT_NE(nullptr, dacl) << "a NULL DACL lets everybody in";
    std::vector<std::string> sids;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = NULL;
        ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
        char* sid = NULL;
        ConvertSidToStringSidA(&ace->SidStart, &sid);
        sids.push_back(sid ? sid : "?");
        if (sids.back() == "S-1-5-11") {
            EXPECT_EQ(0u, ace->Mask & FILE_CREATE_PIPE_INSTANCE) << "users may not add instances";
        }
        LocalFree(sid);
    }
    LocalFree(sd);
    EXPECT_EQ((std::vector<std::string>{"S-1-5-18", "S-1-5-32-544", "S-1-5-11"}), sids);
}

TEST(JobPipeNames, ProductNameLengthLimits)
{
    std::wstring name;
    EXPECT_TRUE(BuildJobPipeName(std::wstring(102, L'a').c_str(), L" Service Pipe for JobCore", &name));
    EXPECT_EQ(127u, name.size());
    EXPECT_FALSE(BuildJobPipeName(std::wstring(103, L'a').c_str(), L" Service Pipe for JobCore", &name));
    EXPECT_TRUE(BuildJobPipeName(std::wstring(100, L'a').c_str(), L" Service Pipe for JobReader", &name));
    EXPECT_FALSE(BuildJobPipeName(std::wstring(101, L'a').c_str(), L" Service Pipe for JobReader", &name));
}

class JobPipeStart : public PluginTest {
protected:
    void TearDown() override
    {
        StopJobPipeServers();
        PluginTest::TearDown();
    }
};

// The name is somebody else's when the servers start: the failure is
// logged, the server keeps trying, and has the name once it is free.
TEST_F(JobPipeStart, NameTakenBeforeTheFirstPollIsTakenOnceFree)
{
    UseLog(true);
    MarkServiceSide();
    PipeClientProcess owner(kJobCore, {L"own", L"stay"});
    ASSERT_TRUE(owner.WaitForLine("owned")) << testing::PrintToString(owner.Finish(0));
    ASSERT_TRUE(StartJobPipeServers()) << "the server runs and keeps trying";
    const DWORD start = GetTickCount();
    while (LogText().find(L"CreateNamedPipe failed") == std::wstring::npos && GetTickCount() - start < 20000)
        Sleep(20);
    EXPECT_NE(std::wstring::npos, LogText().find(std::wstring(L"CreateNamedPipe failed (") + kJobCore + L")"));
    owner.CloseInput();
    owner.Finish();
    PipeClientProcess client(kJobCore, {L"c:2", L"r"});
    EXPECT_TRUE(client.WaitForLine("reply 00 00 00 00")) << testing::PrintToString(client.Finish(0));
}

TEST_F(JobPipeStart, TooLongProductNameFailsTheStart)
{
    if (g_pJobPipeServer) {
        GTEST_SKIP() << "the servers of this process run already";
    }
    SetIni(L"ProductName", std::wstring(101, L'b'));
    EXPECT_FALSE(StartJobPipeServers());
    EXPECT_NE(nullptr, g_pJobPipeServer) << "the JobCore name fits";
    EXPECT_EQ(nullptr, g_pJobReaderPipeServer);
    EXPECT_FALSE(StartJobPipeServers()) << "tried again, failing again";
}

}  // namespace
