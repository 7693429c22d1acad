#pragma once
// A transport: carries command blocks to the scanner and their data back.
// The scanner object owns one of each kind and tells them which device names
// it accepts; the operations throw a CCmdError pointer when a command fails.
#include "CByteArray.h"
#include "CString.h"
#include "MsgBuffer.h"

class CCommandObject {
public:
    CCommandObject() = default;
    CCommandObject(const CCommandObject&) = delete;
    CCommandObject& operator=(const CCommandObject&) = delete;
    virtual ~CCommandObject();

    // The index-th accepted device name, or an empty text past the end.
    virtual CString GetAcceptedName(int nIndex) = 0;
    virtual int LoadDevice() = 0;
    virtual void UnloadDevice() = 0;
    // The block's bytes and size are the CDB and its length; the caller
    // sizes the array.
    virtual void ReadData(const CMsgBuffer& block, CByteArray& data);
    virtual void ReadRaw(const CMsgBuffer& block, void* pBuffer, DWORD nLength) = 0;
    virtual void WriteData(const CMsgBuffer& block, const CByteArray& data);
    virtual void WriteRaw(const CMsgBuffer& block, const void* pBuffer, DWORD nLength) = 0;
    virtual void ExecNoData(const CMsgBuffer& block) = 0;
    // Unload, then load again.
    virtual void ResetDevice();
    virtual int IsDevicePresent();
    virtual DWORD GetDeviceStatus() = 0;
    // FALSE once an unload let the device go and no load found it again: no
    // command reaches it. A transport that holds nothing open between
    // commands answers TRUE.
    virtual BOOL IsLoaded() const { return TRUE; }

    // Stores a copy of the matched accepted name; 0 when it cannot be copied.
    int SetDeviceName(const char* pszName);
    // Empty until a device matched; kept after an unload.
    const CString& GetDeviceName() const { return m_strDeviceName; }

private:
    CString m_strDeviceName;
};
