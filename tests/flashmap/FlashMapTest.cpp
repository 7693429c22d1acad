/*
 * Checks the flash maps through their CFlashMap interface. The Vask map is walked as 512
 * contiguous 64 KiB regions with a size-0 end marker, a throwing address past the end and an
 * adjust area whose end is inclusive. The two-region sub map answers any other index with its last
 * answer to the same question. CFlashMapPtr owns one map at a time and deletes it on Assign of
 * another map, on Reset and on its own destruction. CTrackedMap appends its id to a shared vector
 * when destroyed, so the count and order of deletions can be compared.
 */
#include "FirmwareErrors.h"
#include "FlashMapParvaneSub.h"
#include "FlashMapPtr.h"
#include "FlashMapVask.h"
#include <gtest/gtest.h>
#include <vector>

TEST(VaskFlash, WalkFromRegionZeroGivesContiguous64KiBRegionsUpToTheLast)
{
    CVaskFlash map;
    CFlashMap& m = map;
    DWORD expected = 0x10000000;
    int n = 0;
    // The loop stops at the first index whose size is 0; that is the only end marker, and any
    // nonzero size keeps the walk going.
    for (; m.GetSectorSize(n) != 0; ++n) {
        ASSERT_EQ(0x10000u, m.GetSectorSize(n)) << n;
        ASSERT_EQ(expected, m.GetSectorAddress(n)) << n;
        expected += 0x10000;
    }
    EXPECT_EQ(512, n);
    // Base plus index times 64 KiB.
    EXPECT_EQ(0x11FF0000u, m.GetSectorAddress(511));
}

TEST(VaskFlash, RegionPastTheEndHasNoSizeAndItsAddressThrowsItsIndex)
{
    CVaskFlash m;
    // Negative indices and INT_MIN are included, so the range check must reject values below zero
    // as well as those from 512 up.
    for (int index : {512, 513, 0x7FFFFFFF, -1, (int)0x80000000}) {
        EXPECT_EQ(0u, m.GetSectorSize(index)) << index;
        try {
            m.GetSectorAddress(index);
            ADD_FAILURE() << "no throw for " << index;
        } catch (const CFlashRegionError& e) {
            EXPECT_EQ(index, e.GetIndex());
        }
    }
}

