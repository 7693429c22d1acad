#pragma once
// The probed scanner set up for sensor adjustments on the emulated device,
// with helpers that read the levels back and read the debug log.
#include "DebugLogText.h"
#include "AdjustSupport.h"
#include "ImageSensorAdjustment.h"
#include "ScannerFixture.h"

#include "DebugLog.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class AdjustTest : public ScannerTest {
protected:
    void SetUp() override
    {
        ScannerTest::SetUp();
        if (HasFatalFailure())
            return;
        // The persisted settings ("Gain Max" ...), as the tool loads them.
        scanner->m_Settings.Load("Scanner");
        SetMode(300, true);
    }

    void TearDown() override
    {
        SetDebugLogFile("");
        ScannerTest::TearDown();
    }

    void SetMode(WORD dpi, bool colour)
    {
        tagSETTING& s = scanner->m_Setting;
        s.wXResolution = s.wYResolution = dpi;
        s.bySensorMode = 16;
        s.wImageType = colour ? 3 : 1;
        s.nComposition = colour ? 5 : 2;
        s.nLeft = s.nTop = 0;
        memset(s.byColorOption, 0, sizeof s.byColorOption);
    }

    // Distinct values in every analog member.
    void SetKnownAnalogSet()
    {
        tagSETTING& s = scanner->m_Setting;
        s.setGain = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        s.setOffset = {11, 12, 13, 14, 15, 16, 17, 18, 19};
        s.setLEDFront = {100, 101, 102, 103, 104, 105, 106};
        s.setLEDBack = {200, 201, 202, 203, 204, 205, 206};
    }

    // Lit level (smallest plane maximum above the dark line) and dark
    // minimum of each side, as the device shows them now.
    struct Levels {
        int lit[2];
        int dark[2];
    };
    Levels ReadBack()
    {
        Levels l = {};
        MeasureLightLevels(*scanner, &l.lit[0], &l.lit[1], nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        CSumBuf dark, front, back;
        scanner->ReadSettledLine(dark);
        SplitSides(dark, scanner->m_Setting.wImageType == 3, front, back);
        l.dark[0] = (int)front.GetMin();
        l.dark[1] = (int)back.GetMin();
        return l;
    }

    // The debug log of a call, one entry text (stamp removed) per line.
    std::vector<std::string> LoggedLines(const std::function<void()>& call, std::string* pAll = nullptr)
    {
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        // Tests run side by side: a file of this process alone.
        const std::string path =
            std::string(dir) + "adjust-tests-" + std::to_string(GetCurrentProcessId()) + ".log";
        SetDebugLogFile(path.c_str());
        try {
            call();
        } catch (...) {
            SetDebugLogFile("");
            DeleteFileA(path.c_str());
            throw;
        }
        SetDebugLogFile("");
        std::ifstream in(path.c_str(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        in.close();
        DeleteFileA(path.c_str());
        const std::string all = text.str();
        if (pAll)
            *pAll = all;
        return DebugLogEntries(all);
    }

    // SCAN blocks sent, with their window bytes.
    std::vector<std::vector<BYTE>> ScanWindows() const
    {
        std::vector<std::vector<BYTE>> out;
        for (const ScannerCommand& c : Commands())
            if (c.Opcode() == 0x1B)
                out.push_back(DataOut(c));
        return out;
    }
};
