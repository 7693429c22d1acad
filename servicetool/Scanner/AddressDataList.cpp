#include "AddressDataList.h"
#include <string>

CAddressDataList::~CAddressDataList()
{
    DeleteAll();
}

void CAddressDataList::DeleteAt(POSITION pos)
{
    CAddressData* p = static_cast<CAddressData*>(GetAt(pos));
    RemoveAt(pos);
    delete p;
}

void CAddressDataList::DeleteAll()
{
    while (!IsEmpty())
        delete static_cast<CAddressData*>(RemoveHead());
}

DWORD CAddressDataList::Load(const char* pszPath)
{
    HANDLE h = CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw (unsigned long)GetLastError();

    std::string text;
    char buf[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(h, buf, sizeof buf, &got, nullptr)) {
            // Half a firmware image must not pass for a whole one.
            const DWORD err = GetLastError();
            CloseHandle(h);
            throw (unsigned long)err;
        }
        if (got == 0)
            break;
        text.append(buf, got);
    }
    CloseHandle(h);

    // Text mode as the C runtime reads it: Ctrl-Z ends the file, CR LF
    // ends a line as LF does.
    const size_t eof = text.find('\x1A');
    if (eof != std::string::npos)
        text.resize(eof);

    DWORD total = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string::npos ? text.size() : nl;
        size_t lineEnd = end;
        if (lineEnd > pos && text[lineEnd - 1] == '\r')
            --lineEnd;
        CAddressDataEx* block = new CAddressDataEx(FALSE);
        block->Parse(text.data() + pos, (int)(lineEnd - pos));
        total += (DWORD)(block->GetHexLength() / 2);
        AddTail(block);
        pos = end + 1;
    }
    return total;
}