TEST(VaskFlash, AdjustAreaIsRegionSixWithBothEndsIncluded)
{
    CVaskFlash map;
    CFlashMap& m = map;
    EXPECT_EQ(0x10060000u, m.GetAdjustAreaAddress());
    EXPECT_EQ(0x10000u, m.GetAdjustAreaSize());
    // The area's end counts as inside: 0x10060000 + 0x10000 = 0x10070000 is in, and only
    // 0x10070001 falls out.
    const struct { DWORD address; bool in; } cases[] = {
        {0x1005FFFF, false}, {0x10060000, true}, {0x10068000, true},
        {0x1006FFFF, true},  {0x10070000, true}, {0x10070001, false},
        {0x00000000, false}, {0xFFFFFFFF, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.in, m.IsInAdjustArea(c.address)) << std::hex << c.address;
}

TEST(ParvaneSubFlash, TwoRegionsAndNoAdjustArea)
{
    CParvaneSubFlash map;
    CFlashMap& m = map;
    EXPECT_EQ(0x8000u, m.GetSectorAddress(0));
    EXPECT_EQ(0x8000u, m.GetSectorSize(0));
    EXPECT_EQ(0x104000u, m.GetSectorAddress(1));
    EXPECT_EQ(0xC000u, m.GetSectorSize(1));
    EXPECT_EQ(0u, m.GetAdjustAreaAddress());
    EXPECT_EQ(0u, m.GetAdjustAreaSize());
    // Address 0 would be "in" an area of size 0 at 0 by the general rule.
    for (DWORD a : {0x0u, 0x8000u, 0x104000u})
        EXPECT_FALSE(m.IsInAdjustArea(a)) << std::hex << a;
}

TEST(ParvaneSubFlash, OtherIndexRepeatsTheLastAnswerOfTheSameQuestion)
{
    CParvaneSubFlash m;
    // Nothing asked yet: region 0's values.
    EXPECT_EQ(0x8000u, m.GetSectorAddress(7));
    EXPECT_EQ(0x8000u, m.GetSectorSize(-3));

    m.GetSectorAddress(1);
    m.GetSectorSize(1);
    EXPECT_EQ(0x104000u, m.GetSectorAddress(5));
    EXPECT_EQ(0xC000u, m.GetSectorSize(5));

    m.GetSectorAddress(0);
    m.GetSectorSize(0);
    EXPECT_EQ(0x8000u, m.GetSectorAddress(5));
    EXPECT_EQ(0x8000u, m.GetSectorSize(5));

    // Each question keeps its own memory.
    m.GetSectorAddress(1);
    EXPECT_EQ(0x104000u, m.GetSectorAddress(2));
    EXPECT_EQ(0x8000u, m.GetSectorSize(2));
    // Index 512 still gets a nonzero size here, so this map has no size-0 end marker like the Vask
    // walk above.
    EXPECT_NE(0u, m.GetSectorSize(512));
}

namespace {

// A map that records its own destruction.
class CTrackedMap : public CVaskFlash {
public:
    // Derived from CVaskFlash, so it answers as the Vask map does; the vector it writes to is the
    // caller's and must outlive the map.
    CTrackedMap(std::vector<int>& deleted, int id) : m_deleted(deleted), m_id(id) {}
    // This runs when a CFlashMapPtr deletes it through a CFlashMap pointer, which requires the
    // base destructor to be virtual, as the override keyword demands.
    ~CTrackedMap() override { m_deleted.push_back(m_id); }
private:
    std::vector<int>& m_deleted;
    int m_id;
};

} // namespace

TEST(FlashMapPtr, DeletesTheMapItHoldsWhenDestroyed)
{
    std::vector<int> deleted;
    {
        CFlashMapPtr p(new CTrackedMap(deleted, 1));
        EXPECT_EQ(0x10060000u, p->GetAdjustAreaAddress());
        EXPECT_TRUE(deleted.empty());
    }
    EXPECT_EQ(std::vector<int>{1}, deleted);
}

TEST(FlashMapPtr, AssignDeletesTheOldMapAndKeepsTheNewOne)
{
    std::vector<int> deleted;
    {
        CFlashMapPtr p(new CTrackedMap(deleted, 1));
        CFlashMap* second = new CTrackedMap(deleted, 2);
        // Assign deletes the map it held before keeping the new one, so map 1 is gone here and map
        // 2 goes when p does.
        p.Assign(second);
        EXPECT_EQ(std::vector<int>{1}, deleted);
        EXPECT_EQ(second, p.Get());
    }
    EXPECT_EQ((std::vector<int>{1, 2}), deleted);
}

TEST(FlashMapPtr, EmptyPointerOwnsWhatItIsGiven)
{
    // How the scanner object starts: empty, then a map per initialisation.
    std::vector<int> deleted;
    {
        CFlashMapPtr p;
        EXPECT_EQ(nullptr, p.Get());
        p.Assign(new CTrackedMap(deleted, 1));
        p.Assign(new CTrackedMap(deleted, 2));
        EXPECT_EQ(std::vector<int>{1}, deleted);
    }
    EXPECT_EQ((std::vector<int>{1, 2}), deleted);
}

TEST(FlashMapPtr, ResetDeletesAndForgetsSoNothingIsDeletedTwice)
{
    std::vector<int> deleted;
    {
        CFlashMapPtr p(new CTrackedMap(deleted, 1));
        p.Reset();
        EXPECT_EQ(nullptr, p.Get());
        EXPECT_EQ(std::vector<int>{1}, deleted);
        // A second Reset on an empty pointer deletes nothing more.
        p.Reset();
    }
    EXPECT_EQ(std::vector<int>{1}, deleted);
}

TEST(FlashMapPtr, AssigningTheHeldMapAgainKeepsItAlive)
{
    std::vector<int> deleted;
    {
        CFlashMap* map = new CTrackedMap(deleted, 1);
        CFlashMapPtr p(map);
        // Assigning the pointer already held must not delete it, or the later call through
        // p->GetSectorSize would reach freed memory.
        p.Assign(map);
        EXPECT_TRUE(deleted.empty());
        EXPECT_EQ(map, p.Get());
        EXPECT_EQ(0x10000u, p->GetSectorSize(0));
    }
    EXPECT_EQ(std::vector<int>{1}, deleted);
}
