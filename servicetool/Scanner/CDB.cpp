/*
 * Builds each command block and data page from its template in TxCdb. The template's bytes and
 * their sizeof are passed to SetData through CCDB's constructor, so each block's length follows
 * its template's declaration.
 */
#include "CDB.h"

// Expands to two arguments: the template array and its size in bytes.
#define TX_TEMPLATE(t) TxCdb::t, (INT_PTR)sizeof(TxCdb::t)

CCDB::CCDB(const BYTE* pTemplate, INT_PTR nLength)
{
    SetData(pTemplate, nLength);
}

CServiceData::CServiceData() : CPageData(TX_TEMPLATE(ServiceData)) {}
CCDB_Read::CCDB_Read() : CCDB(TX_TEMPLATE(Read10)) {}
CCDB_SetWindow::CCDB_SetWindow() : CCDB(TX_TEMPLATE(SetWindow)) {}
CCDB_SetWindowData::CCDB_SetWindowData() : CPageData(TX_TEMPLATE(SetWindowData)) {}
CCDB_DefineScanModeData::CCDB_DefineScanModeData() : CPageData(TX_TEMPLATE(DefineScanModeData)) {}
CCDB_DefineFilterScanModeData::CCDB_DefineFilterScanModeData()
    : CPageData(TX_TEMPLATE(DefineFilterScanModeData)) {}
CCDB_DefineAddScanModeData::CCDB_DefineAddScanModeData() : CPageData(TX_TEMPLATE(DefineAddScanModeData)) {}
CCDB_DefineImprinterScanModeData::CCDB_DefineImprinterScanModeData()
    : CPageData(TX_TEMPLATE(DefineImprinterScanModeData)) {}
CCDB_AdjustData::CCDB_AdjustData() : CPageData(TX_TEMPLATE(AdjustData)) {}
CCDB_LightAdjMode::CCDB_LightAdjMode() : CPageData(TX_TEMPLATE(LightAdjMode)) {}
