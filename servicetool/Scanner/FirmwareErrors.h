#pragma once
// What reading a firmware image and laying it along a flash map throw. Each
// says which step failed and carries what that step knew, so that the
// firmware-load threads can tell a missing file from a damaged one.
#include "CString.h"

#include <windows.h>

// The first line of an S-record text that may not be loaded.
struct SRecordFault {
    int nLine = 0;       // 1-based; 0 while nothing is wrong
    CString strReason;   // what is wrong with the line
};

// A firmware file that could not be opened, or not read to its end.
class CFirmwareFileError {
public:
    enum Step { Open, Read };
    CFirmwareFileError(Step step, DWORD dwCode) : m_Step(step), m_dwCode(dwCode) {}
    Step GetStep() const { return m_Step; }
    // The system's error code of the failed call.
    DWORD GetCode() const { return m_dwCode; }

private:
    Step m_Step;
    DWORD m_dwCode;
};

// A firmware file refused before any of it was used: its first bad line.
class CSRecordFileError {
public:
    explicit CSRecordFileError(const SRecordFault& fault) : m_Fault(fault) {}
    const SRecordFault& GetFault() const { return m_Fault; }

private:
    SRecordFault m_Fault;
};

// A data record whose hex text does not convert into its bytes.
class CRecordDecodeError {
public:
    enum Step {
        Frame,      // odd number of digits, or a count or checksum that cannot be read
        Digit,      // a data digit other than 0-9 and A-F
        Checksum,   // the bytes do not add up to the record's checksum
    };
    CRecordDecodeError(Step step, DWORD dwAddress) : m_Step(step), m_dwAddress(dwAddress) {}
    Step GetStep() const { return m_Step; }
    // The record's start address.
    DWORD GetAddress() const { return m_dwAddress; }

private:
    Step m_Step;
    DWORD m_dwAddress;
};

// The address of a flash region that the map does not have.
class CFlashRegionError {
public:
    explicit CFlashRegionError(int nIndex) : m_nIndex(nIndex) {}
    int GetIndex() const { return m_nIndex; }

private:
    int m_nIndex;
};
