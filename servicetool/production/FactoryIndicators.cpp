/*
 * A fixed table of ten indicators, each pairing a status-word bit with its control and its on and
 * off bitmaps.
 */
#include "FactoryIndicators.h"
#include "TulmoToolIIResource.h"

namespace {

const FactoryIndicator kIndicators[] = {
    {0x80000000u, IDC_FACTORY_BIT31, IDB_FACTORY_BIT31_ON, IDB_FACTORY_BIT31_OFF},
    {0x40000000u, IDC_FACTORY_BIT30, IDB_FACTORY_BIT30_ON, IDB_FACTORY_BIT30_OFF},
    {0x20000000u, IDC_FACTORY_BIT29, IDB_FACTORY_BIT29_ON, IDB_FACTORY_BIT29_OFF},
    {0x10000000u, IDC_FACTORY_BIT28, IDB_FACTORY_BIT28_ON, IDB_FACTORY_BIT28_OFF},
    {0x04000000u, IDC_FACTORY_BIT26, IDB_FACTORY_BIT26_ON, IDB_FACTORY_BIT26_OFF},
    {0x01000000u, IDC_FACTORY_BIT24, IDB_FACTORY_BIT24_ON, IDB_FACTORY_BIT24_OFF},
    {0x08000000u, IDC_FACTORY_BIT27, IDB_FACTORY_BIT27_ON, IDB_FACTORY_BIT27_OFF},
    {0x00800000u, IDC_FACTORY_BIT23, IDB_FACTORY_BIT23_ON, IDB_FACTORY_BIT23_OFF},
    {0x00400000u, IDC_FACTORY_BIT22, IDB_FACTORY_BIT22_ON, IDB_FACTORY_BIT22_OFF},
    {0x00200000u, IDC_FACTORY_BIT21, IDB_FACTORY_BIT21_ON, IDB_FACTORY_BIT21_OFF},
};

} // namespace

const FactoryIndicator* GetFactoryIndicators(size_t* pnCount)
{
    *pnCount = sizeof kIndicators / sizeof kIndicators[0];
    return kIndicators;
}

int FactoryIndicatorBitmap(const FactoryIndicator& indicator, DWORD dwWord)
{
    // With the word 0x00400000 only the bit-22 indicator gets its set picture; every other
    // indicator gets its clear picture.
    return (dwWord & indicator.dwBit) ? indicator.nSetBitmap : indicator.nClearBitmap;
}
