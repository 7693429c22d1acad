#pragma once
// The scanner probed onto the emulated scanner, with helpers for the flash
// and the restarts.
#include "AddressData.h"
#include "Message.h"
#include "ScannerFixture.h"

#include <string>
#include <vector>

class FlashTest : public ScannerTest {
protected:
    // Restarts the test waits for.
    static const DWORD RestartMs = 200;

    void SetUp() override
    {
        ScannerTest::SetUp();
        emu.SetRestartTime(RestartMs);
    }

    // The boot program answers from now on (the revision INQUIRY reports).
    void BootProgram()
    {
        ASSERT_TRUE(emu.SetIdentity("TARVO", "TX-K480II", "1.0B"));
        scanner->m_bBootMode = 1;
    }

    std::vector<BYTE> Flash(DWORD address, DWORD size)
    {
        std::vector<BYTE> v(size);
        EXPECT_TRUE(emu.GetFlash(address, v.data(), size));
        return v;
    }
    void SetFlash(DWORD address, const std::vector<BYTE>& bytes)
    {
        ASSERT_TRUE(emu.SetFlash(address, bytes.data(), (DWORD)bytes.size()));
    }

    // Texts of the progress records waiting, oldest first; the queue is emptied.
    std::vector<std::string> TakeProgress()
    {
        std::vector<std::string> out;
        while (CMessage* m = scanner->PeekProgress()) {
            if (CMessageString* s = dynamic_cast<CMessageString*>(m))
                out.push_back(s->GetString());
            delete m;
        }
        return out;
    }

    // Waits until the still-image bus lists the scanner again; false after
    // half a minute.
    bool WaitForDevice()
    {
        const DWORD start = GetTickCount();
        while (!scanner->IsDevicePresent(EmulatedScannerNames())) {
            if (GetTickCount() - start > 30000)
                return false;
            Sleep(50);
        }
        return true;
    }
};

// Bytes 0, 1, 2 ... of a pattern that has both set and clear bits everywhere.
inline std::vector<BYTE> Pattern(size_t n, unsigned seed = 7)
{
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (BYTE)((i * 31 + seed * 17 + (i >> 8)) & 0xFF);
    return v;
}

inline CAddressData Record(DWORD address, const std::vector<BYTE>& bytes)
{
    return CAddressData(address, bytes.data(), (INT_PTR)bytes.size());
}

inline std::vector<BYTE> RecordBytes(const CAddressData& record)
{
    return std::vector<BYTE>(record.GetData(), record.GetData() + record.GetLength());
}
