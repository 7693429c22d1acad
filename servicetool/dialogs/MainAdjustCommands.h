#pragma once
// Device work of the main dialog's adjustment and check commands, apart
// from the dialog: the registration-sensor worker, the board check's
// device-information read and the choice of its ultrasonic page.
#include <windows.h>

class CScanner;

// Wait-box worker of the registration-sensor adjustment, entering through
// CScannerEngine::RunAdjustment: the stored sensor targets (when the
// "SensorAdjustInitialValue" setting asks for them and the main firmware
// answers; their own errors are dropped), then the firmware's own sensor
// levelling, whose device error is thrown. pParam is not used. Returns 0.
int RunRegistSensorAdjustment(void* pParam);

// The board check's INQUIRY of the device-information page with room for 48
// bytes; the reply is not used. A device error is thrown.
void InquireBoardCheckInfo(CScanner& scanner);

// Products with the ultrasonic double-feed sensor name "7720".
BOOL HasUltrasonicSensor(const char* pszProduct);
