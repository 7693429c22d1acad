/*
 * Keeps the process-wide role in an atomic integer and maps roles to names and device lists
 * through fixed tables. ParseUserRole, GetUserRoleName and IsUserRole all search kRoleNames, so
 * that table decides which numbers count as roles. Device lists are built by appending string
 * tables in a fixed order, and the model table is searched by substring.
 */
#include "UserRole.h"
#include "UsbIds.h"
#include <atomic>
#include <cstring>
#include <iterator>

namespace {

// Atomic, so a role set on one thread is read whole on any other.
std::atomic<int> g_nUserRole{RoleNone};

struct RoleName {
    int nRole;
    const char* pszName;
};
const RoleName kRoleNames[] = {
    {RoleSupplier, "supplier"}, {RoleService, "service"}, {RoleChecker, "checker"},
    {RoleFactory, "factory"},   {RoleAdmin, "admin"},     {RoleFirmLoader, "firmloader"},
};

const char* const kOlderDeviceNames[] = {
    "STI\\TARVO TX-390 USB",   "STI\\TARVO K-390 USB", "STI\\TARVO TX-5530C USB",
    "STI\\TARVO TX-K480 USB",  "STI\\TARVO K-480 USB", "FIO\\TARVO K-480 USB",
    "FIO\\TARVO TX-K480 USB",
};
const char* const kCurrentDeviceNames[] = {
    "STI\\TARVO TX-K480II USB", "STI\\TARVO K-480II USB",
    "FIO\\TARVO K-480II USB",   "FIO\\TARVO TX-K480II USB",
};
const char* const kOtherFamilyDeviceNames[] = {
    "STI\\TARVO TX-7720C USB",
};
const char* const kReconnectDeviceNames[] = {
    "STI\\TARVO TX-K480 USB",
    "STI\\TARVO K-480 USB",
    "FIO\\TARVO TX-K480 USB",
    "FIO\\TARVO K-480 USB",
};
const WORD kReconnectProductIds[] = {UsbIds::ProductTxK480, UsbIds::ProductK480};

// Searched in order; the first model name found in the device name wins.
const DeviceModelMutex kModelTable[] = {
    {"TX-K480II", "OVN_MUTEX_TX_K480II-Tarvo TX-K480II"},
    {"K-480II", "OVN_MUTEX_K-480II-Tarvo K-480II"},
};

// N is deduced from the array, so each table is appended whole and in order.
template <size_t N>
void AppendNames(std::vector<CString>& out, const char* const (&names)[N])
{
    for (const char* name : names)
        out.push_back(name);
}

} // namespace

bool IsUserRole(int nRole)
{
    // RoleNone and 3 have no table entry, so both are rejected.
    return GetUserRoleName(nRole)[0] != '\0';
}

int AfxGetUserRole()
{
    return g_nUserRole.load();
}

void AfxSetUserRole(int nRole)
{
    g_nUserRole.store(nRole);
}

int ParseUserRole(const char* pszText)
{
    if (!pszText || !*pszText)
        return RoleNone;
    // A lone digit is a role number, e.g. "5" gives RoleFactory while "0" and "3" give RoleNone.
    // Longer digit strings such as "12" fall through to the name search and match nothing.
    if (strlen(pszText) == 1 && pszText[0] >= '0' && pszText[0] <= '9')
        return IsUserRole(pszText[0] - '0') ? pszText[0] - '0' : RoleNone;
    CString name(pszText);
    name.MakeLower();
    // The "role" prefix is dropped after lowering the case, so "RoleService" becomes "service";
    // "role" alone becomes empty and matches nothing.
    if (name.Left(4) == "role")
        name = name.Mid(4);
    for (const RoleName& r : kRoleNames) {
        if (name == r.pszName)
            return r.nRole;
    }
    return RoleNone;
}

const char* GetUserRoleName(int nRole)
{
    for (const RoleName& r : kRoleNames) {
        if (r.nRole == nRole)
            return r.pszName;
    }
    return "";
}

std::vector<CString> GetAcceptedDeviceNames(int nRole)
{
    std::vector<CString> names;
    // The order is older, then current, then other-family names for RoleAdmin. Every other role,
    // RoleNone included, gets only the four current names.
    if (nRole == RoleAdmin)
        AppendNames(names, kOlderDeviceNames);
    AppendNames(names, kCurrentDeviceNames);
    if (nRole == RoleAdmin)
        AppendNames(names, kOtherFamilyDeviceNames);
    return names;
}

const DeviceModelMutex* FindDeviceModelMutex(const char* pszDeviceName)
{
    if (!pszDeviceName)
        return nullptr;
    for (const DeviceModelMutex& m : kModelTable) {
        // The match is case-sensitive and returns a pointer into the static table, valid for the
        // whole program. For example, "FIO\\TARVO TX-K480II USB" contains "TX-K480II" and gets the
        // first entry.
        if (strstr(pszDeviceName, m.pszModel))
            return &m;
    }
    return nullptr;
}

std::vector<CString> GetReconnectDeviceNames()
{
    std::vector<CString> names;
    AppendNames(names, kReconnectDeviceNames);
    return names;
}

std::vector<WORD> GetReconnectProductIds()
{
    // A new copy of the two product ids on each call.
    return std::vector<WORD>(std::begin(kReconnectProductIds), std::end(kReconnectProductIds));
}

std::vector<WORD> GetArrivalVendorIds()
{
    // Every entry of UsbIds::kVendorIds, in its order.
    return std::vector<WORD>(std::begin(UsbIds::kVendorIds), std::end(UsbIds::kVendorIds));
}
