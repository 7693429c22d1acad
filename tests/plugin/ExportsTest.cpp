// The plug-in's exports, called as the scanner-event service calls them:
// the real DLL loaded into this process, the emulated scanner's device.
#include "EmuControl.h"
#include "MutexProbe.h"
#include "PluginFixture.h"
#include "SenseCodes.h"
#include "SharedRecord.h"
#include "SvcSettings.h"

#ifndef SVC_ZDK
#include "JobPipeServer.h"
#include "PipeClientProcess.h"
#endif

#include "DevicePages.h"

#include <memory>

namespace R = UserMessageSharedRecord;

#ifdef SVC_ZDK
// Under SVC_ZDK the fixture is renamed, so every TEST_F below reports under PluginExportsZdk and
// loads the ZDK DLL; the other build keeps the suite name PluginExports and loads the TXSvc DLL.
#define PluginExports PluginExportsZdk
#define TX_PLUGIN_DLL TX_ZDKSVC_DLL
#else
#define TX_PLUGIN_DLL TX_TXSVC_DLL
#endif

namespace {

// Signatures of the three exports that SetUp resolves by name; GetNotification returns its answer
// by value, so each test compares the whole GUID.
typedef BOOL (*PFN_Initialize)(void*, HKEY);
typedef BOOL (*PFN_DeviceArrival)(IStiDevice*);
typedef GUID (*PFN_GetNotification)(IStiDevice*);

const GUID kEvent = {0x3C7E0D52, 0xA19F, 0x4B3E, {0x9D, 0x06, 0x71, 0xF2, 0xC4, 0xB8, 0xE5, 0xA0}};
// Value-initialized; this is the answer every test expects when a call reports no event.
const GUID kZeros = {};
// SetUp creates this key under HKLM, and the Initialize test reads the plug-in's value from it.
const wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

class PluginExports : public PluginTest {
protected:
    void SetUp() override
    {
        // The base SetUp has to run first: the lines below undo the module it mapped.
        PluginTest::SetUp();
        // The fixture mapped TXSvc.dll without running it; this one runs.
        SetPluginModule(NULL);
        // The module is freed and its handle cleared, so the DLL loaded below is a fresh load with
        // its entry point run.
        if (m_hModule)
            FreeLibrary(m_hModule);
        m_hModule = NULL;
        // Each test resets the emulator before making the device, so logs and queued events from
        // earlier tests are not counted.
        ASSERT_TRUE(emu.Load());
        emu.Reset();
        device.reset(new EmuDevice);
        ASSERT_NE(nullptr, device->Get());
        UseLog(true);
        // Never freed: the job pipes' threads run in it until the process ends.
        m_hPlugin = LoadLibraryW(WindowsPath(TX_PLUGIN_DLL).c_str());
        ASSERT_NE(nullptr, m_hPlugin);
        // Each FARPROC goes through void* before it becomes a typed pointer; a missing export
        // fails the assertion below before anything is called through null.
        initialize = reinterpret_cast<PFN_Initialize>(reinterpret_cast<void*>(GetProcAddress(m_hPlugin, "Initialize")));
        arrival = reinterpret_cast<PFN_DeviceArrival>(
            reinterpret_cast<void*>(GetProcAddress(m_hPlugin, "DeviceArrival")));
        notification = reinterpret_cast<PFN_GetNotification>(
            reinterpret_cast<void*>(GetProcAddress(m_hPlugin, "GetNotification")));
        ASSERT_TRUE(initialize && arrival && notification);
        // m_hDevice is the key every test passes to Initialize; it is created with full access and
        // closed in TearDown.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"DeviceParameters", 0, NULL, 0, KEY_ALL_ACCESS,
                                                 NULL, &m_hDevice, NULL));
        // Every system has its Run key; the plug-in only opens it.
        HKEY run = NULL;
        // Created here with full access so the Run key exists under HKLM before Initialize runs.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &run,
                                                 NULL));
        RegCloseKey(run);
    }
    void TearDown() override
    {
        // Only the key and the device are released; m_hPlugin stays loaded, as the comment above
        // LoadLibraryW says.
        if (m_hDevice)
            RegCloseKey(m_hDevice);
        device.reset();
        PluginTest::TearDown();
    }

    std::wstring PluginLogText() const
    {
#ifdef SVC_ZDK
        // In the ZDK build the log sits in the fixture's folder and is widened through WideOf.
        return WideOf(ReadWholeFile(Folder() + L"\\TX-K480Svc.log"));
#else
        const std::string bytes = ReadWholeFile(std::wstring(L"C:\\tx_svc\\tx_svc.log"));
        // The raw bytes are taken as UTF-16, half as many wchar_t as bytes: a 10-byte file gives 5
        // characters, and an odd last byte is dropped.
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
#endif
    }
    // Rereads the whole log on every call and matches any substring, so a fragment of a line is
    // enough.
    bool Logged(const wchar_t* text) const { return PluginLogText().find(text) != std::wstring::npos; }

    // Blocks with this operation code and READ(10)/WRITE(10) data type.
    size_t CountBlocks(BYTE op, BYTE type) const
    {
        size_t n = 0;
        for (const EmuLogEntry& e : emu.Entries(EMU_LOG_ESCAPE))
            n += e.cdbLength == 10 && e.cdb[0] == op && e.cdb[2] == type;
        return n;
    }
    void SetKeyBuffer(BYTE control, BYTE jobNumber)
    {
        // Zeroed first, so every byte other than the two fields written below is 0 on the page the
        // plug-in reads.
        BYTE page[KeyBuffer::Size] = {};
        page[KeyBuffer::ControlFlags] = control;
        page[KeyBuffer::JobNumber] = jobNumber;
        ASSERT_TRUE(emu.SetPage(KeyBuffer::DataType, 0, page, sizeof page));
    }
    // Each call hands the plug-in the emulated device's interface, exactly as the service would.
    GUID Notify() { return notification(device->Get()); }

    CEmuControl emu;
    // Reset in TearDown before the base fixture's TearDown runs.
    std::unique_ptr<EmuDevice> device;
    // Freed only by the unload tests in the ZDK build; otherwise loaded until the process ends.
    HMODULE m_hPlugin = NULL;
    HKEY m_hDevice = NULL;
    PFN_Initialize initialize = nullptr;
    PFN_DeviceArrival arrival = nullptr;
    PFN_GetNotification notification = nullptr;
};

