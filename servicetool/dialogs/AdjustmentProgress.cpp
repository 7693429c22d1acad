/*
 * Builds the numbered runner text and drains the scanner's progress queue, keeping only the last
 * record.
 */
#include "AdjustmentProgress.h"

#include "Message.h"
#include "Scanner.h"

#include <memory>

CString NumberedText(int nNumber, const char* pszText)
{
    CString text;
    if (nNumber)
        text.Format("No.%d\n\n", nNumber);
    return text + (pszText ? pszText : "");
}

BOOL TakeNewestProgress(CScanner& scanner, CString& strText)
{
    std::unique_ptr<CMessage> newest;
    // Each reset frees the record before it: with three waiting, two are deleted and the third is
    // kept.
    while (CMessage* pMsg = scanner.PeekProgress())
        newest.reset(pMsg);
    if (!newest || newest->GetType() != MSGTYPE_STRING)
        return FALSE;
    strText = static_cast<const CString&>(*static_cast<CMessageString*>(newest.get()));
    return TRUE;
}
