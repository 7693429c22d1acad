// The emulated device's flash and memory handlers on their own: malformed
// or impossible blocks get a real device's sense and change nothing.
#include "FlashCommands.h"
#include "ScannerModel.h"

#include <gtest/gtest.h>

using namespace txemu;

namespace {

ScsiCommand Block(std::initializer_list<uint8_t> bytes, DataDirection dir, const std::vector<uint8_t>* out = nullptr,
                  size_t read = 0)
{
    ScsiCommand c;
    for (uint8_t b : bytes)
        c.cdb[c.cdbLength++] = b;
    c.direction = dir;
    if (out) {
        c.dataOut = out->data();
        c.dataOutLength = out->size();
    }
    c.readLength = read;
    return c;
}

class FlashModel : public testing::Test {
protected:
    void SetUp() override
    {
        AddFlashCommands(table);
        state.device.identity.revision = "1.0B";
    }
    ScsiResponse Run(const ScsiCommand& c) { return ExecuteCommand(table, state, c); }

    CommandTable table;
    ScannerState state;
};

TEST_F(FlashModel, ImpossibleBlocksAreRefusedWithTheirSense)
{
    const std::vector<uint8_t> four(4, 0x00);
    const std::vector<uint8_t> range = {0x10, 0, 0, 0x10, 0x10, 0, 0, 0x00, 0, 0, 0, 0};  // last < first
    const std::vector<uint8_t> eleven(11, 0);
    const struct {
        const char* what;
        ScsiCommand cmd;
        uint8_t key, asc;
    } cases[] = {
        {"write shorter than its length", Block({0x2D, 0, 0x10, 0, 0, 0, 0, 0, 8, 0}, DataDirection::Out, &four), 5, 0x1A},
        {"write past the main flash", Block({0x2D, 0, 0x11, 0xFF, 0xFF, 0xFE, 0, 0, 4, 0}, DataDirection::Out, &four), 5, 0x21},
        {"write outside any flash", Block({0x2D, 0, 0x20, 0, 0, 0, 0, 0, 4, 0}, DataDirection::Out, &four), 5, 0x21},
        {"write longer than a transfer", Block({0x2D, 0, 0x10, 0, 0, 0, 0x01, 0, 1, 0}, DataDirection::Out, &four), 5, 0x24},
        {"erase with a length", Block({0x2C, 0, 0x10, 0, 0, 0, 0, 0, 1, 0}, DataDirection::None), 5, 0x24},
        {"erase outside any flash", Block({0x2C, 0, 0x00, 0, 0, 0, 0, 0, 0, 0}, DataDirection::None), 5, 0x21},
        {"read across two sub areas", Block({0x2E, 0, 0, 0, 0xFF, 0xF0, 0, 0, 0x20, 0}, DataDirection::In), 5, 0x21},
        {"read with a control byte", Block({0x2E, 0, 0x10, 0, 0, 0, 0, 0, 4, 1}, DataDirection::In), 5, 0x24},
        {"memory read past the top", Block({0x3B, 0, 0xFF, 0xFF, 0xFF, 0xF0, 0, 0, 0x20, 0}, DataDirection::In), 5, 0x21},
        {"memory write shorter than its length", Block({0x3C, 0, 0x20, 0, 0, 0, 0, 0, 8, 0}, DataDirection::Out, &four), 5, 0x1A},
        {"checksum range backwards", Block({0xFF, 0, 0xB2, 0, 0, 0, 0, 0, 12, 0}, DataDirection::Out, &range), 5, 0x26},
        {"checksum range short", Block({0xFF, 0, 0xB2, 0, 0, 0, 0, 0, 11, 0}, DataDirection::Out, &eleven), 5, 0x1A},
        {"checksum before its range", Block({0xFF, 0, 0xB3, 0, 0, 0, 0, 0, 12, 0}, DataDirection::In), 5, 0x2C},
        {"version of another length", Block({0xFF, 0, 0xCF, 0, 0, 0, 0, 0, 16, 0}, DataDirection::In), 5, 0x24},
        {"restart with data", Block({0xFF, 0, 0x65, 0, 0, 0, 0, 0, 0, 0}, DataDirection::Out, &four), 5, 0x24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScsiResponse r = Run(c.cmd);
        EXPECT_FALSE(r.good);
        EXPECT_EQ(c.key, r.sense.key);
        EXPECT_EQ(c.asc, r.sense.asc);
    }
    EXPECT_TRUE(state.device.flash.flashPages.empty());
    EXPECT_TRUE(state.device.flash.memoryPages.empty());
    EXPECT_TRUE(state.device.present);
}

TEST_F(FlashModel, HeldDeviceStaysAwayUntilLetGo)
{
    state.device.flash.restartTimeMs = 0;
    state.device.flash.holdAway = true;
    LeaveBus(state.device, true);
    SettleRestart(state.device);
    EXPECT_FALSE(state.device.present);
    state.device.flash.holdAway = false;
    SettleRestart(state.device);
    EXPECT_TRUE(state.device.present);
}

TEST_F(FlashModel, StateSurvivesItsBytes)
{
    const std::vector<uint8_t> bytes = {1, 2, 3};
    ASSERT_TRUE(PutFlashBytes(state.device.flash, 0x00104000, bytes.data(), 3));
    state.device.flash.memoryPages[0x100] = std::vector<uint8_t>(MemoryPageSize, 9);
    state.device.flash.versions.resize(1);
    state.device.flash.restartTimeMs = 77;
    state.device.flash.holdAway = true;
    LeaveBus(state.device, true);

    ScannerState back;
    ASSERT_TRUE(DeserializeState(SerializeState(state), &back));
    const FlashState& f = back.device.flash;
    EXPECT_EQ(bytes, ReadFlashBytes(f, 0x00104000, 3));
    EXPECT_TRUE(f.memoryPages.empty());  // the restart cleared the memory
    EXPECT_EQ(1u, f.versions.size());
    EXPECT_EQ(77u, f.restartTimeMs);
    EXPECT_EQ(state.device.flash.backAtMs, f.backAtMs);
    EXPECT_TRUE(f.backInBoot);
    EXPECT_TRUE(f.holdAway);
    EXPECT_FALSE(back.device.present);
}

}  // namespace
