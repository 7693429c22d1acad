// A selection guard puts back what its object replaced, in the order the
// guards go, and holds nothing when there was nothing to select.
#include "CDC.h"
#include "GdiObjects.h"
#include "GdiSelection.h"
#include "ImageList.h"

#include <gtest/gtest.h>

namespace {

HGDIOBJ Current(CDC& dc, UINT type)
{
    return ::GetCurrentObject(dc.m_hDC, type);
}

} // namespace

TEST(CGdiSelection, PutsTheReplacedObjectBackWhenItGoes)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 4, 4));
    const HGDIOBJ original = Current(dc, OBJ_BITMAP);
    ASSERT_NE(original, bitmap.m_hObject);
    {
        CGdiSelection selected(dc, bitmap);
        EXPECT_TRUE(selected.IsSelected());
        EXPECT_EQ(bitmap.m_hObject, Current(dc, OBJ_BITMAP));
    }
    EXPECT_EQ(original, Current(dc, OBJ_BITMAP));
}

TEST(CGdiSelection, NestedGuardsUnwindToTheFirstObject)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    CPen blue(PS_SOLID, 1, RGB(0, 0, 255));
    const HGDIOBJ original = Current(dc, OBJ_PEN);
    {
        CGdiSelection outer(dc, red);
        {
            CGdiSelection inner(dc, blue);
            EXPECT_EQ(blue.m_hObject, Current(dc, OBJ_PEN));
        }
        EXPECT_EQ(red.m_hObject, Current(dc, OBJ_PEN));
        // A second selection through the same guard first puts back what
        // the first one replaced.
        ASSERT_TRUE(outer.Select(dc, blue));
        EXPECT_EQ(blue.m_hObject, Current(dc, OBJ_PEN));
        outer.Restore();
        EXPECT_FALSE(outer.IsSelected());
        EXPECT_EQ(original, Current(dc, OBJ_PEN));
        outer.Restore();  // nothing held: nothing changes
        EXPECT_EQ(original, Current(dc, OBJ_PEN));
    }
    EXPECT_EQ(original, Current(dc, OBJ_PEN));
}

TEST(CGdiSelection, NothingToSelectHoldsNothing)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap empty;
    CGdiSelection noObject(dc, empty);
    EXPECT_FALSE(noObject.IsSelected());
    CDC noContext;
    CPen pen(PS_SOLID, 1, 0);
    CGdiSelection noDc(noContext, pen);
    EXPECT_FALSE(noDc.IsSelected());
    // A stock object by handle, as for a hollow brush.
    CGdiSelection stock(dc.m_hDC, ::GetStockObject(NULL_BRUSH));
    EXPECT_TRUE(stock.IsSelected());
    EXPECT_EQ(::GetStockObject(NULL_BRUSH), Current(dc, OBJ_BRUSH));
}

TEST(CImageList, HoldsTheImagesOfAStripAndLetsThemGo)
{
    CBitmap strip;
    ASSERT_TRUE(strip.CreateCompatibleBitmap(nullptr, 48, 16));
    CImageList list;
    ASSERT_TRUE(list.Create(16, 16, ILC_COLOR8, 3, 0));
    EXPECT_EQ(0, list.Add(&strip, nullptr));
    EXPECT_EQ(3, ImageList_GetImageCount(list));
    CBitmap none;
    EXPECT_EQ(-1, list.Add(&none, nullptr));
    // A second list replaces the first.
    ASSERT_TRUE(list.Create(16, 16, ILC_COLOR8, 1, 0));
    EXPECT_EQ(0, ImageList_GetImageCount(list));
    EXPECT_TRUE(list.DeleteImageList());
    EXPECT_EQ(nullptr, list.GetSafeHandle());
    EXPECT_FALSE(list.DeleteImageList());
}
