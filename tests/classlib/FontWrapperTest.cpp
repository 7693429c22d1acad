// Temporary font wrappers go with their fonts: the calling thread's map
// does not grow with every font a long session creates and deletes.
#include "CFont.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

HFONT NewFont(int nHeight)
{
    return ::CreateFontA(nHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
}

} // namespace

TEST(CFontWrappers, FontDeletedThroughItsOwnerTakesItsWrapperAlong)
{
    const size_t before = CFont::GetTempWrapperCount();
    for (int i = 0; i < 500; ++i) {
        CFont owner;
        ASSERT_TRUE(owner.Attach(NewFont(10 + i % 20)));
        CFont* pTemp = CFont::FromHandle(owner);
        ASSERT_NE(nullptr, pTemp);
        EXPECT_EQ((HFONT)owner, pTemp->GetSafeHandle());
        EXPECT_EQ(pTemp, CFont::FromHandle(owner));  // one wrapper per font
        EXPECT_EQ(before + 1, CFont::GetTempWrapperCount());
    }  // the owner deletes the font
    EXPECT_EQ(before, CFont::GetTempWrapperCount());
}

TEST(CFontWrappers, FontsDeletedElsewhereAreSweptOut)
{
    const size_t before = CFont::GetTempWrapperCount();
    std::vector<HFONT> live;
    for (int i = 0; i < 8; ++i) {
        live.push_back(NewFont(12 + i));
        CFont::FromHandle(live.back());
    }
    for (int i = 0; i < 2000; ++i) {
        HFONT h = NewFont(10 + i % 30);
        ASSERT_NE(nullptr, CFont::FromHandle(h));
        ::DeleteObject(h);  // not through a CFont
    }
    // Bounded by the sweep, and the wrappers of live fonts stay put.
    EXPECT_LT(CFont::GetTempWrapperCount(), before + 200);
    for (HFONT h : live) {
        EXPECT_EQ(h, CFont::FromHandle(h)->GetSafeHandle());
        ::DeleteObject(h);
    }
}

TEST(CFontWrappers, AWrapperThatDeletedItsFontServesTheHandlesNextFont)
{
    HFONT h = NewFont(14);
    CFont* pTemp = CFont::FromHandle(h);
    EXPECT_TRUE(pTemp->DeleteObject());
    EXPECT_EQ(nullptr, pTemp->GetSafeHandle());
    // Whatever font gets the handle next is what its wrapper shows.
    HFONT again = NewFont(16);
    EXPECT_EQ(again, CFont::FromHandle(again)->GetSafeHandle());
    ::DeleteObject(again);
}
