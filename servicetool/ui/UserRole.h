#pragma once
// The user roles of the service tool and what each role may work with.
// The role is fixed once at start-up by the access-code check; every action
// that belongs to some roles only asks AfxGetUserRole() when it runs, not
// just when its button is shown.
#include "CString.h"
#include <vector>

enum UserRole {
    RoleNone = 0,       // no code accepted: the program ends
    RoleSupplier = 1,   // parts supplier
    RoleService = 2,    // service engineer
    // 3 is never assigned
    RoleChecker = 4,    // checker of finished units
    RoleFactory = 5,    // production line
    RoleAdmin = 6,      // every main-dialog function, older models too
    RoleFirmLoader = 7, // firmware load only
};

// One of the roles above other than RoleNone.
bool IsUserRole(int nRole);

// The process's role: the application object sets it from its m_nUserRole
// once the check has run; RoleNone until then.
int AfxGetUserRole();
void AfxSetUserRole(int nRole);

// Role by number ("2") or by name ("service", "RoleService", any case);
// RoleNone when it names no role.
int ParseUserRole(const char* pszText);
// "supplier", "service", "checker", "factory", "admin", "firmloader"; ""
// for anything else.
const char* GetUserRoleName(int nRole);

// Device names the probe accepts for a role, in the order they are tried:
// the administrator also reaches the older and other-family models.
std::vector<CString> GetAcceptedDeviceNames(int nRole);

// Model and device-mutex name of a scanner model.
struct DeviceModelMutex {
    const char* pszModel;
    const char* pszMutexName;
};
// The first model of the table whose name occurs in the device name; null
// when none does (nothing is suspended or locked then).
const DeviceModelMutex* FindDeviceModelMutex(const char* pszDeviceName);

// What a supplier's reconnection waits for: the names of the older models
// the supplier services, in the order they are tried (still-image names
// first), and their USB product ids. Arrivals are matched by vendor id
// first (GetArrivalVendorIds).
std::vector<CString> GetReconnectDeviceNames();
std::vector<WORD> GetReconnectProductIds();
// The vendor ids an arriving scanner may carry.
std::vector<WORD> GetArrivalVendorIds();
