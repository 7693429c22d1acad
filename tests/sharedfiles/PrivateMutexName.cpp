/*
 * Returns the base name followed by the test form and this process's ID, separated by spaces.
 */
#include "PrivateMutexName.h"
#include "Sandbox.h"

std::wstring PrivateMutexName(const std::wstring& base)
{
    return base + L" " + TX_FORM + L" " + std::to_wstring(GetCurrentProcessId());
}
