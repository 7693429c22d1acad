// The page state of the emulated scanner survives the state store.
#include "ScannerState.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string.h>

namespace {

// Every page field gets a non-default value, the state goes through serialization into a fresh
// object, and the fields read back are compared.
TEST(ScanPageState, RoundTripsThroughTheStateBytes)
{
    txemu::ScannerState state;
    txemu::ScanPageState& p = state.device.scan.page;
    p.topSheets = {{txemu::SheetPattern, 1200}, {txemu::SheetDocument, 0}};
    p.held = {txemu::SheetPattern, 777};
    p.window = 0xFD;
    p.shortPage = true;
    p.readoutPattern = true;
    // Above 32 bits, so the count must come back as a full 64-bit value.
    p.pageBytes = 0x123456789ull;
    p.pageLines = 3508;
    p.cutBytes = 2;
    p.failAtRead = 4;
    p.failSense.key = 3;
    p.failSense.asc = 0x3B;
    p.readsInPage = 9;
    p.lastPageBytes = 100;
    p.lastPageLines = 10;
    txemu::ScannerState back;
    ASSERT_TRUE(txemu::DeserializeState(txemu::SerializeState(state), &back));
    const txemu::ScanPageState& q = back.device.scan.page;
    ASSERT_EQ(2u, q.topSheets.size());
    EXPECT_EQ(txemu::SheetPattern, q.topSheets[0].kind);
    EXPECT_EQ(1200u, q.topSheets[0].length);
    EXPECT_EQ(777u, q.held.length);
    EXPECT_EQ(0xFD, q.window);
    EXPECT_TRUE(q.shortPage);
    EXPECT_TRUE(q.readoutPattern);
    EXPECT_EQ(0x123456789ull, q.pageBytes);
    EXPECT_EQ(3508u, q.pageLines);
    EXPECT_EQ(2u, q.cutBytes);
    EXPECT_EQ(4u, q.failAtRead);
    EXPECT_EQ(0x3B, q.failSense.asc);
    EXPECT_EQ(9u, q.readsInPage);
    EXPECT_EQ(100u, q.lastPageBytes);
    EXPECT_EQ(10u, q.lastPageLines);
}

TEST(ScanPages, PackingAndOrderOfALine)
{
    // 12-bit readout pattern, grey duplex, 2 pixels: samples front k=0,
    // back k=0, front k=1, back k=1 in one plane line of 6 bytes.
    txemu::PageLayout L;
    L.pixels = 2;
    L.sides = 2;
    L.bits = 12;
    L.samples = 1;
    L.lineBytes = L.planeBytes = 6;
    L.lines = L.windowLines = 4;
    L.window = 0;
    L.sheet.kind = txemu::SheetPattern;
    L.readoutPattern = true;
    BYTE line[6];
    txemu::MakePageLine(L, 3, line);
    // (7k + 2000s + 3): 3, 2003, 10, 2010.
    const WORD want[] = {3, 2003, 10, 2010};
    for (int i = 0; i < 4; ++i) {
        // Two 12-bit samples share three bytes. The even one takes byte 0 and the low nibble of
        // byte 1, the odd one the high nibble of byte 1 and all of byte 2.
        const BYTE* p = line + (i / 2) * 3;
        WORD v = i % 2 == 0 ? (WORD)(p[0] | (p[1] & 0x0F) << 8) : (WORD)(p[1] >> 4 | p[2] << 4);
        EXPECT_EQ(want[i], v) << i;
    }
    // 8-bit pattern sheet, simplex colour, 3 pixels: planes padded to 4 bytes.
    txemu::PageLayout E;
    E.pixels = 3;
    E.sides = 1;
    E.bits = 8;
    E.samples = 3;
    E.lineBytes = 12;
    E.planeBytes = 4;
    E.lines = E.windowLines = 2;
    E.sheet.kind = txemu::SheetPattern;
    BYTE e[12];
    txemu::MakePageLine(E, 1, e);
    // The 12-byte line is three planes of 4 bytes, each holding three one-byte pixels followed by
    // a zero pad byte.
    const BYTE wantE[] = {2, 3, 4, 0, 87, 88, 89, 0, 172, 173, 174, 0};
    EXPECT_EQ(0, memcmp(wantE, e, 12));
}

} // namespace