#ifdef SVC_ZDK
// Forms the Run value name and the mutex names, so each build checks its own product's names.
const wchar_t kProduct[] = L"TX-K480";
#else
const wchar_t kProduct[] = L"TX-G270";
#endif

TEST_F(PluginExports, InitializeMarksTheDeviceAndRegistersTheUserSide)
{
    // Initialize gets a NULL first argument; only the device key is supplied.
    EXPECT_TRUE(initialize(NULL, m_hDevice));
    EXPECT_TRUE(Logged(L"Initialize start"));
    EXPECT_TRUE(Logged(L"Initialize end"));
#ifdef SVC_ZDK
    // Initialize leaves DeviceSeen at 0 in the ZDK build and sets it to 1 in the TXSvc build.
    EXPECT_EQ(0, Record32(R::DeviceSeen));
#else
    EXPECT_EQ(1, Record32(R::DeviceSeen));
#endif
    EXPECT_EQ(100000, Record32(R::RollerThreshold));
    wchar_t system[MAX_PATH], plugin[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    GetModuleFileNameW(m_hPlugin, plugin, MAX_PATH);
    wchar_t value[1024] = L"";
    DWORD cb = sizeof value;
    // The expected data quotes the system directory's rundll32 and the path the DLL was actually
    // loaded from, so a wrong module path fails too.
    const std::wstring name = std::wstring(L"TARVO ") + kProduct + L" SVC";
    // RRF_RT_REG_SZ accepts only a string value; cb is in bytes and holds the size of the buffer.
    ASSERT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_LOCAL_MACHINE, kRunKey, name.c_str(), RRF_RT_REG_SZ, NULL, value, &cb));
    EXPECT_EQ(L"\"" + std::wstring(system) + L"\\rundll32.exe\" \"" + plugin + L"\",EntryPointUserMessage",
              std::wstring(value));
}

