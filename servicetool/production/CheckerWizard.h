#pragma once
// The checker wizard as the checker role and the main dialog's board check
// run it: the chosen check pages and the final page on one result set.
#include <windows.h>

class CWnd;

// Check pages a run may leave out, in the order the wizard shows them.
enum CheckerWizardPage : unsigned {
    CheckerSensorPage = 1u << 0,
    CheckerUltrasonicPage = 1u << 1,
    CheckerMotorPage = 1u << 2,
    CheckerCmosPage = 1u << 3,
    CheckerFirmwarePage = 1u << 4,
};

// Runs the pages of nPages, then the final page, modally over pParent; then
// empties the scanner's key buffer. Without a title the sheet has none.
void RunCheckerWizard(CWnd* pParent, LPCSTR pszTitle, unsigned nPages);
