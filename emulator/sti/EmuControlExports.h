#pragma once
// The stand-in's control exports, declared from the one table of controls
// (emulator/control/EmuControlTable.h): each row's function Emu<Name> is
// exported by name, so the table, not a list in sti.def, says what sti.dll
// offers. Every file that defines one of them includes this first.
#include "EmuControl.h"

extern "C" {
#define EMU_CONTROL(Name, Result, Params, Verb) __declspec(dllexport) Result __cdecl Emu##Name Params;
#define EMU_COMMAND(Verb)
#include "EmuControlTable.h"
#undef EMU_CONTROL
#undef EMU_COMMAND
}