TEST_F(PluginExports, ButtonPressAnswersTheEvent)
{
    initialize(NULL, m_hDevice);
    // The log is cleared after Initialize, so only blocks sent by Notify are counted.
    emu.ClearLog();
    emu.QueueKeyEvent(KeyBuffer::EventPressed);
    EXPECT_TRUE(IsEqualGUID(kEvent, Notify()));
    EXPECT_EQ(5u, CountBlocks(0x28, KeyBuffer::DataType)) << "five reads a call";
#ifndef SVC_ZDK
    EXPECT_TRUE(Logged(L"{3c7e0d52-a19f-4b3e-9d6-71f2c4b8e5a0}"));
#endif
    // This event code tells the builds apart: the ZDK build reports nothing for it, the TXSvc
    // build reports the event.
    emu.QueueKeyEvent(KeyBuffer::EventPressedAlt);
#ifdef SVC_ZDK
    EXPECT_TRUE(IsEqualGUID(kZeros, Notify())) << "0x10 is no press for ZDKSVC";
#else
    EXPECT_TRUE(IsEqualGUID(kEvent, Notify())) << "0x10 is a press for TXSvc";
#endif
    // Both queued events have been taken by now, so a third call has nothing to report.
    EXPECT_TRUE(IsEqualGUID(kZeros, Notify()));
}

TEST_F(PluginExports, NullDeviceAnswersZerosAndPublishesNothing)
{
    initialize(NULL, m_hDevice);
    // The marker goes in before the null-device calls; if it still reads 777 afterwards, neither
    // call wrote a roller count.
    const int32_t marker = 777;
    PokeRecord(R::RollerCount, &marker, sizeof marker);
    EXPECT_TRUE(IsEqualGUID(kZeros, notification(NULL)));
    // DeviceArrival still returns TRUE for a NULL device.
    EXPECT_TRUE(arrival(NULL));
    EXPECT_EQ(777, Record32(R::RollerCount));
    EXPECT_EQ(1, Record32(R::DeviceSeen));
}

TEST_F(PluginExports, DriverAtWorkLeavesTheScannerAlone)
{
    initialize(NULL, m_hDevice);
    emu.ClearLog();
    emu.QueueKeyEvent(KeyBuffer::EventPressed);
    {
        // While another holder keeps this mutex name, Notify must answer zeros without sending a
        // single escape block.
        OtherHolder driver(std::wstring(L"Global\\OVN_SVC_MUTEX_") + kProduct);
        ASSERT_TRUE(driver.Holds());
        EXPECT_TRUE(IsEqualGUID(kZeros, Notify()));
        EXPECT_TRUE(Logged(L"IsDriver_Run() = TRUE"));
        EXPECT_TRUE(emu.Entries(EMU_LOG_ESCAPE).empty());
    }
    // The press queued before the mutex was taken is still there, since no block read it, so the
    // first call after release reports it.
    EXPECT_TRUE(IsEqualGUID(kEvent, Notify()));
    // Probing both names from another thread finds neither, which shows the plug-in's check only
    // opens the mutex and never creates it.
    for (const wchar_t* prefix : {L"Global\\OVN_SVC_MUTEX_", L"Global\\ZENTAP_SERVICE_MUTEX_"})
        EXPECT_EQ(MutexSeen::Absent, SeenFromAnotherThread(prefix + std::wstring(kProduct)))
            << "a probe makes no mutex";
}

TEST_F(PluginExports, CardSlotEventNeedsBitThreeWithoutBitZero)
{
#ifndef SVC_ZDK
    // The TXSvc build polls the card slot only with BizCardSlot set in its ini; the ZDK build
    // needs no setting.
    SetIni(L"BizCardSlot", L"1");
#endif
    initialize(NULL, m_hDevice);
    // 0x08 has bit three only and reports the event; 0x09 also has bit zero set and reports
    // nothing.
    const BYTE card = 0x08, notCard = 0x09;
    ASSERT_TRUE(emu.SetPage(CardSlotStatus::DataType, 0, &card, 1));
    emu.ClearLog();
    EXPECT_TRUE(IsEqualGUID(kEvent, Notify()));
    EXPECT_EQ(5u, CountBlocks(0x28, CardSlotStatus::DataType));
    ASSERT_TRUE(emu.SetPage(CardSlotStatus::DataType, 0, &notCard, 1));
    EXPECT_TRUE(IsEqualGUID(kZeros, Notify()));
}

