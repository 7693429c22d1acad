#pragma once
// The still-image transport against the emulated scanner, with the
// accepted names and the still-image bus that each test scripts.
#include "EmuControl.h"
#include "STIIF.h"
#include "StiInstance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A command block of the given bytes.
inline CMsgBuffer Block(std::initializer_list<BYTE> bytes)
{
    CMsgBuffer b;
    for (BYTE x : bytes)
        b.Add(x);
    return b;
}

// The scanner object's part: the accepted names.
class CTestSTIIF : public CSTIIF {
public:
    std::vector<std::string> names;

    CString GetAcceptedName(int nIndex) override
    {
        if (nIndex < 0 || (size_t)nIndex >= names.size())
            return CString();
        return CString(names[(size_t)nIndex].c_str());
    }
};

class StiifTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(emu.Load()) << "no emulated sti.dll in the system folder";
        emu.Reset();
        sti.names = {"STI\\TARVO TX-K480II"};
    }

    void TearDown() override
    {
        sti.UnloadDevice();
        EXPECT_FALSE(sti.HoldsInstance());
        EXPECT_EQ(nullptr, CStiInstance::GetCurrent()) << "the worker outlived the last unload";
    }

    // A scripted bus of (internal name, local name, flags).
    struct Dev {
        const wchar_t* internalName;
        const wchar_t* localName;
        DWORD flags;
    };
    void Bus(std::initializer_list<Dev> devices)
    {
        emu.ClearDevices();
        for (const Dev& d : devices)
            ASSERT_TRUE(emu.AddDevice(d.internalName, d.localName, d.flags));
    }

    std::vector<EmuLogEntry> Log(DWORD kind)
    {
        return emu.Entries(kind);
    }

    // (list index, result) of every CreateDevice.
    std::vector<std::pair<DWORD, LONG>> Creates()
    {
        std::vector<std::pair<DWORD, LONG>> out;
        for (const EmuLogEntry& e : Log(EMU_LOG_CREATE))
            out.push_back({e.value, e.result});
        return out;
    }

    std::vector<DWORD> EscapeCodes()
    {
        std::vector<DWORD> out;
        for (const EmuLogEntry& e : Log(EMU_LOG_ESCAPE))
            out.push_back(e.escapeCode);
        return out;
    }

    CEmuControl emu;
    CTestSTIIF sti;
};
