#pragma once
// The still-image stand-in of this process (the system folder's sti.dll),
// as a program opens it: for tests that list and open devices the way the
// tool's own code does, beside what the emulator's control exports show.
#include "SystemLibrary.h"

#include <sti.h>

#include <gtest/gtest.h>

// A new still-image object, or null (a failed expectation) without one.
inline IStillImageW* CreateStandInStillImage()
{
    typedef HRESULT(WINAPI * PFN_Create)(HINSTANCE, DWORD, IStillImageW**, LPUNKNOWN);
    HMODULE hSti = LoadSystemLibrary(L"sti.dll");  // the stand-in a control bound already
    auto create = hSti ? reinterpret_cast<PFN_Create>(reinterpret_cast<void*>(GetProcAddress(hSti, "StiCreateInstanceW")))
                       : nullptr;
    IStillImageW* sti = nullptr;
    EXPECT_TRUE(create && SUCCEEDED(create(GetModuleHandleW(nullptr), STI_VERSION, &sti, nullptr)));
    return sti;
}
