#include "ModelTraits.h"

const ModelTraits& GetModelTraits()
{
    static const ModelTraits traits = {
        355600, 1000000, 3000000, 14400000, TRUE,
        L"OVN_MUTEX_Tarvo K-480", L"K-480", L"Tarvo K-480",
    };
    return traits;
}
