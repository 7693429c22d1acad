// The emulated device's flash and memory handlers on their own: malformed
// or impossible blocks get a real device's sense and change nothing.
#include "FlashCommands.h"
#include "ScannerModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace txemu;

namespace {

// Builds a command from its CDB bytes and transfer direction. out gives the bytes sent to the
// device, and read is how many bytes the caller will take back.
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
    // The flash handlers are added to a fresh table. Revision "1.0B" makes the device answer as
    // the boot program, as the revision checks below expect after a load that does not start.
    void SetUp() override
    {
        AddFlashCommands(table);
        state.device.identity.revision = "1.0B";
    }
    // Runs the block straight through the handler table against state, with no scanner class or
    // bus in between.
    ScsiResponse Run(const ScsiCommand& c) { return ExecuteCommand(table, state, c); }

    CommandTable table;
    ScannerState state;
};

TEST_F(FlashModel, ImpossibleBlocksAreRefusedWithTheirSense)
{
    const std::vector<uint8_t> four(4, 0x00);
    // First address 0x10000010, last address 0x10000000.
    const std::vector<uint8_t> range = {0x10, 0, 0, 0x10, 0x10, 0, 0, 0x00, 0, 0, 0, 0};  // last < first
    // One byte short of the 12-byte range.
    const std::vector<uint8_t> eleven(11, 0);
    // Worked examples of the rows. 0x11FFFFFE + 4 runs past the main flash. Length bytes 01 00 01
    // ask for 65537 bytes. 0xFFF0 + 0x20 crosses 0x10000, where the two sub areas meet. 0xFFFFFFF0
    // + 0x20 wraps. 0xB3 comes without a 0xB2 first. 16 is not the version's 24.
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
    // None of the refused blocks stored flash or memory pages, or took the device off the bus.
    EXPECT_TRUE(state.device.flash.flashPages.empty());
    EXPECT_TRUE(state.device.flash.memoryPages.empty());
    EXPECT_TRUE(state.device.present);
}

TEST_F(FlashModel, HeldDeviceStaysAwayUntilLetGo)
{
    // With restart time 0 the restart is already due, so only holdAway keeps the device away.
    state.device.flash.restartTimeMs = 0;
    state.device.flash.holdAway = true;
    // The true argument makes the device come back in its boot program, as StateSurvivesItsBytes
    // checks through backInBoot.
    LeaveBus(state.device, true);
    SettleRestart(state.device);
    EXPECT_FALSE(state.device.present);
    state.device.flash.holdAway = false;
    SettleRestart(state.device);
    EXPECT_TRUE(state.device.present);
}

// The boot program checks the main firmware before it starts it: a sector
// of it that was erased and not programmed whole since (a load cut short),
// or whose bytes did not take as sent, keeps the scanner in its boot
// program, after a power cycle as after a restart into the main firmware.
// The areas the tool keeps data in may be erased and written in part.
TEST_F(FlashModel, AnIncompleteMainFirmwareIsNotStarted)
{
    // Region is one 64 KiB sector and Piece one 1 KiB write, so Whole = 0x10000 / 0x400 = 64.
    const uint32_t Region = 0x10000, Piece = 0x400;
    const std::vector<uint8_t> image(Region, 0x5A);
    auto erase = [&](uint32_t address) {
        return Run(Block({0x2C, 0, (uint8_t)(address >> 24), (uint8_t)(address >> 16), (uint8_t)(address >> 8),
                          (uint8_t)address, 0, 0, 0, 0},
                         DataDirection::None));
    };
    auto write = [&](uint32_t address, uint32_t length) {
        // Each write sends the first length bytes of image, all 0x5A.
        std::vector<uint8_t> bytes(image.begin(), image.begin() + length);
        return Run(Block({0x2D, 0, (uint8_t)(address >> 24), (uint8_t)(address >> 16), (uint8_t)(address >> 8),
                          (uint8_t)address, (uint8_t)(length >> 16), (uint8_t)(length >> 8), (uint8_t)length, 0},
                         DataDirection::Out, &bytes));
    };
    // The first n pieces of the region at address, erased first.
    auto load = [&](uint32_t address, uint32_t pieces) {
        EXPECT_TRUE(erase(address).good);
        for (uint32_t i = 0; i < pieces; ++i)
            EXPECT_TRUE(write(address + i * Piece, Piece).good);
    };
    const uint32_t Main = 0x10000000, Whole = Region / Piece;
    const struct {
        const char* what;
        std::function<void()> flash;
        bool starts;
    } cases[] = {
        {"nothing written", [] {}, true},
        {"a region erased", [&] { load(Main, 0); }, false},
        {"after its first piece", [&] { load(Main, 1); }, false},
        {"after its second piece", [&] { load(Main, 2); }, false},
        {"after 32 pieces", [&] { load(Main, 32); }, false},
        {"after 63 of its 64 pieces", [&] { load(Main, Whole - 1); }, false},
        {"written whole", [&] { load(Main, Whole); }, true},
        {"written whole, last piece first",
         [&] {
             EXPECT_TRUE(erase(Main).good);
             for (uint32_t i = Whole; i-- > 0;)
                 EXPECT_TRUE(write(Main + i * Piece, Piece).good);
         },
         true},
        {"written whole in one block", [&] { EXPECT_TRUE(erase(Main).good); EXPECT_TRUE(write(Main, Region).good); },
         true},
        {"the first region whole, the second erased",
         [&] {
             load(Main, Whole);
             load(Main + Region, 0);
         },
         false},
        {"a region high in the main flash erased", [&] { load(0x10200000, 0); }, false},
        {"a stuck bit kept one byte",
         [&] {
             // A stuck bit at Main + 0x1234 makes one byte differ from what was sent, so the
             // sector is complete but not as written.
             state.device.flash.stuckAddress = Main + 0x1234;
             state.device.flash.stuckMask = 0x80;
             load(Main, Whole);
         },
         false},
        {"the adjustment area erased", [&] { load(0x10060000, 0); }, true},
        {"adjustment data written in part", [&] { load(0x10080000, 3); }, true},
        {"the last sector of the adjustment data erased", [&] { load(0x100F0000, 0); }, true},
        {"a sub-flash area erased", [&] { load(0x00008000, 0); }, true},
    };
    for (const auto& c : cases) {
        for (bool powerCycle : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (powerCycle ? ", power cycle" : ", restart into the main firmware"));
            // Each run starts from a new state, so flash from an earlier row or power mode cannot
            // carry over; the revision and restart time are set again because the new state does
            // not keep them.
            state = ScannerState();
            state.device.identity.revision = "1.0B";
            state.device.flash.restartTimeMs = 0;
            c.flash();
            if (powerCycle) {
                SwitchOff(state.device);
                SwitchOn(state.device);
            } else {
                // Opcode 0xC7 is the reselect block (see FlashBlocksTest), used here as the
                // restart into the main firmware.
                ASSERT_TRUE(Run(Block({0xFF, 0, 0xC7, 0, 0, 0, 0, 0, 0, 0}, DataDirection::None)).good);
                SettleRestart(state.device);
            }
            ASSERT_TRUE(state.device.present);
            // "1.00" is the main firmware answering and "1.0B" the boot program.
            EXPECT_EQ(c.starts ? "1.00" : "1.0B", state.device.identity.revision);
            // The device's choice must agree with the model's own completeness check.
            EXPECT_EQ(c.starts, MainFirmwareComplete(state.device.flash));
        }
    }
}