TEST_F(PluginExports, FailedPollsLogTheirErrorLineAndAnswerZeros)
{
#ifndef SVC_ZDK
    SetIni(L"BizCardSlot", L"1");
#endif
    initialize(NULL, m_hDevice);
    emu.QueueKeyEvent(KeyBuffer::EventPressed);
    const BYTE card = 0x08;
    ASSERT_TRUE(emu.SetPage(CardSlotStatus::DataType, 0, &card, 1));
    // From here every READ(10) fails with SENSE_BECOMING_READY, so both the button poll and the
    // card-slot poll fail.
    emu.InjectSense(0x28, SENSE_BECOMING_READY, 1000);
    EXPECT_TRUE(IsEqualGUID(kZeros, Notify()));
    // The first failed read ends each poll.
    EXPECT_EQ(1u, CountBlocks(0x28, KeyBuffer::DataType));
    EXPECT_EQ(1u, CountBlocks(0x28, CardSlotStatus::DataType));
#ifdef SVC_ZDK
    // On failure the whole log is printed, so the error line that was written can be seen.
    EXPECT_TRUE(Logged(L"Error 4 .\\Notify 246")) << PluginLogText();
    EXPECT_TRUE(Logged(L"Error 4 .\\Notify 302")) << PluginLogText();
#else
    EXPECT_TRUE(Logged(L"Error 4 Event_CheckButton 87")) << PluginLogText();
    EXPECT_TRUE(Logged(L"Error 4 Event 269")) << PluginLogText();
#endif
}

TEST_F(PluginExports, ArrivalPublishesTheCounts)
{
    // A 128-byte counter page at 0x8C plus an identity; DeviceArrival reads both and publishes
    // what it derives from them.
    std::vector<BYTE> page = MakeCounterPage(150000, 20000, 100000, 3000, 5, 6);
    ASSERT_TRUE(emu.SetPage(0x8C, 0, page.data(), 128));
    ASSERT_TRUE(emu.SetIdentity("TARVO", "K-480II", "1.00"));
    initialize(NULL, m_hDevice);
    const int32_t unseen = 0;
    // DeviceSeen is cleared after Initialize, so the 1 checked next comes from DeviceArrival
    // itself.
    PokeRecord(R::DeviceSeen, &unseen, sizeof unseen);
    EXPECT_TRUE(arrival(device->Get()));
    EXPECT_EQ(1, Record32(R::DeviceSeen));
    EXPECT_EQ(1, Record32(R::RollerFresh));
#ifdef SVC_ZDK
    // The same page gives 127000 in this build and 130000 in the TXSvc build.
    EXPECT_EQ(127000, Record32(R::RollerCount));
    const std::vector<BYTE> b = RecordBytes();
    // The record holds the model as a NUL-terminated string at offset 60.
    EXPECT_EQ("K-480II", std::string(reinterpret_cast<const char*>(&b[60])));
    // The process that marked the device seen takes the mark back.
    FreeLibrary(m_hPlugin);
    // The probe runs between the unload and the reload and finds no other handle, so nothing kept
    // the mapping alive across the unload.
    CHandle keep(OpenFileMappingW(FILE_MAP_READ, FALSE, RecordName().c_str()));
    EXPECT_FALSE(keep.IsValid()) << "nobody else holds the record here";
    m_hPlugin = LoadLibraryW(WindowsPath(TX_PLUGIN_DLL).c_str());
    EXPECT_EQ(0, Record32(R::DeviceSeen));
#else
    EXPECT_EQ(130000, Record32(R::RollerCount));
    EXPECT_TRUE(Logged(L"DeviceArrival() end"));
#endif
}

#ifdef SVC_ZDK
TEST_F(PluginExports, UnloadClearsTheMarkOfItsOwnArrival)
{
    // Another side keeps the record open across the unload.
    CHandle other(OpenFileMappingW(FILE_MAP_READ, FALSE, RecordName().c_str()));
    ASSERT_TRUE(other.IsValid());
    EXPECT_TRUE(arrival(device->Get()));
    EXPECT_EQ(1, Record32(R::DeviceSeen));
    FreeLibrary(m_hPlugin);
    // Cleared so nothing later uses the freed module's handle.
    m_hPlugin = NULL;
    EXPECT_EQ(0, Record32(R::DeviceSeen));
}
#else
TEST_F(PluginExports, NotificationSwitchAnswersZeros)
{
    initialize(NULL, m_hDevice);
    // With the registry switch set, Notify answers zeros and logs the disable without sending any
    // block to the scanner.
    SetDword(HKEY_LOCAL_MACHINE, L"Software\\Tarvo Electronics Inc.\\", L"DisableGetNotification", 1);
    emu.ClearLog();
    emu.QueueKeyEvent(KeyBuffer::EventPressed);
    EXPECT_TRUE(IsEqualGUID(kZeros, Notify()));
    EXPECT_TRUE(Logged(L"GetNotification end(Disable)"));
    EXPECT_TRUE(emu.Entries(EMU_LOG_ESCAPE).empty());
}

