/*
 * Sends the device commands behind three main-dialog actions: the registration-sensor adjustment,
 * run through the scanner's adjustment wrapper, an inquiry of the device-information page for the
 * board check, and a product-name test. None keeps state; each one fetches or receives the scanner
 * and sends its commands directly.
 */
#include "MainAdjustCommands.h"

#include "CDB.h"
#include "DevicePages.h"
#include "ScannerParvane.h"

#include <cstring>

namespace {
const int kBoardCheckInfoLength = 48;
}

int RunRegistSensorAdjustment(void*)
{
    CScannerParvane* pScanner = AfxGetScanner();
    if (!pScanner)
        return 0;
    return pScanner->RunAdjustment([pScanner] {
        CScannerSettings& settings = pScanner->m_Settings;
        // The stored targets and voltage are sent only outside boot mode and only when the
        // SensorAdjustInitialValue setting is nonzero; otherwise the levelling starts from what
        // the device already holds.
        if (!pScanner->m_bBootMode && settings.m_SensorAdjustInitialValue != 0) {
            pScanner->SetRegistSensorTarget(settings.m_RegistSrTarget);
            pScanner->SetCardApproachSensorTarget(settings.m_CardApproachSrTarget);
            pScanner->SetCardApproachSensorVoltage(settings.m_CardApproachSrSlice);
        }
        // A write-control command whose vendor field carries StartLevelling, sent with a single
        // zero byte as its data.
        CCDB cdb(TxCdb::WriteControlPage, (INT_PTR)sizeof TxCdb::WriteControlPage);
        cdb.SetUInt24(TxCdb::VendorLength, ControlPage::StartLevelling);
        const BYTE start = 0;
        pScanner->WriteRawDispatch(cdb, &start, sizeof start);
        return 0;
    });
}

void InquireBoardCheckInfo(CScanner& scanner)
{
    CCDB cdb(TxCdb::InquiryDeviceInfo, (INT_PTR)sizeof TxCdb::InquiryDeviceInfo);
    // Byte 4 of the command carries the 48-byte allocation length, and the buffer is sized to
    // match so the read has room for the whole reply.
    cdb.SetByte(4, kBoardCheckInfoLength);
    CByteArray data;
    data.SetSize(kBoardCheckInfoLength);
    scanner.ReadData(cdb, data);
}

BOOL HasUltrasonicSensor(const char* pszProduct)
{
    // Substring test on the product name; a null name gives FALSE.
    return pszProduct && strstr(pszProduct, "7720") != nullptr;
}
