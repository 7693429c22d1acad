// A driver whose escape call fails after the device already answered: the
// command is a failure whatever the status bytes of the reply hold.
#include "StiifFixture.h"
#include "SenseCodes.h"

#include "CmdError.h"
#include "StiDeviceProxy.h"
#include "StubStiDevice.h"

#include <memory>

namespace {

// Passes every escape to the emulated device, then, while told to, answers
// code 1 with a failure: the reply then holds the device's good status.
class FailingEscapeDevice : public StubStiDevice {
public:
    explicit FailingEscapeDevice(IStiDevice* inner) : m_inner(inner) {}
    bool failPassThrough = false;

    STDMETHODIMP Initialize(HINSTANCE, LPCWSTR, DWORD, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Escape(STI_RAW_CONTROL_CODE code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                        LPDWORD actual) override
    {
        const HRESULT hr = m_inner->Escape(code, in, inSize, out, outSize, actual);
        return failPassThrough && code == 1 ? E_FAIL : hr;
    }

private:
    IStiDevice* m_inner;
};

// The transport with its device proxy swapped for one over the failing device.
class CSwappedSTIIF : public CTestSTIIF {
public:
    void UseDevice(IStiDevice* pDevice)
    {
        m_pOriginal = m_pDevice;
        m_pDevice = new CStiDeviceProxy(pDevice, m_pSti->GetWorker());
    }
    void Restore()
    {
        if (!m_pOriginal)
            return;
        m_pDevice->Release();
        m_pDevice = m_pOriginal;
        m_pOriginal = nullptr;
    }
    IStiDevice* Device() const { return m_pDevice->GetDevice(); }

private:
    CStiDeviceProxy* m_pOriginal = nullptr;
};

class StiifEscapeFailure : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(emu.Load()) << "no emulated sti.dll in the system folder";
        emu.Reset();
        sti.names = {"STI\\TARVO TX-K480II"};
        ASSERT_EQ(1, sti.LoadDevice());
        device.reset(new FailingEscapeDevice(sti.Device()));
        sti.UseDevice(device.get());
        emu.ClearLog();
    }

    void TearDown() override
    {
        sti.Restore();
        sti.UnloadDevice();
    }

    // The error of one command of the given kind (0 read, 1 write, 2 none).
    std::unique_ptr<CCmdError> Run(int op, const CMsgBuffer& block)
    {
        BYTE buffer[36] = {};
        const BYTE unit[12] = {0, 0, 0, 0, 0x03, 0x06, 0, 0, 0x04, 0xB0, 0, 0};  // MODE SELECT: 1200 per inch
        try {
            if (op == 0)
                sti.ReadRaw(block, buffer, sizeof buffer);
            else if (op == 1)
                sti.WriteRaw(block, unit, sizeof unit);
            else
                sti.ExecNoData(block);
        } catch (CCmdError* e) {
            return std::unique_ptr<CCmdError>(e);
        }
        return nullptr;
    }

    CEmuControl emu;
    CSwappedSTIIF sti;
    std::unique_ptr<FailingEscapeDevice> device;
};

TEST_F(StiifEscapeFailure, FailedEscapeIsACommandErrorThoughTheDeviceSaidGood)
{
    const CMsgBuffer blocks[] = {Block({0x12, 0, 0, 0, 36, 0}), Block({0x15, 0x10, 0, 0, 0x0C, 0}),
                                 Block({0x00, 0, 0, 0, 0, 0})};
    // Sense left behind by a real device error first.
    emu.InjectSense(0x00, SENSE_COVER_OPEN, 1);
    std::unique_ptr<CCmdError> before = Run(2, blocks[2]);
    ASSERT_TRUE(before);
    EXPECT_STREQ("Scanner cover is open.", before->GetErrorMessage());

    device->failPassThrough = true;
    for (int op = 0; op < 3; ++op) {
        SCOPED_TRACE(op);
        emu.ClearLog();
        std::unique_ptr<CCmdError> error = Run(op, blocks[op]);
        ASSERT_TRUE(error) << "a failed escape passed for success";
        // The earlier device error is not reported again.
        EXPECT_STRNE("Scanner cover is open.", error->GetErrorMessage());
        EXPECT_FALSE(error->IsSense(SENSE_COVER_OPEN));
        // The device did take the block and answer it well; no REQUEST
        // SENSE follows a call the driver failed.
        std::vector<EmuLogEntry> log = emu.Entries(EMU_LOG_ESCAPE);
        ASSERT_EQ(1u, log.size());
        EXPECT_EQ(blocks[op][0], log[0].cdb[0]);
        EXPECT_TRUE(log[0].good);
    }

    // The same device, its escape working again: commands succeed.
    device->failPassThrough = false;
    EXPECT_EQ(nullptr, Run(2, blocks[2]));
}

}  // namespace
