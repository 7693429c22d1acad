// emuctl.exe: steers the emulated scanner from outside, as a person at a
// bench would: feed sheets, plan a fault, unplug it and plug it back (as
// another model), and read the scenario and the command log. It works on
// the scanner of the wine prefix it runs in (the state file TX_EMU_STATE
// names, else the prefix's own), the one the tool started by
// scripts/run-tool.sh uses; a process that uses the scanner announces each
// unplugging and plugging to its windows.
#include "EmuCtlCommands.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // A console program with no windows to tell of the scanner's comings
    // and goings: the stand-in's watch announces nothing here, since looking
    // for windows would set up a wine desktop, and one without a display
    // when emuctl runs from a terminal with none.
    SetEnvironmentVariableA("TX_EMU_QUIET_BUS", "1");
    CEmuControl emu;
    if (!emu.Load(false)) {
        fprintf(stderr, "emuctl: no emulated scanner (sti.dll stand-in) in this prefix's system folder\n");
        return 1;
    }
    std::string out, err;
    const int rc = RunEmuCommand(emu, args, out, err);
    fputs(out.c_str(), stdout);
    fputs(err.c_str(), stderr);
    fflush(nullptr);
    // As the test programs do: no C runtime exit, whose library destructors
    // can wait on a lock a finished thread left (the stand-in's watch runs on).
    TerminateProcess(GetCurrentProcess(), (UINT)rc);
    return rc;
}
