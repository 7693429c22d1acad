#pragma once
// The adjustment runner's texts: the run-number prefix and the newest
// progress record waiting in the scanner's queue.
#include "CString.h"

class CScanner;

// "No.<n>\n\n" before the text when nNumber is non-zero.
CString NumberedText(int nNumber, const char* pszText);

// Takes and deletes every waiting progress record; TRUE with its text when
// the newest is a string record, FALSE (strText untouched) otherwise.
BOOL TakeNewestProgress(CScanner& scanner, CString& strText);
