/*
 * Checks the command and page blocks built on CMsgBuffer. Each concrete block starts as a fixed
 * byte template of record type 5. The field setters write big-endian values at named offsets. A
 * plain CCDB or CPageData copies whatever bytes it is given, and a block deleted through its
 * CMessage pointer still runs the derived destructor. Bytes turns a block into a vector, so a
 * whole block compares in one assertion and a failure prints every byte.
 */
#include "CDB.h"
#include "TrackedRecords.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Copies exactly GetSize() bytes, so an empty array gives an empty vector.
std::vector<BYTE> Bytes(const CByteArray& a)
{
    return std::vector<BYTE>(a.GetData(), a.GetData() + a.GetSize());
}

// n bytes, zero except the given ones.
std::vector<BYTE> Zeros(size_t n, std::initializer_list<std::pair<size_t, BYTE>> set = {})
{
    std::vector<BYTE> v(n, 0);
    // A later pair overwrites an earlier one at the same offset.
    for (auto& p : set)
        v[p.first] = p.second;
    return v;
}

} // namespace

TEST(CCDB, EveryBlockAndPageStartsFromItsTemplate)
{
    struct {
        const char* name;
        std::unique_ptr<CCDB> block;
        std::vector<BYTE> expected;
    } cases[] = {
        {"read", std::make_unique<CCDB_Read>(), Zeros(10, {{0, 0x28}})},
        {"set window", std::make_unique<CCDB_SetWindow>(), Zeros(10, {{0, 0x24}, {8, 0x34}})},
        {"window data", std::make_unique<CCDB_SetWindowData>(), Zeros(52, {{7, 0x2C}, {37, 0x10}})},
        {"scan mode", std::make_unique<CCDB_DefineScanModeData>(), Zeros(20, {{4, 0x32}, {5, 0x0E}, {7, 1}})},
        {"filter", std::make_unique<CCDB_DefineFilterScanModeData>(), Zeros(20, {{4, 0x36}, {5, 0x0E}, {7, 3}})},
        {"add", std::make_unique<CCDB_DefineAddScanModeData>(), Zeros(20, {{4, 0x30}, {5, 0x0E}})},
        {"imprinter", std::make_unique<CCDB_DefineImprinterScanModeData>(), Zeros(90, {{4, 0x34}, {5, 0x54}})},
        {"service", std::make_unique<CServiceData>(), Zeros(128)},
        {"analog", std::make_unique<CCDB_AdjustData>(), Zeros(40)},
        {"light", std::make_unique<CCDB_LightAdjMode>(), Zeros(176)},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.expected, Bytes(*c.block)) << c.name;
        // Every block reports record type 5, the type of a data buffer; this includes the all-zero
        // service, analog and light pages.
        EXPECT_EQ(5, c.block->GetType()) << c.name;
    }
}

TEST(CCDB, ReadPatchedWithDataTypeAndLength)
{
    CCDB_Read cdb;
    cdb.SetByte(TxCdb::Read10DataType, 0x84);
    // Read10Length is three bytes ending at offset 8, so 8 lands as 0,0,8 at offsets 6 to 8. Later
    // 0x100000 lands there as 0x10,0,0, and the qualifier at offset 5 sits just before it.
    cdb.SetUInt24(TxCdb::Read10Length, 8);
    EXPECT_EQ((std::vector<BYTE>{0x28, 0, 0x84, 0, 0, 0, 0, 0, 8, 0}), Bytes(cdb));
    cdb.SetUInt24(TxCdb::Read10Length, 0x100000);
    cdb.SetByte(TxCdb::Read10Qualifier, 1);
    EXPECT_EQ((std::vector<BYTE>{0x28, 0, 0x84, 0, 0, 1, 0x10, 0, 0, 0}), Bytes(cdb));
}

TEST(CCDB, WindowDescriptorFieldsLandAtTheirOffsets)
{
    CCDB_SetWindowData page;
    // 600 is 0x0258, so SwXResolution at offset 10 shows 0x02 then 0x58. 10208 is 0x000027E0, so
    // the four-byte SwWidth at offset 22 ends with 0x27 and 0xE0, and its two leading zeros blend
    // with the template's zeros.
    page.SetWord(TxCdb::SwXResolution, 600);
    page.SetDword(TxCdb::SwWidth, 10208);
    std::vector<BYTE> expected = Zeros(52, {{7, 0x2C}, {37, 0x10}, {10, 0x02}, {11, 0x58}, {24, 0x27}, {25, 0xE0}});
    EXPECT_EQ(expected, Bytes(page));
}

TEST(CCDB, BuiltFromAnyTemplateOrEmpty)
{
    const BYTE inquiry[] = {0x12, 0x01, 0xF0, 0x00, 0x1E, 0x00};
    CCDB a(inquiry, sizeof inquiry);
    EXPECT_EQ(std::vector<BYTE>(inquiry, inquiry + 6), Bytes(a));
    CCDB b;
    EXPECT_EQ(0, b.GetSize());
    // SetData replaces the whole contents, so the empty block grows to exactly the three bytes
    // given.
    b.SetData(inquiry, 3);
    EXPECT_EQ(std::vector<BYTE>(inquiry, inquiry + 3), Bytes(b));
    CPageData page(inquiry + 1, 2);
    EXPECT_EQ((std::vector<BYTE>{0x01, 0xF0}), Bytes(page));
}

TEST(CCDB, QueuedBlockIsReleasedThroughItsRecordPointer)
{
    // A block that counts its destruction, as it is seen from a queue.
    class CountedBlock : public CCDB_SetWindowData {
    public:
        explicit CountedBlock(DeathCounter& c) : m_c(c) {}
        ~CountedBlock() override { ++m_c.n; }

    private:
        DeathCounter& m_c;
    };
    DeathCounter dead;
    // The block is held only through its CMessage base pointer, as a queue would hold it, so
    // delete reaching ~CountedBlock needs a virtual destructor along the chain.
    CMessage* rec = new CountedBlock(dead);
    EXPECT_EQ(5, rec->GetType());
    delete rec;
    EXPECT_EQ(1, dead.n);
}
