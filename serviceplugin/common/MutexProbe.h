#pragma once
// Whether another process works with the scanner: the driver holds
// "Global\OVN_SVC_MUTEX_<product>" while it works, the one-touch scanning
// application "Global\ZENTAP_SERVICE_MUTEX_<product>" while it runs. A probe
// only opens the mutex (it never makes one) and closes it again.
bool IsDriver_Run();
bool IsZentapInstallandRun();
