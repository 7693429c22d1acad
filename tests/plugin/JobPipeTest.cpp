// TXSvc's job pipes, served in this process and driven by pipeclient, a job
// program in a process of its own.
#include "JobPipeServer.h"
#include "PipeClientProcess.h"
#include "PluginFixture.h"
#include "SvcLog.h"

#include <aclapi.h>
#include <sddl.h>

namespace {

const wchar_t kJobCore[] = L"\\\\.\\pipe\\TX-G270 Service Pipe for JobCore";
const wchar_t kJobReader[] = L"\\\\.\\pipe\\TX-G270 Service Pipe for JobReader";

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
    }
    std::wstring LogText() const
    {
        const std::string bytes = ReadWholeFile(std::wstring(L"C:\\tx_svc\\tx_svc.log"));
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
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

TEST_F(JobPipes, IdleServersPollWithoutAClient)
{
    EXPECT_TRUE(LogShows(L"CJobPipeServerBetweenServiceAndJobCore::MessageLoop Read File failed"));
    EXPECT_TRUE(LogShows(L"CJobPipeServerBetweenServiceAndJobReader::MessageLoop Read File failed"));
    EXPECT_TRUE(LogShows(L"Communicate() end"));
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
    PipeClientProcess client(kJobCore, {L"w:03", L"stay", L"w:000000", L"close"});
    ASSERT_TRUE(client.Started());
    ASSERT_TRUE(client.WaitForLine("staying"));
    Sleep(1000);
    EXPECT_FALSE(g_pJobPipeServer->get_DisableSVC()) << "a single byte is no code";
    client.CloseInput();
    EXPECT_TRUE(DisableSvcBecomes(TRUE));
    client.Finish();
    PipeClientProcess unlock(kJobCore, {L"c:4", L"close"});
    EXPECT_TRUE(unlock.WaitForLine("closed"));
    EXPECT_TRUE(DisableSvcBecomes(FALSE));
}

TEST_F(JobPipes, LockOutlivesAKilledClientUntilAnotherUnlocks)
{
    PipeClientProcess locker(kJobCore, {L"c:3", L"stay"});
    ASSERT_TRUE(locker.Started());
    ASSERT_TRUE(DisableSvcBecomes(TRUE));
    locker.Kill();
    // Served again: the dropped connection was handled.
    ExpectServed();
    EXPECT_TRUE(g_pJobPipeServer->get_DisableSVC());
    {
        PipeClientProcess unlock(kJobCore, {L"c:4", L"close"});
        EXPECT_TRUE(unlock.WaitForLine("closed"));
    }
    EXPECT_TRUE(DisableSvcBecomes(FALSE));
    // The handler's end line follows the flag.
    EXPECT_TRUE(LogShows(L"OnUnlockDisableSVC end"));
    EXPECT_NE(std::wstring::npos, LogText().find(L"OnLockDisableSVC end"));
}

TEST_F(JobPipes, NobodyElseCreatesTheName)
{
    // A client holds the one instance; no other server may add one.
    PipeClientProcess client(kJobCore, {L"c:2", L"r", L"stay"});
    ASSERT_TRUE(client.WaitForLine("staying"));
    for (const wchar_t* name : {kJobCore, kJobReader}) {
        HANDLE h = CreateNamedPipeW(name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES, 0,
                                    0, 0, NULL);
        EXPECT_EQ(INVALID_HANDLE_VALUE, h) << "a second instance of " << testing::PrintToString(std::wstring(name));
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
}

TEST_F(JobPipes, DescriptorGrantsNothingToEveryoneOrAnonymous)
{
    PipeClientProcess holder(kJobReader, {L"stay"});
    HANDLE h = INVALID_HANDLE_VALUE;
    const DWORD start = GetTickCount();
    while ((h = CreateFileW(kJobCore, READ_CONTROL | GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL)) ==
               INVALID_HANDLE_VALUE &&
           GetTickCount() - start < 20000)
        Sleep(50);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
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
    CloseHandle(h);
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

class JobPipeStart : public PluginTest {};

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