// A load that completes the region the last one left open lets the main
// firmware start again, and its bytes are the ones sent.
TEST_F(FlashModel, TheNextCompleteLoadStartsTheMainFirmware)
{
    const uint32_t Main = 0x10000000, Piece = 0x400;
    std::vector<uint8_t> piece(Piece);
    // Each piece byte is i * 13 + 1, so the final read can tell sent bytes from erased 0xFF.
    for (uint32_t i = 0; i < Piece; ++i)
        piece[i] = (uint8_t)(i * 13 + 1);
    auto erase = Block({0x2C, 0, 0x10, 0x00, 0x00, 0x00, 0, 0, 0, 0}, DataDirection::None);
    auto write = [&](uint32_t at) {
        // Length bytes 00 04 00 give 0x400, one piece.
        return Run(Block({0x2D, 0, (uint8_t)(at >> 24), (uint8_t)(at >> 16), (uint8_t)(at >> 8), (uint8_t)at, 0, 0x04,
                          0x00, 0},
                         DataDirection::Out, &piece));
    };
    state.device.flash.restartTimeMs = 0;
    ASSERT_TRUE(Run(erase).good);
    ASSERT_TRUE(write(Main).good);
    SwitchOff(state.device);  // unplugged mid-load
    SwitchOn(state.device);
    // After one piece of an erased sector, the power cycle leaves the device in the boot program.
    ASSERT_EQ("1.0B", state.device.identity.revision);

    ASSERT_TRUE(Run(erase).good);
    // 64 pieces fill the erased sector 0x10000000–0x1000FFFF.
    for (uint32_t at = Main; at < Main + 0x10000; at += Piece)
        ASSERT_TRUE(write(at).good);
    SwitchOff(state.device);
    SwitchOn(state.device);
    EXPECT_EQ("1.00", state.device.identity.revision);
    // The last piece, at 0xFC00, reads back as sent.
    EXPECT_EQ(piece, ReadFlashBytes(state.device.flash, Main + 0xFC00, Piece));
}

TEST_F(FlashModel, StateSurvivesItsBytes)
{
    const std::vector<uint8_t> bytes = {1, 2, 3};
    ASSERT_TRUE(PutFlashBytes(state.device.flash, 0x00104000, bytes.data(), 3));
    // One full page of 9s. The restart started by LeaveBus below clears it, so it must not come
    // back.
    state.device.flash.memoryPages[0x100] = std::vector<uint8_t>(MemoryPageSize, 9);
    state.device.flash.versions.resize(1);
    state.device.flash.restartTimeMs = 77;
    state.device.flash.holdAway = true;
    // Leaves the device off the bus and held, due back in the boot program, so the round trip
    // carries a pending restart.
    LeaveBus(state.device, true);

    ScannerState back;
    ASSERT_TRUE(DeserializeState(SerializeState(state), &back));
    const FlashState& f = back.device.flash;
    EXPECT_EQ(bytes, ReadFlashBytes(f, 0x00104000, 3));
    EXPECT_TRUE(f.memoryPages.empty());  // the restart cleared the memory
    EXPECT_EQ(1u, f.versions.size());
    EXPECT_EQ(77u, f.restartTimeMs);
    // The return time is kept as stored, not measured again.
    EXPECT_EQ(state.device.flash.backAtMs, f.backAtMs);
    EXPECT_TRUE(f.backInBoot);
    EXPECT_TRUE(f.holdAway);
    EXPECT_FALSE(back.device.present);
}

}  // namespace
