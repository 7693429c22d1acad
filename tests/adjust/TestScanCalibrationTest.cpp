// The test scan's calibration read on the emulated device: the shared
// calibration read, but never with the filter or window option that a test
// scan before it left in the setting.
#include "AdjustFixture.h"

#include "CommandBlocks.h"
#include "TestScan.h"

namespace {

struct SentFlags {
    std::vector<BYTE> filters;  // DEFINE FILTER SCAN MODE, filter byte
    std::vector<BYTE> vendor;   // SET WINDOW, vendor flags
};

TEST_F(AdjustTest, TestScanCalibrationReadsGoOutUnfiltered)
{
    tagSETTING& s = scanner->m_Setting;
    auto sent = [&] {
        SentFlags f;
        for (const ScannerCommand& c : Commands()) {
            std::vector<BYTE> d = DataOut(c);
            if (c.Opcode() == 0xD6 && d.size() > 14 && d[4] == 0x36)
                f.filters.push_back(d[7]);
            if (c.Opcode() == 0x24 && d.size() > TxCdb::SwVendorFlags)
                f.vendor.push_back(d[TxCdb::SwVendorFlags]);
        }
        return f;
    };
    auto leftByAScan = [&] {
        s.byFilter = 3;
        s.bWindowOption = 1;
        s.nScanCode = 254;
        emu.ClearLog();
    };

    CSumBuf line;
    // The shared read sends what its caller left ...
    leftByAScan();
    scanner->ReadCalibrationLine(line);
    SentFlags shared = sent();
    ASSERT_FALSE(shared.filters.empty());
    ASSERT_FALSE(shared.vendor.empty());
    EXPECT_EQ(3, shared.filters.front());
    EXPECT_EQ(8, shared.vendor.front());

    // ... the test scan's read clears both first, and reads the same line.
    leftByAScan();
    CSumBuf testScanLine;
    ReadCalibrationLineOnce(*scanner, testScanLine);
    SentFlags own = sent();
    ASSERT_FALSE(own.filters.empty());
    ASSERT_FALSE(own.vendor.empty());
    for (BYTE b : own.filters)
        EXPECT_EQ(0, b);
    for (BYTE b : own.vendor)
        EXPECT_EQ(0, b);
    EXPECT_EQ(254, s.nScanCode) << "the caller's scan code";
    EXPECT_EQ(line.GetSize(), testScanLine.GetSize());
}

} // namespace
