#pragma once
// ZdkCPL.dll loaded by the control panel stand-in against the emulated
// scanner, its log switched on, the device's pages seeded.
#include "DevicePages.h"
#include "FileHelpers.h"
#include "SheetHarness.h"

#include <algorithm>

// The English texts of the page.
extern const wchar_t* const kEnglishNotes[4];

class PageSheet : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(emu.Load());
        emu.Reset();
        RemovePageLog();
        keys.SetLogSwitch(1);
        ASSERT_EQ(S_OK, host.LoadDeviceInfo());
        Attach(host);
        SeedPages();
        emu.ClearLog();
    }

    // A host of the page: ZdkCPL.dll, or the page linked into the program.
    virtual void Attach(CCplHost& h)
    {
#ifdef ZDKCPL_DLL
        ASSERT_TRUE(h.LoadExtension(WinePath(ZDKCPL_DLL).c_str()));
#else
        (void)h;
        FAIL() << "no page to load";
#endif
    }

    // Total 1000, roller base 200, pad base 900, card 50; settings with
    // the standard length, a sleep value and an auto-off time, every other
    // byte a pattern the page must give back as it was.
    void SeedPages()
    {
        std::vector<BYTE> counter(128, 0);
        DevicePage::SetDword(counter.data(), CounterPage::TotalCount, 1000);
        DevicePage::SetDword(counter.data(), CounterPage::RollerBase, 200);
        DevicePage::SetDword(counter.data(), CounterPage::PadBase, 900);
        DevicePage::SetDword(counter.data(), CounterPage::CardCount, 50);
        ASSERT_TRUE(emu.SetPage(0x8C, 0, counter.data(), 128));
        seededSettings.resize(128);
        for (size_t i = 0; i < 128; ++i)
            seededSettings[i] = (BYTE)(i * 7 + 3);
        DevicePage::SetDword(seededSettings.data(), DeviceSettingsPage::SleepTime, 600000);
        DevicePage::SetDword(seededSettings.data(), DeviceSettingsPage::MaxDocumentLength, 355600);
        DevicePage::SetDword(seededSettings.data(), DeviceSettingsPage::AutoOffTime, 7200000);
        ASSERT_TRUE(emu.SetPage(0x8C, 1, seededSettings.data(), 128));
    }

    std::vector<BYTE> Settings()
    {
        std::vector<BYTE> p(128);
        emu.GetPage(0x8C, 1, p.data(), 128);
        return p;
    }

    // Escape 1 blocks whose first byte is op.
    std::vector<EmuLogEntry> Blocks(BYTE op)
    {
        std::vector<EmuLogEntry> out;
        for (const EmuLogEntry& e : emu.Entries(EMU_LOG_ESCAPE))
            if (e.escapeCode == 1 && e.cdb[0] == op)
                out.push_back(e);
        return out;
    }

    PrivateMachineKey keys;
    CEmuControl emu;
    CCplHost host;
    std::vector<BYTE> seededSettings;
};
