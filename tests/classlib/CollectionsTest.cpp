/*
 * Tests the byte array and the pointer list. The byte array grows with zeros, Append returns the
 * old size, and RemoveAt stops at the end of the array. The pointer list keeps insertion order,
 * gives positions by index, and takes items from either end after one removal in the middle.
 */
#include "CByteArray.h"
#include "CPtrList.h"
#include <gtest/gtest.h>

TEST(CByteArray, GrowthZeroFillsAndAppendReturnsOldSize)
{
    CByteArray a;
    a.SetSize(4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0, a[i]);
    a[1] = 7;
    // Shrinking to 2 and growing back to 6 keeps index 1 and zero-fills indexes 2 to 5.
    a.SetSize(2);
    a.SetSize(6);
    EXPECT_EQ(7, a[1]);
    EXPECT_EQ(0, a[4]);
    CByteArray b;
    b.Add(1);
    b.Add(2);
    // Append returns 6, the size before b's two bytes were added.
    EXPECT_EQ(6, a.Append(b));
    EXPECT_EQ(8, a.GetSize());
    EXPECT_EQ(2, a[7]);
}

TEST(CByteArray, Remove)
{
    CByteArray a;
    for (BYTE b : {1, 2, 3, 4, 5})
        a.Add(b);
    a.RemoveAt(0, 3);
    ASSERT_EQ(2, a.GetSize());
    EXPECT_EQ(4, a[0]);
    // A count past the end removes only the one byte that is left after index 1.
    a.RemoveAt(1, 100);
    EXPECT_EQ(1, a.GetSize());
}

TEST(CPtrList, OrderPositionsAndRemoval)
{
    CPtrList l(3);
    int v[12];
    for (int i = 0; i < 12; ++i)
        l.AddTail(&v[i]);
    EXPECT_EQ(12, l.GetCount());
    EXPECT_EQ(&v[0], l.GetAt(l.GetHeadPosition()));
    POSITION p5 = l.FindIndex(5);
    EXPECT_EQ(&v[5], l.GetAt(p5));
    l.RemoveAt(p5);
    EXPECT_EQ(nullptr, l.Find(&v[5]));
    EXPECT_EQ(11, l.GetCount());
    int i = 0;
    // After v[5] was removed, positions from 5 on hold v[i + 1].
    for (POSITION pos = l.GetHeadPosition(); pos; ++i)
        EXPECT_EQ(&v[i < 5 ? i : i + 1], l.GetNext(pos));
    EXPECT_EQ(11, i);
    EXPECT_EQ(&v[0], l.RemoveHead());
    EXPECT_EQ(&v[11], l.RemoveTail());
    l.RemoveAll();
    EXPECT_TRUE(l.IsEmpty());
    // Nodes are reused after RemoveAll.
    l.AddTail(&v[0]);
    l.AddTail(&v[1]);
    EXPECT_EQ(&v[0], l.GetAt(l.GetHeadPosition()));
    EXPECT_EQ(2, l.GetCount());
}
