#pragma once
// The probed scanner with both windows set to a small grey page, so that
// SCAN and the image READ have something to work on.
#include "ScannerFixture.h"

#include "DevicePages.h"

// Window geometry of a setting block.
inline void SetWindowOf(tagSETTING& s, WORD dpi, int nPixels, int nLines, WORD wImageType = 1, WORD wBits = 8)
{
    s.wXResolution = dpi;
    s.wYResolution = dpi;
    s.nLeft = 0;
    s.nTop = 0;
    s.nPixelsPerLine = nPixels;
    s.nLines = nLines;
    s.wImageType = wImageType;
    s.wBitsPerSample = wBits;
    s.bySensorMode = 16;
}

class StdCommandsTest : public ScannerTest {
protected:
    void SetUp() override
    {
        ScannerTest::SetUp();
        if (HasFatalFailure())
            return;
        // 2048 grey bytes a line: 512 lines are exactly one 1 MiB block.
        UseWindow(2048, 513);
        emu.ClearLog();
    }

    // Both windows at 300 dpi, 8-bit grey, one side per window.
    void UseWindow(int nPixels, int nLines)
    {
        SetWindowOf(scanner->m_Setting, 300, nPixels, nLines);
        scanner->m_Setting.bDuplex = 0;
        scanner->m_Setting.nScanCode = 0;
        scanner->CmdSetWindow(0);
        scanner->CmdSetWindow(1);
    }

    DWORD TotalCount() const
    {
        std::vector<BYTE> page = Page(CounterPage::DataType, CounterPage::Qualifier);
        return page.size() == CounterPage::Size ? DevicePage::GetDword(page.data(), CounterPage::TotalCount) : 0;
    }

    DWORD FeederSheets() const
    {
        DWORD n = 0;
        emu.GetPaperPath(&n, NULL);
        return n;
    }

    BOOL SheetInPath() const
    {
        BOOL b = FALSE;
        emu.GetPaperPath(NULL, &b);
        return b;
    }

    // The last command block with this operation code.
    ScannerCommand Last(BYTE opcode) const
    {
        ScannerCommand found = {};
        for (const ScannerCommand& c : Commands())
            if (c.Opcode() == opcode)
                found = c;
        return found;
    }
};
