/*
 * One static instance, built on the first call, holds this model's constants for the rest of the
 * process.
 */
#include "ModelTraits.h"

#include "DevicePages.h"

const ModelTraits& GetModelTraits()
{
    static const ModelTraits traits = {
        DeviceSettingsPage::LengthStandard, DeviceSettingsPage::LengthLong, DeviceSettingsPage::LengthLongExtended,
        14400000, TRUE,
        L"OVN_MUTEX_Tarvo K-480", L"K-480", L"Tarvo K-480",
    };
    return traits;
}
