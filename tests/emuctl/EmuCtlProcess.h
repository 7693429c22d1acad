#pragma once
// emuctl.exe run as a person runs it, from a second process: its command
// line, exit code and output. The child inherits this process's emulated
// scanner (TX_EMU_STATE), so a test sees what it set.
#include <windows.h>

#include <string>

struct EmuCtlRun {
    DWORD exitCode = 0xFFFFFFFF;  // also when it did not start or end in time
    std::string out;              // standard output and error, in order
};

// Runs "emuctl.exe <arguments>" (arguments as a command line would hold them).
EmuCtlRun RunEmuCtl(const std::string& arguments, DWORD timeoutMs = 30000);
// The same for another console program of the emulator.
EmuCtlRun RunConsoleProgram(const char* program, const std::string& arguments, DWORD timeoutMs = 30000);