TEST_F(PluginExports, JobNumberCheckAcknowledgesThePage)
{
    SetIni(L"CheckJobNumber", L"1");
    initialize(NULL, m_hDevice);
    struct Case {
        const char* what;
        BYTE control, job;
        bool event, written;
    };
    // A 0x04 control byte with job 0 is acknowledged by one WRITE(10); 0x05 already has bit zero
    // set, so nothing is written; job 7 reports the event and writes nothing.
    const Case cases[] = {
        {"no job number", 0x04, 0, false, true},
        {"acknowledged already", 0x05, 0, false, false},
        {"with a job number", 0x04, 7, true, false},
    };
    for (const Case& c : cases) {
        SetKeyBuffer(c.control, c.job);
        emu.ClearLog();
        emu.QueueKeyEvent(KeyBuffer::EventPressed);
        EXPECT_EQ(c.event, IsEqualGUID(kEvent, Notify())) << c.what;
        EXPECT_EQ(c.written ? 1u : 0u, CountBlocks(0x2A, KeyBuffer::DataType)) << c.what;
        if (!c.written)
            continue;
        const std::vector<EmuLogEntry> log = emu.Entries(EMU_LOG_ESCAPE);
        // The loop walks by index because Data takes the index of the log entry whose outgoing
        // data it returns.
        for (DWORD i = 0; i < emu.GetLogCount(); ++i) {
            EmuLogEntry e;
            if (!emu.GetLogEntry(i, &e) || e.kind != EMU_LOG_ESCAPE || e.cdb[0] != 0x2A)
                continue;
            EXPECT_EQ((std::vector<BYTE>{0x2A, 0, 0x84, 0, 0, 0, 0, 0, 0x08, 0}),
                      std::vector<BYTE>(e.cdb, e.cdb + e.cdbLength));
            const std::vector<BYTE> data = emu.Data(i, EMU_DATA_OUT);
            ASSERT_EQ(8u, data.size());
            // Byte 2 written back is the control byte with bit zero set, 0x04 | 1 = 0x05; byte 3
            // is zero.
            EXPECT_EQ(c.control | 1, data[2]);
            EXPECT_EQ(0, data[3]);
        }
    }
}

TEST_F(PluginExports, ButtonTypeTwoPollsOnlyTheCardSlot)
{
    // Button type 2 skips the key buffer: no READ(10) of it, and five of the card-slot page.
    SetIni(L"ChcekScannerButtonType", L"2");
    SetIni(L"BizCardSlot", L"1");
    initialize(NULL, m_hDevice);
    emu.ClearLog();
    emu.QueueKeyEvent(KeyBuffer::EventPressed);
    EXPECT_TRUE(IsEqualGUID(kZeros, Notify()));
    EXPECT_EQ(0u, CountBlocks(0x28, KeyBuffer::DataType));
    EXPECT_EQ(5u, CountBlocks(0x28, CardSlotStatus::DataType));
}

