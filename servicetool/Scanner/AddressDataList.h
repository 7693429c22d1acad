#pragma once
// A Motorola S-record firmware image (file type ".MOT") as a list of
// address blocks.
#include "AddressData.h"
#include "CPtrList.h"

// The blocks of one S-record file, in file order; owns them.
class CAddressDataList : public CPtrList {
public:
    CAddressDataList() : CPtrList(10) {}
    ~CAddressDataList() override;

    // Appends one undecoded block per line of the file and returns the data
    // bytes that the records declare. A file that cannot be opened throws
    // its system error code (unsigned long).
    DWORD Load(const char* pszPath);
    void DeleteAt(POSITION pos);
    void DeleteAll();

    CAddressDataEx* GetNextBlock(POSITION& pos) const
    {
        return static_cast<CAddressDataEx*>(GetNext(pos));
    }
};
