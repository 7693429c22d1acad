#pragma once
// A private world for one plug-in test process: HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER redirected to keys of its own, a company folder of its
// own (TXSvc's ini file lies in it), TXSvc's module name, the emulated
// scanner's device object, and readers of the named record and the logs.
// Test cases of both forms share the machine's named objects and
// C:\tx_svc, so their programs run one at a time (LOCK tx_svc).
#include "FileHelpers.h"
#include "SvcText.h"

#include <windows.h>
#include <sti.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#ifdef SVC_ZDK
#define TX_FORM L"zdk"
#define PluginLog PluginLogZdk
#define PluginRecord PluginRecordZdk
#define PluginCommands PluginCommandsZdk
#define PluginThresholds PluginThresholdsZdk
#define PluginDll PluginDllZdk
#else
#define TX_FORM L"tx"
#endif

// Text of the build as UTF-16 and back.
std::wstring WideOf(const tstring& text);
tstring TextOf(const std::wstring& text);

// A Unix build path as the Windows path wine gives it.
std::wstring WindowsPath(const char* unixPath);
// Runs a Unix command line through the shell (wine starts ELF binaries),
// which finds programs by name through PATH; no double quotes in it, and
// paths in single quotes (the shell would take a Windows path's
// backslashes). The shell's exit code, or -1.
int RunUnix(const std::wstring& commandLine);
// The Unix path of a Windows path.
std::wstring UnixPath(const std::wstring& windowsPath);
// A Unix symbolic link at `link` to `target` (wine cannot make one itself).
bool MakeSymlink(const std::wstring& target, const std::wstring& link);
void RemoveLink(const std::wstring& link);

class PluginTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Keys below the redirected HKLM / HKCU.
    void SetValue(HKEY root, const std::wstring& key, const wchar_t* value, DWORD type, const void* data, DWORD size);
    void SetDword(HKEY root, const std::wstring& key, const wchar_t* value, DWORD data);
    void SetText(HKEY root, const std::wstring& key, const wchar_t* value, const std::wstring& data);

    // TXSvc's ini file: <company folder>\TX\TX.ini, section "OvnSIS".
    void SetIni(const wchar_t* key, const std::wstring& value);
    std::wstring IniPath() const { return m_folder + L"\\TX\\TX.ini"; }

    // The record as another process sees it: opened by its name.
    std::wstring RecordName() const;
    std::vector<BYTE> RecordBytes() const;
    void PokeRecord(size_t offset, const void* data, size_t size);
    int32_t Record32(size_t offset) const;
    int64_t Record64(size_t offset) const;

    // The log file of this process's form and side.
    std::wstring LogFolder() const;
    void UseLog(bool on);

    const std::wstring& Folder() const { return m_folder; }

    std::wstring m_folder;
    HKEY m_hMachine = NULL;
    HKEY m_hUser = NULL;
    HMODULE m_hModule = NULL;
    HANDLE m_hRecordView = NULL;

private:
    std::wstring m_root;
};

// The emulated scanner opened as the event service hands it over.
class EmuDevice {
public:
    EmuDevice();
    ~EmuDevice();
    IStiDevice* Get() const { return m_device; }
    IStiDevice* m_device = NULL;

private:
    HMODULE m_hSti = NULL;
    IStillImageW* m_sti = NULL;
};

// A 128-byte counter page with its big-endian fields.
std::vector<BYTE> MakeCounterPage(uint32_t total, uint32_t rollerBase, uint32_t padBase, uint32_t cardCount,
                                  uint32_t rollerTime, uint32_t padTime);
