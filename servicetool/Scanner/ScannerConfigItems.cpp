// The device parameters the configuration editor offers.
#include "CommandBlocks.h"
#include "Localization.h"
#include "Scanner.h"
#include "ScannerCfgList.h"

void CScanner::BuildConfigItems(CScannerCfgList& list)
{
    // The translated name is built in a 128-byte buffer; the item copies it into its own CString.
    char name[128];
    TranslateText(name, "CARD MOVEMENT");
    // Card movement is read and written with the same parameter kind but separate get and set
    // codes, and is shown as a one-byte array.
    list.Add(new CScannerCfg(name, TxCdb::ParameterKind, TxCdb::ParamGetCardMovement, TxCdb::ParameterKind,
                             TxCdb::ParamSetCardMovement, CScannerCfg::TypeArray, 1));
}
