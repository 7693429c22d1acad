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
    a.SetSize(2);
    a.SetSize(6);
    EXPECT_EQ(7, a[1]);
    EXPECT_EQ(0, a[4]);
    CByteArray b;
    b.Add(1);
    b.Add(2);
    EXPECT_EQ(6, a.Append(b));
    EXPECT_EQ(8, a.GetSize());
    EXPECT_EQ(2, a[7]);
    a.SetAtGrow(10, 9);
    EXPECT_EQ(11, a.GetSize());
    EXPECT_EQ(0, a[9]);
}

TEST(CByteArray, InsertAndRemove)
{
    CByteArray a;
    for (BYTE b : {1, 2, 3})
        a.Add(b);
    a.InsertAt(1, 9, 2);
    ASSERT_EQ(5, a.GetSize());
    EXPECT_EQ(9, a[1]);
    EXPECT_EQ(2, a[3]);
    a.RemoveAt(0, 3);
    ASSERT_EQ(2, a.GetSize());
    EXPECT_EQ(2, a[0]);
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
    EXPECT_EQ(&v[0], l.GetHead());
    EXPECT_EQ(&v[11], l.GetTail());
    POSITION p5 = l.FindIndex(5);
    EXPECT_EQ(&v[5], l.GetAt(p5));
    l.RemoveAt(p5);
    EXPECT_EQ(nullptr, l.Find(&v[5]));
    l.InsertBefore(l.FindIndex(5), &v[5]);
    int i = 0;
    for (POSITION pos = l.GetHeadPosition(); pos; ++i)
        EXPECT_EQ(&v[i], l.GetNext(pos));
    EXPECT_EQ(12, i);
    EXPECT_EQ(&v[0], l.RemoveHead());
    EXPECT_EQ(&v[11], l.RemoveTail());
    l.RemoveAll();
    EXPECT_TRUE(l.IsEmpty());
    // Nodes are reused after RemoveAll.
    l.AddHead(&v[1]);
    l.AddHead(&v[0]);
    EXPECT_EQ(&v[0], l.GetHead());
    EXPECT_EQ(2, l.GetCount());
}
