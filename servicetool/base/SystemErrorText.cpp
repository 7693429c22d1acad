/*
 * Builds the failure text from the path (or nothing), a CRLF, then the system's message for the
 * code, or "Error" when the system gives none.
 */
#include "SystemErrorText.h"

CString SystemErrorText(DWORD dwError, const char* pszPath)
{
    char text[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, dwError, 0, text,
                   (DWORD)sizeof text, nullptr);
    CString message(pszPath ? pszPath : "");
    message += "\r\n";
    message += text[0] ? text : "Error";
    return message;
}
