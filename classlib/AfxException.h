#pragma once
// Exceptions of the class library. They are thrown as heap pointers and
// deleted by whoever catches them (Delete), as the code built on this
// library expects.
#include <windows.h>

class CException {
public:
    CException() = default;
    CException(const CException&) = delete;
    CException& operator=(const CException&) = delete;
    virtual ~CException() = default;
    void Delete() { delete this; }
};

// Ends an action whose failure the user has already been told about; window
// procedures and UpdateData swallow it without a message.
class CUserException : public CException {
};

[[noreturn]] void AfxThrowUserException();

// Called inside the catch block of a window procedure for an exception that
// is not a CException (a rethrow inside the filter identifies it). The
// library never lets an exception leave a window procedure; the default
// filter only notes it in the debugger output.
typedef void (*AFX_WNDPROC_EXCEPTION_FILTER)(HWND hWnd, UINT message);
AFX_WNDPROC_EXCEPTION_FILTER AfxSetWndProcExceptionFilter(AFX_WNDPROC_EXCEPTION_FILTER pfn);

// The library's own last-resort handling of an exception that reached a
// window procedure; call only from inside a catch block.
void AfxHandleWndProcException(HWND hWnd, UINT message);
