/*
 * Default bodies shared by every transport: array reads and writes go through the raw operations,
 * and a reset unloads and reloads.
 */
#include "CommandObject.h"
#include <new>

CCommandObject::~CCommandObject() = default;

void CCommandObject::ReadData(const CMsgBuffer& block, CByteArray& data)
{
    ReadRaw(block, data.GetData(), (DWORD)data.GetSize());
}

void CCommandObject::WriteData(const CMsgBuffer& block, const CByteArray& data)
{
    WriteRaw(block, data.GetData(), (DWORD)data.GetSize());
}

void CCommandObject::ResetDevice()
{
    UnloadDevice();
    LoadDevice();
}

int CCommandObject::IsDevicePresent()
{
    // Without an override, no device is reported present.
    return 0;
}

int CCommandObject::SetDeviceName(const char* pszName)
{
    try {
        m_strDeviceName = pszName;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}
