#pragma once
// The probed scanner with pattern sheets in the feeder, and the page a
// window of the emulated device delivers, computed on the test's side.
#include "ScannerFixture.h"

#include "ScanPages.h"

#include <algorithm>

class ScanReadingTest : public ScannerTest {
protected:
    void SetUp() override
    {
        ScannerTest::SetUp();
        if (HasFatalFailure())
            return;
        LoadSheets(EMU_SHEET_PATTERN, 3);
    }

    void LoadSheets(DWORD kind, DWORD count, DWORD length = 0)
    {
        std::vector<EmuSheet> sheets(count, EmuSheet{kind, length});
        ASSERT_TRUE(emu.SetSheets(sheets.data(), count));
    }

    // The scanner's own window: grey or colour, 8 or 12 bits.
    void SetGeometry(WORD dpi, int pixels, int lines, WORD bits, WORD imageType, BOOL duplex, BYTE sensorMode = 16)
    {
        tagSETTING& s = scanner->m_Setting;
        s.wXResolution = s.wYResolution = dpi;
        s.nLeft = s.nTop = 0;
        s.wBitsPerSample = bits;
        s.wImageType = imageType;
        s.bDuplex = duplex;
        s.bySensorMode = sensorMode;
        s.nScanCode = 0;
        scanner->SetPixelsPerLine(pixels);
        s.nLines = lines;
    }

    std::vector<ScannerCommand> WithOpcode(BYTE opcode) const
    {
        std::vector<ScannerCommand> out;
        for (const ScannerCommand& c : Commands())
            if (c.Opcode() == opcode)
                out.push_back(c);
        return out;
    }

    void ExpectNothingLeft()
    {
        EXPECT_EQ(0, scanner->m_bReadersStarted);
        EXPECT_EQ(nullptr, scanner->m_pReaderThread.get());
        EXPECT_EQ(nullptr, scanner->m_pAssemblerThread.get());
        EXPECT_EQ(0, scanner->m_CommandQueue.GetCount());
        EXPECT_EQ(0, scanner->m_RawQueue.GetCount());
        EXPECT_EQ(0, scanner->m_ImageQueue.GetCount());
    }
};
