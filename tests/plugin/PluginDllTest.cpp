// The plug-in DLLs themselves: attached to a process, each opens or makes
// its shared record; ZDKSVC gives it up when it is unloaded.
#include "PluginFixture.h"
#include "SvcSettings.h"

namespace {

class PluginDll : public PluginTest {
protected:
    bool RecordExists(const wchar_t* name)
    {
        return CHandle(OpenFileMappingW(FILE_MAP_READ, FALSE, name)).IsValid();
    }
};

TEST_F(PluginDll, AttachedDllsHoldTheirRecords)
{
    const wchar_t tx[] = L"Global\\TX-G270 Shared Memory for UserMessage";
    const wchar_t zdk[] = L"Global\\TX-K480 Shared Memory for UserMessage";
    // The fixture mapped TXSvc.dll without running it; load it for real.
    SetPluginModule(NULL);
    FreeLibrary(m_hModule);
    m_hModule = NULL;
    ASSERT_FALSE(RecordExists(tx));
    ASSERT_FALSE(RecordExists(zdk));
    HMODULE hTx = LoadLibraryW(WindowsPath(TX_TXSVC_DLL).c_str());
    ASSERT_NE(nullptr, hTx);
    EXPECT_TRUE(RecordExists(tx));
    HMODULE hZdk = LoadLibraryW(WindowsPath(TX_ZDKSVC_DLL).c_str());
    ASSERT_NE(nullptr, hZdk);
    EXPECT_TRUE(RecordExists(zdk));
    FreeLibrary(hZdk);
    EXPECT_FALSE(RecordExists(zdk)) << "ZDKSVC closes its record when unloaded";
    FreeLibrary(hTx);
}

}  // namespace
