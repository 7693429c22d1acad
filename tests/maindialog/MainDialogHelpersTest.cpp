// The plain rules behind the main dialog.
#include "ParvaneToolDlg.h"
#include "UserRole.h"
#include <gtest/gtest.h>

TEST(MainDialogTexts, StatusLine)
{
    // An empty serial gives an empty serial line, and an empty serial line leaves the status line
    // as the product alone. Otherwise the two are joined by eight spaces.
    EXPECT_STREQ("", MakeSerialLine(""));
    EXPECT_STREQ("Serial No : A1", MakeSerialLine("A1"));
    EXPECT_STREQ("TARVO TX-K480II        Serial No : A1", MakeStatusLine("TARVO TX-K480II", "Serial No : A1"));
    EXPECT_STREQ("TARVO TX-K480II", MakeStatusLine("TARVO TX-K480II", ""));
}

TEST(MainDialogTexts, FirmwareVersionComparesByteByByte)
{
    EXPECT_FALSE(IsImageSensorFirmware(""));
    // The version is compared as text with 1.07.001. "1.07.00" is a prefix of it, so it sorts
    // below. "1.007.001" loses at its fourth character, '0' against '7'.
    EXPECT_FALSE(IsImageSensorFirmware("1.07.000"));
    EXPECT_FALSE(IsImageSensorFirmware("1.07.00"));
    EXPECT_TRUE(IsImageSensorFirmware("1.07.001"));
    EXPECT_TRUE(IsImageSensorFirmware("1.07.001a"));
    EXPECT_TRUE(IsImageSensorFirmware("2.00.000"));
    // Text order, not number order.
    EXPECT_FALSE(IsImageSensorFirmware("1.007.001"));
}

TEST(MainDialogTexts, ImageSensorItems)
{
    // Only 0/0 maps to item 1 and only 2/2 to item 2; any other pair gives item 0. So does a pair
    // whose item is beyond the item count, such as 2/2 with only two items.
    const struct {
        int front, back, items, item;
    } cases[] = {{0, 0, 3, 1}, {2, 2, 3, 2}, {0, 2, 3, 0}, {2, 0, 3, 0}, {5, 5, 3, 0},
                 {0, 5, 3, 0}, {1, 1, 3, 0}, {0, 0, 0, 0}, {2, 2, 2, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.item, ImageSensorItemFromTypes(c.front, c.back, c.items))
            << c.front << "/" << c.back << " of " << c.items;

    int front = 5, back = 7;
    // Item 0 leaves both types as they were; item 1 sets both to 0 and item 2 sets both to 2.
    ImageSensorTypesForItem(0, front, back);
    EXPECT_EQ(5, front);
    EXPECT_EQ(7, back);
    ImageSensorTypesForItem(1, front, back);
    EXPECT_EQ(0, front);
    EXPECT_EQ(0, back);
    ImageSensorTypesForItem(2, front, back);
    EXPECT_EQ(2, front);
    EXPECT_EQ(2, back);
    EXPECT_STREQ("Image sensor version unknown.", GetImageSensorItemText(0));
    EXPECT_STREQ("Image sensor version 2.", GetImageSensorItemText(2));
}

TEST(MainDialogRoles, OnlyTheMainRolesRunCommandsAndOnlyTheirOwn)
{
    // Besides the named roles, the plain values 3 and 99 are refused and shown nothing.
    for (int role : {(int)RoleNone, (int)RoleSupplier, (int)RoleChecker, (int)RoleFactory, 3, 99}) {
        EXPECT_FALSE(IsMainCommandAllowed(IDC_MAIN_ABOUT, role)) << role;
        EXPECT_FALSE(IsMainControlShown(IDC_MAIN_CLOSE, role)) << role;
    }
    EXPECT_TRUE(IsMainCommandAllowed(IDC_MAIN_INITIALIZE, RoleAdmin));
    EXPECT_FALSE(IsMainCommandAllowed(IDC_MAIN_INITIALIZE, RoleService));
    // The administrator may run Initialize even though its button is not shown, not even to the
    // administrator.
    EXPECT_FALSE(IsMainControlShown(IDC_MAIN_INITIALIZE, RoleAdmin));
    EXPECT_FALSE(IsMainControlShown(IDC_MAIN_TEST, RoleService));
    EXPECT_TRUE(IsMainControlShown(IDC_MAIN_TEST, RoleAdmin));
    EXPECT_FALSE(IsMainControlShown(IDC_MAIN_COUNTER, RoleFirmLoader));
    EXPECT_FALSE(IsMainControlShown(12345, RoleAdmin));
}
