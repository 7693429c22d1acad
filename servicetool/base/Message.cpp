/*
 * Answers GetType with the enum code for the start, end, page, long and string records, and
 * GetCode with their code field.
 */
#include "Message.h"

CMessage::~CMessage() = default;

int CMessageLong::GetType() const { return MSGTYPE_LONG; }
int CMessageLong::GetCode() const { return code; }

int CMessageString::GetType() const { return MSGTYPE_STRING; }
int CMessageString::GetCode() const { return code; }

int CMessageStart::GetType() const { return MSGTYPE_START; }
int CMessageEnd::GetType() const { return MSGTYPE_END; }
int CMessagePageStart::GetType() const { return MSGTYPE_PAGESTART; }
int CMessagePageEnd::GetType() const { return MSGTYPE_PAGEEND; }
