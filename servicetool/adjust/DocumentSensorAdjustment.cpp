/*
 * Ten reference readings from the A/D converter are summed and logged, and their sum becomes the
 * feed sensor level sent to the device.
 */
#include "DocumentSensorAdjustment.h"
#include "ScannerEngine.h"

#include "DebugLog.h"

int DocumentSensorLevel(int nSum)
{
    const int n = DocumentSensorReadings;
    // Ceiling of 11 × nSum / 100 by integer division: a sum of 1001 gives (100 + 11011 − 1) / 100
    // = 111.
    return (n * n + 11 * nSum - 1) / (n * n);
}

void CScannerEngine::AdjustDocumentSensor()
{
    DebugLog("Reference AD Data ----->\n");
    PostProgress("Document Sensor Adjustment.");
    int nSum = 0;
    for (int i = 1; i <= DocumentSensorReadings; ++i) {
        CByteArray data;
        CmdReadADConverter(data);
        const int v = data[2];
        DebugLog("\t\t\t\t%d\t\t%d\n", i, v);
        nSum += v;
    }
    DebugLog(" Set Initial Data----->\t%d\n", (int)(nSum * 1.1 / DocumentSensorReadings));
    CmdSetFeedSensorLevel(DocumentSensorLevel(nSum));
}
