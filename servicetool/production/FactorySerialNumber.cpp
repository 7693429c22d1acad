/*
 * Checks that an entry is long enough, keeps its last FactorySerialLength characters, and copies
 * them into a zeroed field.
 */
#include "FactorySerialNumber.h"
#include <cstring>

BOOL MakeFactorySerialField(const CString& strEntry, CString* pKept, BYTE field[FactorySerialFieldSize])
{
    if (strEntry.GetLength() < FactorySerialLength)
        return FALSE;
    *pKept = strEntry.Right(FactorySerialLength);
    // The field is zeroed first, so any bytes after the serial are zero.
    std::memset(field, 0, FactorySerialFieldSize);
    std::memcpy(field, (LPCSTR)*pKept, FactorySerialLength);
    return TRUE;
}
