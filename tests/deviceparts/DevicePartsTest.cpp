// Motor, switch and LED objects: what each sends when switched and when
// destroyed, the shared switch byte, and device errors kept inside.
#include "LED.h"
#include "SenseCodes.h"
#include "Motor.h"
#include "DeviceDialogFixture.h"

#include <functional>
#include <memory>

namespace {

// Fixture for the motor, switch and LED tests; each test reads the device emulator `emu` from
// `DeviceDialogTest`.
class DevicePartsTest : public DeviceDialogTest {
protected:
    // Counts a part as running when any byte of its emulator item is nonzero. An empty item counts
    // as stopped.
    bool Running(const char* item) const
    {
        for (BYTE b : emu.VendorItem(item))
            if (b)
                return true;
        return false;
    }
};

} // namespace

TEST_F(DevicePartsTest, ClutchFlapperAndClutchOffKeepEachOthersBits)
{
    CClutch clutch;
    CFlapper flapper;
    clutch.On();
    flapper.On();
    clutch.Off();
    // Each write carries the whole shared switch byte. Clutch on sends 0x01, flapper on adds its
    // bit for 0x05, and clutch off clears only bit 0x01, leaving 0x04.
    EXPECT_EQ((std::vector<std::vector<BYTE>>{{0x01}, {0x05}, {0x04}}), VendorDataOut(0x5F, 1));
    EXPECT_EQ(Bytes({0x04}), emu.VendorItem("switches"));
    EXPECT_FALSE(clutch.m_bRunning);
    EXPECT_TRUE(flapper.m_bRunning);
}

TEST_F(DevicePartsTest, EachPartRunsAndStopsWhenDestroyed)
{
    // One row per part. The three switch parts share the "switches" item, so each row is checked
    // with only its own part alive.
    const struct {
        const char* name;
        const char* item;
        std::function<CMotor*()> make;
    } parts[] = {
        {"main motor", "mainMotor", [] { return new CMainMotor; }},
        {"pick motor", "pickMotor", [] { auto* m = new CPickMotor; m->m_nSpeed = 300; return m; }},
        {"flat-bed motor", "flatBedMotor", [] { return new CFlatBetMotor; }},
        {"clutch", "switches", [] { return new CClutch; }},
        {"shutter", "switches", [] { return new CShutter; }},
        {"flapper", "switches", [] { return new CFlapper; }},
    };
    for (const auto& p : parts) {
        SCOPED_TRACE(p.name);
        // The unique_ptr owns the part from here, so `reset` below runs the destructor being
        // tested.
        std::unique_ptr<CMotor> part(p.make());
        part->On();
        EXPECT_TRUE(Running(p.item));
        // Destroying a running part must send its stop; Running must then see all zeros in the
        // item.
        part.reset();
        EXPECT_FALSE(Running(p.item));
    }
}

TEST_F(DevicePartsTest, PartsSendTheirSpeedAndFlags)
{
    {
        CMainMotor main;
        EXPECT_EQ(200, main.m_nSpeed);
        main.SetFlagA();
        main.On();
        // The speed 200 goes out as two bytes, high first: 0x00, 0xC8.
        EXPECT_EQ(Bytes({0x00, 0xC8, 0x03}), emu.VendorItem("mainMotor"));
        CFlatBetMotor flat;
        flat.On();
        // Flag B goes out in the place the command gives flag A.
        EXPECT_EQ(Bytes({0x00, 0x01, 0x01}), VendorDataOut(0x5F, 3).back());
    }
    // Leaving the block destroys both motors, and each sends all-zero data. The 3-byte form of
    // opcode 0x5F is the flat-bed command, apart from the 1-byte switch form.
    EXPECT_EQ(Bytes({0, 0, 0}), VendorDataOut(0x50, 3).back());
    EXPECT_EQ(Bytes({0, 0, 0}), VendorDataOut(0x5F, 3).back());
}

TEST_F(DevicePartsTest, AStoppedPartSendsNothingWhenDestroyed)
{
    { CMainMotor main; CClutch clutch; }
    // A part that was never switched on sends no command at all when destroyed.
    EXPECT_TRUE(Commands().empty());
}

TEST_F(DevicePartsTest, DeviceErrorsStayInsideAndTheFlagKeepsItsValue)
{
    // The next two commands with opcode 0xFF fail in the emulator: the motor's On and the LED's
    // SetRed below.
    emu.InjectSense(0xFF, SENSE_INTERNAL_FAILURE, 2);
    CMainMotor main;
    EXPECT_NO_THROW(main.On());
    // The object keeps its running flag although the device never took the command, as the check
    // at the end shows.
    EXPECT_TRUE(main.m_bRunning);
    CLED led;
    EXPECT_NO_THROW(led.SetRed(1));
    EXPECT_EQ(2u, CountOpcode(0xFF));
    EXPECT_FALSE(Running("mainMotor"));
}

TEST_F(DevicePartsTest, LedLightsAColourOnASideWhoseMasterIsOn)
{
    {
        CLED led;
        led.SetFront(0);
        led.SetRed(1);
        led.SetBlue(1);
        // From these values, each side holds a nibble of colour bits (red 0x1, blue 0x4). With the
        // front master off, only the low nibble lights, giving 0x05.
        EXPECT_EQ(0x05, emu.VendorItem("led")[0]);
        led.SetFront(1);
        // Front on mirrors the colours into the high nibble: 0x55. Green (0x2) with the back off
        // gives 0x70.
        EXPECT_EQ(0x55, emu.VendorItem("led")[0]);
        led.SetGreen(1);
        led.SetBack(0);
        EXPECT_EQ(0x70, emu.VendorItem("led")[0]);
        for (const std::vector<BYTE>& d : VendorDataOut(0x53, 5))
            EXPECT_EQ(0, d[2]);
    }
    // Destroyed: everything off.
    EXPECT_EQ(Bytes({0, 0, 0, 0, 0}), VendorDataOut(0x53, 5).back());
    // The destroyed LED leaves no colour lit on either side.
    EXPECT_EQ(0, emu.VendorItem("led")[0]);
}
