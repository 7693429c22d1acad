// A plug-in in the event service's own process: svchost-sim loads it by
// full path and calls its exports, here from several threads at once.
#include "ChildProcess.h"
#include "EmuControl.h"
#include "FileHelpers.h"
#include "JobPipeServer.h"
#include "PluginFixture.h"

#include "DevicePages.h"

namespace {

class ServiceHost : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(emu.Load());
        emu.Reset();
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        m_out = std::wstring(temp) + L"txhost-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    }
    void TearDown() override
    {
        DeleteFileW(m_out.c_str());
        // The machine's Run value: wineboot would start it with the next prefix.
        RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
                           L"TARVO TX-K480 SVC");
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TxServiceHostTest");
    }
    // The lines svchost-sim printed.
    std::vector<std::string> Host(const std::wstring& args)
    {
        SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
        CHandle out(CreateFileW(m_out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, NULL));
        EXPECT_TRUE(out.IsValid());
        const std::wstring program = WindowsPath(TX_SVCHOSTSIM);
        std::wstring cmd = L"\"" + program + L"\" " + args;
        STARTUPINFOW si = {sizeof si};
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = out;
        si.hStdError = out;
        PROCESS_INFORMATION pi = {};
        const BOOL started = CreateProcessW(program.c_str(), &cmd[0], NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi);
        out.Close();
        EXPECT_TRUE(started);
        std::vector<std::string> lines;
        if (!started)
            return lines;
        CChildProcess host(pi);
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(host.hProcess, 60000));
        const std::string text = ReadWholeFile(m_out);
        size_t pos = 0;
        while (pos < text.size()) {
            size_t nl = text.find('\n', pos);
            if (nl == std::string::npos)
                nl = text.size();
            std::string line = text.substr(pos, nl - pos);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
            pos = nl + 1;
        }
        return lines;
    }
    static size_t Count(const std::vector<std::string>& lines, const std::string& prefix)
    {
        size_t n = 0;
        for (const std::string& l : lines)
            n += l.compare(0, prefix.size(), prefix) == 0;
        return n;
    }

    CEmuControl emu;
    std::wstring m_out;
};

const char kEvent[] = "GUID {3C7E0D52-A19F-4B3E-9D06-71F2C4B8E5A0}";
const char kZeros[] = "GUID {00000000-0000-0000-0000-000000000000}";

TEST_F(ServiceHost, SeveralThreadsShareThePresses)
{
    for (int i = 0; i < 3; ++i)
        emu.QueueKeyEvent(KeyBuffer::EventPressed);
    const std::vector<std::string> lines =
        Host(WindowsPath(TX_ZDKSVC_DLL) + L" threads:4 notify:3 log");
    // A call that reads one press or more answers the event: the three
    // presses reach one to three of the twelve calls, the rest see none.
    const size_t events = Count(lines, kEvent);
    EXPECT_GE(events, 1u) << testing::PrintToString(lines);
    EXPECT_LE(events, 3u);
    EXPECT_EQ(12u, events + Count(lines, kZeros));
    EXPECT_EQ(60u, Count(lines, "block 28 00 84 00 00 00 00 00 08 00")) << "five reads a call";
    EXPECT_EQ(0u, Count(lines, "block 03")) << "no command failed";
}

TEST_F(ServiceHost, NullDeviceGivesZerosAndNoCount)
{
    const std::vector<std::string> lines =
        Host(WindowsPath(TX_ZDKSVC_DLL) +
             L" null init:Software\\TxServiceHostTest arrival threads:2 notify:2 "
             L"\"record:Global\\TX-K480 Shared Memory for UserMessage\"");
    EXPECT_EQ(1u, Count(lines, "Initialize 1")) << testing::PrintToString(lines);
    EXPECT_EQ(1u, Count(lines, "DeviceArrival 1"));
    EXPECT_EQ(4u, Count(lines, kZeros));
    ASSERT_EQ(1u, Count(lines, "record "));
    for (const std::string& l : lines) {
        if (l.compare(0, 7, "record ") != 0)
            continue;
        const std::string hex = l.substr(7);
        ASSERT_EQ(192u, hex.size());
        EXPECT_EQ("01000000", hex.substr(8, 8)) << "device seen";
        EXPECT_EQ("00000000", hex.substr(32, 8)) << "no roller count";
        EXPECT_EQ("00000000", hex.substr(24, 8)) << "not fresh";
        EXPECT_EQ("A0860100", hex.substr(40, 8)) << "roller threshold 100000";
    }
    EXPECT_TRUE(emu.Entries(EMU_LOG_ESCAPE).empty());
}

// TXSvc with its job pipes, unloaded by its host while job programs are
// connected and loaded again, over and over in one host process: the pipe
// threads hold the module, so it stays loaded under them, they serve the
// connected clients after the unload, and each load finds the same servers.
TEST_F(ServiceHost, UnloadLeavesThePipeThreadsServingInTheirModule)
{
    const std::wstring folder = m_out + L".dir";
    RemoveTree(folder);
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), NULL));
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\TX").c_str(), NULL));
    ASSERT_TRUE(WritePrivateProfileStringW(L"OvnSIS", L"ChcekScannerButtonType", L"1", (folder + L"\\TX\\TX.ini").c_str()));
    const wchar_t companyKey[] = L"SOFTWARE\\Tarvo Electronics Inc.";
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_LOCAL_MACHINE, companyKey, NULL, REG_SZ, folder.c_str(),
                                             (DWORD)((folder.size() + 1) * sizeof(wchar_t))));
    const int cycles = 10;
    const std::vector<std::string> lines =
        Host(WindowsPath(TX_TXSVC_DLL) +
             L" null \"pipe:2:\\\\.\\pipe\\TX-G270 Service Pipe for JobCore\" "
             L"\"pipe:6:\\\\.\\pipe\\TX-G270 Service Pipe for JobReader\" cycle:" + std::to_wstring(cycles));
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, companyKey);
    RemoveTree(folder);
    // An instance thread each, and the JobCore lock's watcher.
    const int threads = 2 * CJobPipeServer::kInstances + 1;
    const std::string expected = "cycles " + std::to_string(cycles) + " clients " + std::to_string(2 * cycles) +
                                 " answered " + std::to_string(2 * cycles) + " threads running " +
                                 std::to_string(cycles * threads) + " left " + std::to_string(cycles * threads);
    EXPECT_EQ(1u, Count(lines, expected)) << testing::PrintToString(lines);
}

}  // namespace
