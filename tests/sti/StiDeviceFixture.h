#pragma once
// A still-image device opened through the tool's own road: the system
// folder's sti.dll (the emulator's stand-in), the worker thread, the
// instance and a device proxy.
#include "EmuControl.h"
#include "StiDeviceProxy.h"
#include "StiInstance.h"

#include <gtest/gtest.h>

#include <vector>

class StiDeviceTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(emu.Load()) << "no emulated sti.dll in the system folder";
        emu.Reset();
        ASSERT_EQ(S_OK, CStiInstance::Acquire(NULL, &instance));
        DWORD count = 0;
        LPVOID list = NULL;
        ASSERT_EQ(S_OK, instance->GetDeviceList(&count, &list));
        ASSERT_EQ(1u, count);
        auto* info = static_cast<STI_DEVICE_INFORMATIONW*>(list);
        HRESULT hr = instance->CreateDevice(info[0].szDeviceInternalName, &proxy);
        LocalFree(list);
        ASSERT_EQ(S_OK, hr);
        emu.ClearLog();
    }

    void TearDown() override
    {
        if (proxy) {
            EXPECT_EQ(S_OK, proxy->Release());
        }
        if (instance) {
            EXPECT_EQ(S_OK, instance->Release());
        }
        EXPECT_EQ(nullptr, CStiInstance::GetCurrent());
    }

    std::vector<EmuLogEntry> Escapes()
    {
        return emu.Entries(EMU_LOG_ESCAPE);
    }

    // One data field of log entry `index`.
    std::vector<BYTE> LogData(DWORD index, DWORD which)
    {
        return emu.Data(index, which);
    }

    std::vector<BYTE> Sense(UINT n = 14)
    {
        std::vector<BYTE> s(n, 0xCC);
        proxy->GetSense(s.data(), n);
        return s;
    }

    CEmuControl emu;
    CStiInstance* instance = nullptr;
    CStiDeviceProxy* proxy = nullptr;
};
