// What starting a Linux program from a test leaves of the test's own
// handles.
#include "ChildProcess.h"
#include "HandleOwner.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

// Wine's CreateProcess of a Linux program gives no process handle and
// leaves in hThread what its stack held, where the caller's earlier calls
// left their values.
__attribute__((noinline)) void LeaveOnStack(HANDLE h)
{
    volatile HANDLE slots[16384];
    for (volatile HANDLE& slot : slots)
        slot = h;
}

TEST(HostTool, StartingALinuxProgramLeavesTheCallersHandlesOpen)
{
    CHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event.IsValid());
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    char line[] = "/bin/sh -c true";
    LeaveOnStack(event);
    ASSERT_TRUE(CreateProcessA("Z:\\bin\\sh", line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    CChildProcess(pi).Close();
    DWORD flags = 0;
    EXPECT_TRUE(GetHandleInformation(event, &flags)) << "the test's event was closed";
}

}  // namespace
