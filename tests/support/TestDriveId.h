#pragma once
// The identification the removable-drive transport reads, answered for the
// test's own emulated drive only and padded with blanks as a USB scanner
// drive pads it. A test sets TestDriveRoot() to its drive's root ("R:\")
// and installs ReadTestDriveId with CMEMIF::SetDriveIdReader.
#include "CString.h"

#include <windows.h>

#include <string>

inline std::string& TestDriveRoot()
{
    static std::string root;
    return root;
}

inline BOOL ReadTestDriveId(const char* pszRoot, CString& rVendor, CString& rProduct)
{
    const std::string& root = TestDriveRoot();
    if (root.empty() || lstrcmpiA(pszRoot, root.c_str()) != 0)
        return FALSE;
    rVendor = "TARVO   ";
    rProduct = "TX-K480II       ";
    return TRUE;
}
