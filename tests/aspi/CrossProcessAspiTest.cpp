// The SCSI bus set up in one process is the bus another process's ASPI
// library answers by: its support answer, where the scanner sits, the
// adapters that stopped answering and the completion mode live in the
// shared device state. Each process keeps its own request log.
#include "RunOwnTest.h"
#include "ScsiFixture.h"

TEST(CrossProcessAspi, TheBusSetThereIsTheOneThisLibraryAnswersBy)
{
    CSharedEmuStateFile state(L"TxEmuCrossAspi");
    ASSERT_TRUE(state.IsSet());
    CEmuAspiControl emu;
    ASSERT_TRUE(emu.Load());
    emu.Reset();

    // There: two adapters, the first gone, the scanner at 1:3, completion
    // in the call.
    ASSERT_TRUE(RunOwnTest(L"CrossProcessAspi.DISABLED_MovesTheScanner"));
    EXPECT_EQ(0u, emu.GetLogCount()) << "the other process's requests are in its own log";

    CTestScsi scsi;
    scsi.names = {"ASPI\\TARVO   TX-K480II"};
    ASSERT_EQ(1, scsi.LoadDevice());
    EXPECT_EQ(2, scsi.GetAdapterCount());
    EXPECT_EQ(1, scsi.GetAdapterId());
    EXPECT_EQ(3, scsi.GetTargetId());
    const DWORD n = emu.GetLogCount();
    ASSERT_GT(n, 0u);
    for (DWORD i = 0; i < n; ++i) {
        EmuAspiLogEntry e;
        ASSERT_TRUE(emu.GetLogEntry(i, &e));
        SCOPED_TRACE(testing::Message() << "request " << i << " adapter " << e.adapter << " target " << e.target);
        EXPECT_LT(e.adapter, 2u) << "only the two adapters the support answer counts";
        if (e.adapter == 0) {
            EXPECT_EQ((DWORD)SS_INVALID_HA, e.status) << "the adapter gone";
        }
        EXPECT_NE((DWORD)SS_PENDING, e.returned) << "completed in the call";
    }
    scsi.UnloadDevice();

    // A reset here is the other process's default bus again.
    emu.Reset();
    EXPECT_TRUE(RunOwnTest(L"CrossProcessAspi.DISABLED_SeesTheDefaultBus"));
}

TEST(CrossProcessAspi, DISABLED_MovesTheScanner)
{
    CEmuAspiControl emu;
    ASSERT_TRUE(emu.Load());
    emu.SetSupportInfo(0x0102);
    emu.SetMissingAdapters(1u << 0);
    emu.SetLocation(1, 3);
    emu.SetAsync(FALSE);
}

TEST(CrossProcessAspi, DISABLED_SeesTheDefaultBus)
{
    CEmuAspiControl emu;
    ASSERT_TRUE(emu.Load());
    typedef DWORD(__cdecl * PFN_Support)(void);
    auto support = reinterpret_cast<PFN_Support>(
        reinterpret_cast<void*>(GetProcAddress(LoadSystemLibrary(L"WNASPI32.dll"), "GetASPI32SupportInfo")));
    ASSERT_TRUE(support);
    EXPECT_EQ((DWORD)EMU_ASPI_DEFAULT_SUPPORT, support());
    CTestScsi scsi;
    scsi.names = {"ASPI\\TARVO   TX-K480II"};
    EXPECT_EQ(1, scsi.LoadDevice());
    scsi.UnloadDevice();
}
