/*
 * Both handles are the module of the running executable itself.
 */
#include "AfxCore.h"

HINSTANCE AfxGetInstanceHandle()
{
    return GetModuleHandleA(nullptr);
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetInstanceHandle();
}
