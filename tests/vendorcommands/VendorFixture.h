#pragma once
// The probed scanner of ScannerFixture.h with access to the emulated
// device's vendor registers and pages.
#include "ScannerFixture.h"

#include <string>

class VendorTest : public ScannerTest {
protected:
    std::vector<BYTE> Item(const char* name) const { return emu.VendorItem(name); }
    void SetItem(const char* name, const std::vector<BYTE>& bytes)
    {
        ASSERT_TRUE(emu.SetVendorItem(name, bytes.data(), (DWORD)bytes.size())) << name;
    }
};

// An item of `size` bytes, all zero except the given leading bytes.
inline std::vector<BYTE> Padded(std::vector<BYTE> head, size_t size)
{
    head.resize(size, 0);
    return head;
}

// A pattern distinct at every offset.
inline std::vector<BYTE> Pattern(size_t size, int seed)
{
    std::vector<BYTE> v(size);
    for (size_t i = 0; i < size; ++i)
        v[i] = (BYTE)(seed + 3 * i + 1);
    return v;
}

// A planned device failure of the next block with this operation code.
inline void FailNext(CEmuControl& emu, int opcode, BYTE key = 5, BYTE asc = 0x24, BYTE ascq = 0)
{
    emu.InjectSense(opcode, key, asc, ascq, 1);
}
