#pragma once
#include <string>

// A mutex name of this process only: both test programs and every test case
// run at the same time.
std::wstring PrivateMutexName(const std::wstring& base);
