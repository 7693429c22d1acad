#pragma once
// Records that worker threads and dialogs pass to each other through
// CMessageQueue. Every record lives on the heap and is deleted by whoever
// takes it, through the virtual destructor of CMessage.
#include "CString.h"

// Type codes answered by CMessage::GetType. 3 and 10 are unused.
enum : int {
    MSGTYPE_START = 0,      // CMessageStart
    MSGTYPE_END = 1,        // CMessageEnd
    MSGTYPE_LONG = 2,       // CMessageLong
    MSGTYPE_CMDERROR = 4,   // CCmdError
    MSGTYPE_BUFFER = 5,     // CMsgBuffer and every block or page built on it
    MSGTYPE_ADDRESS = 6,    // CAddressData
    MSGTYPE_IMAGE = 7,      // CMessageImage
    MSGTYPE_PAGESTART = 8,  // CMessagePageStart
    MSGTYPE_PAGEEND = 9,    // CMessagePageEnd
    MSGTYPE_STRING = 11,    // CMessageString
};

// Codes of CMessageString records.
enum : int {
    MSGCODE_STATUSTEXT = 56,  // status line for the user
    MSGCODE_STATUSTEXT2 = 57, // second status line of the firmware load
};

class CMessage {
public:
    virtual ~CMessage();
    // Note the const: an override without it would hide this one and the
    // record would answer its base's type.
    virtual int GetType() const = 0;
};

// Base of the records that carry a code beside their payload.
class CMessageAny : public CMessage {
public:
    virtual int GetCode() const = 0;
};

struct tagMESSAGELONG {
    int code;
    int value;
};

class CMessageLong : public CMessageAny, public tagMESSAGELONG {
public:
    CMessageLong(int nCode, int nValue) : tagMESSAGELONG{nCode, nValue} {}
    int GetType() const override;
    int GetCode() const override;
};

struct tagMESSAGESTRING {
    int code;
};

// The text is the CString base; a null text gives an empty string.
class CMessageString : public CMessageAny, public CString, public tagMESSAGESTRING {
public:
    CMessageString(int nCode, const char* pszText)
        : CString(pszText), tagMESSAGESTRING{nCode} {}
    int GetType() const override;
    int GetCode() const override;
};

class CMessageStart : public CMessage {
public:
    int GetType() const override;
};

class CMessageEnd : public CMessage {
public:
    int GetType() const override;
};

class CMessagePageStart : public CMessage {
public:
    int GetType() const override;
};

class CMessagePageEnd : public CMessage {
public:
    int GetType() const override;
};
