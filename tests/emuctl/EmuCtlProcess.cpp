/*
 * Runs a console program as a second process and hands back its exit code and captured output with
 * every carriage return dropped, so tests compare LF-only text.
 */
#include "EmuCtlProcess.h"
#include "ChildProcess.h"

EmuCtlRun RunEmuCtl(const std::string& arguments, DWORD timeoutMs)
{
    return RunConsoleProgram(TX_EMUCTL, arguments, timeoutMs);
}

EmuCtlRun RunConsoleProgram(const char* program, const std::string& arguments, DWORD timeoutMs)
{
    const CapturedRun captured = RunCaptured(std::string(program), "program.exe " + arguments, timeoutMs);
    EmuCtlRun run;
    run.exitCode = captured.exitCode;
    // Back to LF line ends.
    for (char c : captured.out)
        if (c != '\r')
            run.out += c;
    return run;
}
