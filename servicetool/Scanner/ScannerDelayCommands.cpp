// The delay record: one count per scan mode, read and written whole.
#include "Scanner.h"

#include "CommandBlocks.h"

#include <string.h>

static_assert(CScanner::DelayDataSize == TxCdb::DelayDataSize, "the record the blocks carry");

void CScanner::CmdReadDelayData(BYTE (&data)[DelayDataSize])
{
    memset(data, 0, sizeof data);
    ReadRawDispatch(CCDB(TxCdb::ReadDelayData, (INT_PTR)sizeof TxCdb::ReadDelayData), data, sizeof data);
}

void CScanner::CmdWriteDelayData(const BYTE (&data)[DelayDataSize])
{
    WriteRawDispatch(CCDB(TxCdb::WriteDelayData, (INT_PTR)sizeof TxCdb::WriteDelayData), data, sizeof data);
}
