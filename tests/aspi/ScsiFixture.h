/*
 * Runs CScsi against the emulated WNASPI32.dll. CTestScsi supplies the accepted names from a
 * vector and can make the completion event fail on demand. ScsiTest loads and resets the emulator
 * control in SetUp, gives three accepted names and unloads the device in TearDown. Its helpers
 * read the request log and logged data, load the scanner with the log cleared, capture a thrown
 * CCmdError and build command blocks from byte lists.
 */
#pragma once
// CScsi against the system folder's WNASPI32.dll (the emulator's stand-in),
// with the accepted names a test gives it.
#include "CmdError.h"
#include "EmuAspiControl.h"
#include "Scsi.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class CTestScsi : public CScsi {
public:
    std::vector<std::string> names;
    bool failEvent = false;

    CString GetAcceptedName(int nIndex) override
    {
        // A negative index or one past the end of names gives an empty CString.
        return nIndex >= 0 && (size_t)nIndex < names.size() ? CString(names[(size_t)nIndex].c_str()) : CString();
    }

protected:
    HANDLE CreateCompletionEvent() override
    {
        if (failEvent) {
            // The error is set before returning NULL, so the caller can report
            // ERROR_NOT_ENOUGH_MEMORY.
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return NULL;
        }
        return CScsi::CreateCompletionEvent();
    }
};

class ScsiTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(emu.Load()) << "no emulated WNASPI32.dll in the system folder";
        emu.Reset();
        // Only the third name, with the "ASPI\" prefix, can match through the ASPI transport.
        scsi.names = {"STI\\TARVO TX-K480II", "ASPI\\OTHER", "ASPI\\TARVO   TX-K480II"};
    }

    void TearDown() override { scsi.UnloadDevice(); }

    std::vector<EmuAspiLogEntry> Log()
    {
        std::vector<EmuAspiLogEntry> out;
        for (DWORD i = 0, n = emu.GetLogCount(); i < n; ++i) {
            EmuAspiLogEntry e;
            if (emu.GetLogEntry(i, &e))
                out.push_back(e);
        }
        return out;
    }

    std::vector<BYTE> LogData(DWORD index, DWORD which)
    {
        // The first call, with a NULL buffer, returns the size. The second call fills the vector
        // and is skipped when the size is 0.
        std::vector<BYTE> v(emu.GetLogData(index, which, NULL, 0));
        if (!v.empty())
            emu.GetLogData(index, which, v.data(), (DWORD)v.size());
        return v;
    }

    // Loads the device and starts the log afresh.
    void LoadScanner()
    {
        ASSERT_EQ(1, scsi.LoadDevice());
        // Clearing after the load keeps the probe's requests out of Log().
        emu.ClearLog();
    }

    // The error a call throws, owned; null when it throws none.
    template <class F>
    static std::unique_ptr<CCmdError> ThrownBy(F call)
    {
        try {
            call();
        } catch (CCmdError* e) {
            return std::unique_ptr<CCmdError>(e);
        }
        return nullptr;
    }

    static CMsgBuffer Block(std::initializer_list<BYTE> bytes)
    {
        std::vector<BYTE> v(bytes);
        CMsgBuffer b;
        b.SetData(v.data(), (INT_PTR)v.size());
        return b;
    }

    CEmuAspiControl emu;
    CTestScsi scsi;
};
