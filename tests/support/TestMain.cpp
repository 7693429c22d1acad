// The main of every test program. When the tests are over, the process ends
// at once instead of through the C runtime's exit: its library destructors
// delete winpthreads' thread keys under a lock that a thread ended earlier
// can leave held, and the program then waits forever after all its tests
// passed (seen now and then under load: "PASSED", then killed at the time
// limit).
#include <gmock/gmock.h>

#include <cstdio>
#include <windows.h>

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), (UINT)result);
    return result;
}
