// The scan-mode pages built from the setting block (D6 select) and the
// update of page 0x32 (D5 sense, then D6).
#include "VendorFixture.h"

#include <cstring>
#include <functional>

namespace {

// A D6 select of 0x14 (20) bytes, the size of every page here except the imprinter page, which
// uses 0x5A (90).
const std::vector<BYTE> Select20 = Bytes({0xD6, 0x10, 0, 0, 0x14, 0});

// Starts from a zeroed page of size bytes, with the page code at byte 4 and the length at byte 5,
// then sets each listed (offset, value) pair. The length counts the bytes after the first six:
// 0x0E is 20 - 6 and 0x54 is 90 - 6.
std::vector<BYTE> ModePage(int code, int length, std::initializer_list<std::pair<int, int>> bytes, size_t size = 20)
{
    std::vector<BYTE> p(size, 0);
    p[4] = (BYTE)code;
    p[5] = (BYTE)length;
    for (const auto& b : bytes)
        p[(size_t)b.first] = (BYTE)b.second;
    return p;
}

// setup changes the setting block before call sends the page; item names the device store that
// must hold the page afterwards, and page is the exact data expected.
struct PageCase {
    const char* name;
    std::function<void(tagSETTING&)> setup;
    std::function<void(CScanner&)> call;
    const char* item;
    std::vector<BYTE> cdb;
    std::vector<BYTE> page;
};

// In every page 0x32 case byte 7 is 1. With every flag set, byte 6 is 2 and byte 10 is 0x78, while
// flags of 2 or 5 add nothing and only sensor mode 16 shows, as 0x20 in byte 10. The filter byte
// goes to byte 7 and the first four colour options to bytes 11 to 14. The emboss options yield
// 0x40 at bytes 17 and 18. Add mode sets byte 6 only when passed FALSE. The imprinter text starts
// at byte 6, and its position is big-endian at bytes 72 and 73.
const PageCase PageCases[] = {
    {"ScanModePlain", [](tagSETTING&) {}, [](CScanner& s) { s.CmdDefineScanMode(); }, "scanMode32", Select20,
     ModePage(0x32, 0x0E, {{7, 1}})},
    {"ScanModeEveryFlag",
     [](tagSETTING& t) {
         t.bDuplex = 1;
         t.bShortPage = 1;
         t.bKarayomi = 1;
         t.bScanMode08 = 1;
         t.bySensorMode = 32;
     },
     [](CScanner& s) { s.CmdDefineScanMode(); }, "scanMode32", Select20, ModePage(0x32, 0x0E, {{6, 2}, {7, 1}, {10, 0x78}})},
    {"ScanModeFlagsOnlyWhenOne",
     [](tagSETTING& t) {
         t.bKarayomi = 2;
         t.bScanMode08 = 2;
         t.bySensorMode = 16;
         t.bShortPage = 5;
     },
     [](CScanner& s) { s.CmdDefineScanMode(); }, "scanMode32", Select20, ModePage(0x32, 0x0E, {{7, 1}, {10, 0x20}})},
    {"FilterPlain",
     [](tagSETTING& t) {
         t.byFilter = 0x05;
         const BYTE opt[6] = {1, 2, 3, 4, 0, 0};
         memcpy(t.byColorOption, opt, 6);
     },
     [](CScanner& s) { s.CmdDefineFilterScanMode(); }, "scanMode36", Select20,
     ModePage(0x36, 0x0E, {{7, 5}, {11, 1}, {12, 2}, {13, 3}, {14, 4}, {17, 3}, {18, 4}})},
    {"FilterEmboss",
     [](tagSETTING& t) {
         const BYTE opt[6] = {0, 0, 1, 1, 1, 1};
         memcpy(t.byColorOption, opt, 6);
     },
     [](CScanner& s) { s.CmdDefineFilterScanMode(); }, "scanMode36", Select20,
     ModePage(0x36, 0x0E, {{13, 1}, {14, 1}, {17, 0x40}, {18, 0x40}})},
    {"AddModeOn", [](tagSETTING& t) { t.bAddMode = 1; }, [](CScanner& s) { s.CmdDefineAddScanMode(FALSE); },
     "scanMode30", Select20, ModePage(0x30, 0x0E, {{6, 1}})},
    {"AddModeSkipped", [](tagSETTING& t) { t.bAddMode = 1; }, [](CScanner& s) { s.CmdDefineAddScanMode(TRUE); },
     "scanMode30", Select20, ModePage(0x30, 0x0E, {})},
    {"AddModeOff", [](tagSETTING& t) { t.bAddMode = 0; }, [](CScanner& s) { s.CmdDefineAddScanMode(); },
     "scanMode30", Select20, ModePage(0x30, 0x0E, {})},
    {"Imprinter",
     [](tagSETTING& t) {
         strcpy(t.szImprinter, "AB-%05d");
         t.wImprinterPos = 0x0123;
         t.bImprinter = 1;
         t.bImprinterOption = 1;
     },
     [](CScanner& s) { s.CmdDefineImprinterScanMode(); }, "scanMode34", Bytes({0xD6, 0x10, 0, 0, 0x5A, 0}),
     ModePage(0x34, 0x54,
          {{6, 'A'}, {7, 'B'}, {8, '-'}, {9, '%'}, {10, '0'}, {11, '5'}, {12, 'd'}, {72, 0x01}, {73, 0x23}, {74, 0x20},
           {86, 3}},
          90)},
    {"ImprinterFullText",
     [](tagSETTING& t) {
         // Without a terminator the text fills exactly bytes 6 to 69, 64 bytes, and nothing beyond
         // them.
         memset(t.szImprinter, 'x', sizeof t.szImprinter);  // no terminator
         t.wImprinterPos = 0xFFFF;
     },
     [](CScanner& s) { s.CmdDefineImprinterScanMode(); }, "scanMode34", Bytes({0xD6, 0x10, 0, 0, 0x5A, 0}),
     [] {
         std::vector<BYTE> p = ModePage(0x34, 0x54, {{72, 0xFF}, {73, 0xFF}}, 90);
         for (size_t i = 6; i < 70; ++i)
             p[i] = 'x';
         return p;
     }()},
};

class ScanModePageTest : public VendorTest, public testing::WithParamInterface<PageCase> {};

// Each case must send exactly one accepted block whose data is the expected page.
TEST_P(ScanModePageTest, PageIsBuiltFromTheSetting)
{
    const PageCase& c = GetParam();
    c.setup(scanner->m_Setting);
    c.call(*scanner);
    std::vector<ScannerCommand> cmds = Commands();
    ASSERT_EQ(1u, cmds.size());
    EXPECT_EQ(c.cdb, cmds[0].Cdb());
    EXPECT_TRUE(cmds[0].entry.good);
    EXPECT_EQ(c.page, DataOut(cmds[0]));
    EXPECT_EQ(c.page, Item(c.item)) << "the device keeps the page";
}

INSTANTIATE_TEST_SUITE_P(Vendor, ScanModePageTest, testing::ValuesIn(PageCases),
                         [](const testing::TestParamInfo<PageCase>& i) { return std::string(i.param.name); });

// The update senses page 0x32 with D5 and selects it back with D6. Only bit 0x40 of byte 10
// changes (0x70 becomes 0x30); byte 15 and the rest are kept.
TEST_F(VendorTest, UpdateScanModeClearsOnlyTheDummyReadBit)
{
    SetItem("scanMode32", ModePage(0x32, 0x0E, {{6, 2}, {7, 1}, {10, 0x70}, {15, 0xA5}}));
    scanner->CmdUpdateScanMode();

    std::vector<ScannerCommand> cmds = Commands();
    ASSERT_EQ(2u, cmds.size());
    EXPECT_EQ(Bytes({0xD5, 0x10, 0x32, 0, 0x14, 0}), cmds[0].Cdb());
    EXPECT_EQ(Select20, cmds[1].Cdb());
    std::vector<BYTE> expected = ModePage(0x32, 0x0E, {{6, 2}, {7, 1}, {10, 0x30}, {15, 0xA5}});
    EXPECT_EQ(expected, DataOut(cmds[1]));
    EXPECT_EQ(expected, Item("scanMode32"));
}

// bKarayomi is changed between the define and the update, and the page the device holds afterwards
// must match the duplex-only layout.
TEST_F(VendorTest, DefinedScanModeIsWhatTheDeviceSensesBack)
{
    scanner->m_Setting.bKarayomi = 1;
    scanner->m_Setting.bDuplex = 1;
    scanner->CmdDefineScanMode();
    scanner->m_Setting.bKarayomi = 0;
    scanner->CmdUpdateScanMode();
    EXPECT_EQ(ModePage(0x32, 0x0E, {{6, 2}, {7, 1}}), Item("scanMode32"));
}

} // namespace
