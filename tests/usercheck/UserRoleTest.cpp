// What each role works with: the device names the probe accepts and the
// model whose mutex the tool takes.
#include "UserRole.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// These are the current model's names in the order GetAcceptedDeviceNames returns them. Vectors
// compare element by element, so the order is part of what these tests check.
const std::vector<std::string> kCurrentNames = {
    "STI\\TARVO TX-K480II USB", "STI\\TARVO K-480II USB", "FIO\\TARVO K-480II USB", "FIO\\TARVO TX-K480II USB"};

std::vector<std::string> Names(int nRole)
{
    std::vector<std::string> out;
    // str() turns each CString into a std::string, so the vectors can be compared with EXPECT_EQ
    // and printed on failure.
    for (const CString& n : GetAcceptedDeviceNames(nRole))
        out.push_back(n.str());
    return out;
}

} // namespace

TEST(AcceptedDeviceNames, AdminAlsoReachesOlderAndOtherFamilyModels)
{
    // Twelve names, with the current model's four in positions eight to eleven rather than at the
    // start.
    const std::vector<std::string> expected = {
        "STI\\TARVO TX-390 USB",    "STI\\TARVO K-390 USB",     "STI\\TARVO TX-5530C USB",
        "STI\\TARVO TX-K480 USB",   "STI\\TARVO K-480 USB",     "FIO\\TARVO K-480 USB",
        "FIO\\TARVO TX-K480 USB",   "STI\\TARVO TX-K480II USB", "STI\\TARVO K-480II USB",
        "FIO\\TARVO K-480II USB",   "FIO\\TARVO TX-K480II USB", "STI\\TARVO TX-7720C USB"};
    EXPECT_EQ(expected, Names(RoleAdmin));
}

TEST(AcceptedDeviceNames, EveryOtherRoleOnlyTheCurrentModel)
{
    // RoleNone is not among the roles checked here.
    for (int role : {RoleSupplier, RoleService, RoleChecker, RoleFactory, RoleFirmLoader})
        EXPECT_EQ(kCurrentNames, Names(role)) << "role " << role;
}

TEST(DeviceModelMutex, FirstModelNameInTheDeviceNameWins)
{
    const struct {
        const char* device;
        const char* model; // null: none
        const char* mutex;
    } cases[] = {
        {"STI\\TARVO TX-K480II USB", "TX-K480II", "OVN_MUTEX_TX_K480II-Tarvo TX-K480II"},
        {"FIO\\TARVO TX-K480II USB", "TX-K480II", "OVN_MUTEX_TX_K480II-Tarvo TX-K480II"},
        {"STI\\TARVO K-480II USB", "K-480II", "OVN_MUTEX_K-480II-Tarvo K-480II"},
        {"FIO\\TARVO K-480II USB", "K-480II", "OVN_MUTEX_K-480II-Tarvo K-480II"},
        {"STI\\TARVO TX-K480 USB", nullptr, nullptr},
        {"STI\\TARVO K-480 USB", nullptr, nullptr},
        {"STI\\TARVO tx-k480ii USB", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const DeviceModelMutex* m = FindDeviceModelMutex(c.device);
        if (!c.model) {
            EXPECT_EQ(nullptr, m) << c.device;
            continue;
        }
        ASSERT_NE(nullptr, m) << c.device;
        EXPECT_STREQ(c.model, m->pszModel) << c.device;
        EXPECT_STREQ(c.mutex, m->pszMutexName) << c.device;
    }
    EXPECT_EQ(nullptr, FindDeviceModelMutex(nullptr));
}

TEST(UserRoleNames, ByNumberOrName)
{
    // The cases show that digits 1, 2 and 4 to 7 and names in any case, with or without "Role" in
    // front, are accepted. The digits 0, 3 and 8, the number 22, the word "role", an empty string
    // and "services" all give RoleNone.
    const struct {
        const char* text;
        int role;
    } cases[] = {
        {"1", RoleSupplier}, {"2", RoleService},     {"4", RoleChecker},  {"5", RoleFactory},
        {"6", RoleAdmin},    {"7", RoleFirmLoader},  {"Factory", RoleFactory}, {"RoleAdmin", RoleAdmin},
        {"FIRMLOADER", RoleFirmLoader},              {"0", RoleNone},     {"3", RoleNone},
        {"8", RoleNone},     {"22", RoleNone},       {"role", RoleNone},  {"", RoleNone},
        {"services", RoleNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.role, ParseUserRole(c.text)) << c.text;
    // Every role except RoleNone must survive a round trip from its name back to the same number.
    for (int role : {RoleSupplier, RoleService, RoleChecker, RoleFactory, RoleAdmin, RoleFirmLoader})
        EXPECT_EQ(role, ParseUserRole(GetUserRoleName(role)));
}