// A job program locks on one connection, closes it and goes on with its job:
// no button is polled until an unlock comes, from any job program on a
// connection of its own.
TEST_F(PluginExports, ButtonTypeOneLockOutlivesItsConnection)
{
    SetIni(L"ChcekScannerButtonType", L"1");
    initialize(NULL, m_hDevice);
    EXPECT_TRUE(IsEqualGUID(kZeros, Notify()));
    const wchar_t pipe[] = L"\\\\.\\pipe\\TX-G270 Service Pipe for JobCore";
    // The locker sends code 3, closes its connection and keeps running.
    PipeClientProcess locker(pipe, {L"c:3", L"close", L"stay"});
    ASSERT_TRUE(locker.WaitForLine("staying"));
    // The lock lands on the server's thread, which then sees the connection
    // end: ask until both show.
    const DWORD start = GetTickCount();
    // Notify runs on each pass so the plug-in logs its lock check; the loop waits up to 20 s for
    // both lines.
    while (!(Logged(L"g_pJobPipeServer->get_DisableSVC() == TRUE") && Logged(L"ClosePipe end")) &&
           GetTickCount() - start < 20000) {
        Sleep(50);
        Notify();
    }
    ASSERT_TRUE(Logged(L"ClosePipe end"));
    emu.ClearLog();
    emu.QueueKeyEvent(KeyBuffer::EventPressed);
    EXPECT_TRUE(IsEqualGUID(kZeros, Notify()));
    EXPECT_EQ(0u, CountBlocks(0x28, KeyBuffer::DataType));
    // Code 4 comes from a different process on a connection of its own.
    PipeClientProcess unlocker(pipe, {L"c:4", L"close"});
    ASSERT_TRUE(unlocker.WaitForLine("end"));
    GUID answer = kZeros;
    const DWORD again = GetTickCount();
    // The press queued before the unlock was never read, so the first poll after the unlock
    // reports it.
    while (IsEqualGUID(kZeros, answer = Notify()) && GetTickCount() - again < 20000)
        Sleep(50);
    EXPECT_TRUE(IsEqualGUID(kEvent, answer));
    // The locker is still running, so it was the unlock that ended the lock, not the locker's
    // exit.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(locker.Process(), 0)) << "the locker lived on";
}

// A locker keeps its connection and other job programs connect and say
// nothing, until every connection the pipe keeps is taken: the buttons are
// off, and an unlock from yet another job program still gets through, for
// whom the quietest connection is closed. The buttons are polled again.
TEST_F(PluginExports, ButtonTypeOneUnlockGetsPastQuietConnections)
{
    SetIni(L"ChcekScannerButtonType", L"1");
    initialize(NULL, m_hDevice);
    EXPECT_TRUE(IsEqualGUID(kZeros, Notify()));
    const wchar_t pipe[] = L"\\\\.\\pipe\\TX-G270 Service Pipe for JobCore";
    // The locker first: its connection has been quiet longest.
    std::vector<std::unique_ptr<PipeClientProcess>> holders;
    // Started and waited for before the others, so its connection has been quiet longest.
    holders.emplace_back(new PipeClientProcess(pipe, {L"c:3", L"stay"}));
    ASSERT_TRUE(holders.back()->WaitForLine("staying"));
    // The fixture's constructor filled the first slot; this fills the remaining ones up to
    // kConnections.
    for (int i = 1; i < CJobPipeServer::kConnections; ++i)
        holders.emplace_back(new PipeClientProcess(pipe, {L"stay"}));
    for (auto& holder : holders)
        ASSERT_TRUE(holder->WaitForLine("staying"));
    const DWORD start = GetTickCount();
    while (!Logged(L"g_pJobPipeServer->get_DisableSVC() == TRUE") && GetTickCount() - start < 20000) {
        Sleep(50);
        Notify();
    }
    emu.ClearLog();
    emu.QueueKeyEvent(KeyBuffer::EventPressed);
    EXPECT_TRUE(IsEqualGUID(kZeros, Notify()));
    EXPECT_EQ(0u, CountBlocks(0x28, KeyBuffer::DataType));
    // Every one of them quiet long enough to be closed for a client waiting.
    Sleep(CJobPipeServer::kQuietGrace + 500);
    PipeClientProcess unlocker(pipe, {L"c:4", L"close"});
    EXPECT_TRUE(unlocker.WaitForLine("closed", 15000)) << testing::PrintToString(unlocker.Finish(0));
    GUID answer = kZeros;
    const DWORD again = GetTickCount();
    while (IsEqualGUID(kZeros, answer = Notify()) && GetTickCount() - again < 20000)
        Sleep(50);
    EXPECT_TRUE(IsEqualGUID(kEvent, answer));
    // The closed connection is expected to be the locker's, named by its process id.
    const std::wstring closed =
        L"quiet connection closed for a waiting client (process " + std::to_wstring(holders[0]->Id()) + L",";
    const DWORD logged = GetTickCount();
    while (!Logged(closed.c_str()) && GetTickCount() - logged < 20000)
        Sleep(50);
    EXPECT_TRUE(Logged(closed.c_str()));
}
#endif

}  // namespace
