#pragma once
// The commands of emuctl.exe, run against the stand-in's control exports:
// each sets or reads one scenario of the emulated scanner. Output and error
// text go to the strings given; the answer is the exit code (0 done, 1 the
// stand-in refused, 2 a usage error). A command that changes the scenario
// says what it did in one line; a usage error names the command's own
// usage line.
#include "EmuControl.h"

#include <string>
#include <vector>

int RunEmuCommand(CEmuControl& emu, const std::vector<std::string>& args, std::string& out, std::string& err);
