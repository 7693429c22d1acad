#pragma once
// A CScannerParvane probed onto the emulated scanner through the still-image
// transport, with the emulator's control and helpers over its command log.
//
//   TEST_F(ScannerTest, ...) { scanner->CmdSomething(); auto cmds = Commands(); ... }
//
// SetUp resets the emulated device, probes it (INQUIRY, page F0, light data,
// MODE SELECT ...) and then clears the log, so Commands() holds only what
// the test itself sent.
#include "CmdError.h"
#include "EmuControl.h"
#include "ScannerParvane.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

// The names the emulated scanner answers to, one per transport.
inline std::vector<CString> EmulatedScannerNames()
{
    return {CString("STI\\TARVO TX-K480II"), CString("ASPI\\TARVO   TX-K480II"),
            CString("FIO\\TARVO TX-K480II USB")};
}

// One command block that reached the device, with its place in the log.
struct ScannerCommand {
    DWORD index;  // log index, for CEmuControl::Data
    EmuLogEntry entry;

    std::vector<BYTE> Cdb() const { return std::vector<BYTE>(entry.cdb, entry.cdb + entry.cdbLength); }
    BYTE Opcode() const { return entry.cdb[0]; }
};

inline std::vector<BYTE> Bytes(std::initializer_list<int> bytes)
{
    std::vector<BYTE> v;
    for (int b : bytes)
        v.push_back((BYTE)b);
    return v;
}

// The CCmdError a call throws, or null; no other exception passes.
inline std::unique_ptr<CCmdError> CatchCmdError(const std::function<void()>& call)
{
    try {
        call();
    } catch (CCmdError* e) {
        return std::unique_ptr<CCmdError>(e);
    }
    return nullptr;
}

// The emulator loaded and reset, a scanner constructed but not probed.
class ScannerUnprobedTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(emu.Load()) << "no emulated sti.dll in the system folder";
        emu.Reset();
        scanner.reset(new CScannerParvane);
    }

    void TearDown() override
    {
        if (scanner)
            scanner->UnloadDevice();
        scanner.reset();
    }

    // Probes with the emulated scanner's names; TRUE when a transport matched.
    BOOL Probe() { return scanner->Probe(EmulatedScannerNames()); }

    // Every command block (escape 1) in the log, REQUEST SENSE included.
    std::vector<ScannerCommand> Commands() const
    {
        std::vector<ScannerCommand> out;
        for (DWORD i = 0, n = emu.GetLogCount(); i < n; ++i) {
            EmuLogEntry e;
            if (emu.GetLogEntry(i, &e) && e.kind == EMU_LOG_ESCAPE && e.escapeCode == 1)
                out.push_back({i, e});
        }
        return out;
    }

    // The blocks alone, in order.
    std::vector<std::vector<BYTE>> Cdbs() const
    {
        std::vector<std::vector<BYTE>> out;
        for (const ScannerCommand& c : Commands())
            out.push_back(c.Cdb());
        return out;
    }

    size_t CountOpcode(BYTE opcode) const
    {
        size_t n = 0;
        for (const ScannerCommand& c : Commands())
            n += c.Opcode() == opcode;
        return n;
    }

    // What each vendor block FF 00 <code> with this length sent, in order.
    std::vector<std::vector<BYTE>> VendorDataOut(BYTE code, BYTE length) const
    {
        std::vector<std::vector<BYTE>> out;
        for (const ScannerCommand& c : Commands())
            if (c.Opcode() == 0xFF && c.entry.cdb[2] == code && c.entry.cdb[8] == length)
                out.push_back(DataOut(c));
        return out;
    }

    // Bytes a command sent, and the reply's data area as the host handed it in.
    std::vector<BYTE> DataOut(const ScannerCommand& c) const { return emu.Data(c.index, EMU_DATA_OUT); }
    std::vector<BYTE> ReplyIn(const ScannerCommand& c) const { return emu.Data(c.index, EMU_DATA_REPLY_IN); }

    // A device page (0x8C/0 counters, 0x8C/1 settings, 0x84 keys, 0x99 double feed).
    std::vector<BYTE> Page(BYTE type, BYTE qualifier = 0) const
    {
        std::vector<BYTE> v(emu.GetPage(type, qualifier, NULL, 0));
        if (!v.empty())
            emu.GetPage(type, qualifier, v.data(), (DWORD)v.size());
        return v;
    }
    void SetPage(BYTE type, BYTE qualifier, const std::vector<BYTE>& page)
    {
        ASSERT_TRUE(emu.SetPage(type, qualifier, page.data(), (DWORD)page.size()));
    }

    // Another of our programs takes its turn on the scanner, as on a real
    // system: the scanner object holds the driver's lock from its load to
    // its unload, as the tool does for its whole run, so it lets the
    // scanner go for the time of turn and takes it again afterwards.
    void WhileUnloaded(const std::function<void()>& turn)
    {
        scanner->UnloadDevice();
        turn();
        EXPECT_TRUE(scanner->LoadDevice()) << "the scanner taken again";
    }

    CEmuControl emu;
    std::unique_ptr<CScannerParvane> scanner;
};

// The scanner probed through the still-image transport, log cleared.
class ScannerTest : public ScannerUnprobedTest {
protected:
    void SetUp() override
    {
        ScannerUnprobedTest::SetUp();
        ASSERT_TRUE(Probe());
        ASSERT_EQ(CScanner::UseSti, scanner->m_nUseIF);
        emu.ClearLog();
    }
};
