#pragma once
// A Motorola S-record firmware image (file type ".MOT") as a list of
// address blocks.
#include "AddressData.h"
#include "CPtrList.h"
#include "CString.h"
#include "FirmwareErrors.h"

#include <stddef.h>

// Checks a whole S-record text before any of it is used. A record line is
// "S", a type (0 header, 1-3 data, 5-6 count, 7-9 end; 4 is reserved),
// then hexadecimal digits only (upper case in the data of S1-S3): a count
// byte equal to the bytes that follow it, an address wide enough for the
// type, and a checksum that fits. An S5 or S6 count equals the data records
// before it. The last record is an end record (S7, S8 or S9) or a count
// record, and nothing but blank lines follows an end record: a file cut at
// a line end is refused at its last line. Lines of blanks pass. A Ctrl-Z
// ends the text; only blanks may follow it. Answers false with the first
// bad line in fault.
bool CheckSRecordText(const char* pText, size_t nLength, SRecordFault& fault);

// The blocks of one S-record file, in file order; owns them.
class CAddressDataList : public CPtrList {
public:
    CAddressDataList() : CPtrList(10) {}
    ~CAddressDataList() override;

    // Appends one undecoded block per line of the file and returns the data
    // bytes that the records declare. A file that cannot be opened or read
    // throws a CFirmwareFileError with the system's error code; a file that
    // fails CheckSRecordText throws a CSRecordFileError with its first bad
    // line. Nothing is appended then.
    DWORD Load(const char* pszPath);
    void DeleteAt(POSITION pos);
    void DeleteAll();

    CAddressDataEx* GetNextBlock(POSITION& pos) const
    {
        return static_cast<CAddressDataEx*>(GetNext(pos));
    }
};
