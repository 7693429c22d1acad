#include "AddressDataList.h"
#include "HandleOwner.h"
#include <cstring>
#include <string>

namespace {

const char CtrlZ = '\x1A';

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsBlankText(const char* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (!IsBlank(p[i]))
            return false;
    return true;
}

// Address bytes of a record type; 0 for a type that is no record.
int AddressBytes(char type)
{
    switch (type) {
    case '0': case '1': case '5': case '9': return 2;
    case '2': case '6': case '8': return 3;
    case '3': case '7': return 4;
    default: return 0;
    }
}

int ByteAt(const char* p)
{
    return HexDigitValue(p[0]) << 4 | HexDigitValue(p[1]);
}

// What is wrong with one line (its line end removed), or an empty text.
// Counts the data records, which an S5 or S6 record must match.
CString CheckLine(const char* p, size_t n, DWORD& dwDataRecords)
{
    CString why;
    if (IsBlankText(p, n))
        return why;
    if (p[0] != 'S') {
        why = "the line is no S-record";
        return why;
    }
    if (n < 2) {
        why = "the line ends after \"S\"";
        return why;
    }
    if (p[1] == '4') {
        why = "record type S4 is reserved";
        return why;
    }
    const int nAddress = AddressBytes(p[1]);
    if (nAddress == 0) {
        why.Format("unknown record type (character 0x%02X)", (unsigned)(BYTE)p[1]);
        return why;
    }
    for (size_t i = 2; i < n; ++i) {
        if (HexDigitValue(p[i]) < 0) {
            why.Format("character 0x%02X at column %u is no hexadecimal digit", (unsigned)(BYTE)p[i],
                       (unsigned)(i + 1));
            return why;
        }
    }
    if (n < 4) {
        why = "the line ends before its count byte";
        return why;
    }
    const size_t nCount = (size_t)ByteAt(p + 2);
    if ((n - 4) != nCount * 2) {
        why.Format("count byte %02X announces %u bytes, the line holds %u hex digits after it", (unsigned)nCount,
                   (unsigned)nCount, (unsigned)(n - 4));
        return why;
    }
    if (nCount < (size_t)nAddress + 1) {
        why.Format("count byte %02X is too small for the address and checksum", (unsigned)nCount);
        return why;
    }
    unsigned sum = 0;
    for (size_t i = 2; i < n; i += 2)
        sum += (unsigned)ByteAt(p + i);
    if ((sum & 0xFF) != 0xFF) {
        why.Format("checksum %02X does not fit the record (expected %02X)", (unsigned)ByteAt(p + n - 2),
                   (unsigned)((ByteAt(p + n - 2) + 0xFF - sum) & 0xFF));
        return why;
    }
    DWORD dwAddress = 0;
    for (int i = 0; i < nAddress; ++i)
        dwAddress = dwAddress << 8 | (DWORD)ByteAt(p + 4 + 2 * i);
    switch (p[1]) {
    case '1': case '2': case '3':
        // The data digits are converted with upper-case digits only.
        for (size_t i = 4 + 2 * (size_t)nAddress; i + 2 < n; ++i) {
            if (p[i] >= 'a' && p[i] <= 'f') {
                why.Format("lower-case hex digit at column %u in the data", (unsigned)(i + 1));
                return why;
            }
        }
        ++dwDataRecords;
        break;
    case '5': case '6':
        if (dwAddress != dwDataRecords) {
            why.Format("record count %lu, but %lu data records before it", (unsigned long)dwAddress,
                       (unsigned long)dwDataRecords);
            return why;
        }
        break;
    default:
        break;
    }
    return why;
}

// Calls fn(line, length, number) for every line of the text: LF ends a
// line, a CR before it is dropped; a last line without LF counts.
template <typename Fn>
void ForEachLine(const char* pText, size_t nLength, Fn fn)
{
    int nLine = 0;
    size_t pos = 0;
    while (pos < nLength) {
        const char* nl = static_cast<const char*>(memchr(pText + pos, '\n', nLength - pos));
        const size_t end = nl ? (size_t)(nl - pText) : nLength;
        size_t lineEnd = end;
        if (lineEnd > pos && pText[lineEnd - 1] == '\r')
            --lineEnd;
        if (!fn(pText + pos, lineEnd - pos, ++nLine))
            return;
        pos = end + 1;
    }
}

// Length of the text before its first Ctrl-Z.
size_t TextEnd(const char* pText, size_t nLength)
{
    const void* eof = memchr(pText, CtrlZ, nLength);
    return eof ? (size_t)(static_cast<const char*>(eof) - pText) : nLength;
}

} // namespace

bool CheckSRecordText(const char* pText, size_t nLength, SRecordFault& fault)
{
    fault = SRecordFault();
    const size_t nEnd = TextEnd(pText, nLength);
    DWORD dwDataRecords = 0;
    int nLines = 0;
    int nEndRecordLine = 0;
    char lastType = 0;  // record type of the last line that is not blank
    ForEachLine(pText, nEnd, [&](const char* p, size_t n, int nLine) {
        nLines = nLine;
        CString why = CheckLine(p, n, dwDataRecords);
        if (why.IsEmpty() && !IsBlankText(p, n)) {
            lastType = p[1];
            if (nEndRecordLine)
                why.Format("record after the end record of line %d", nEndRecordLine);
            else if (p[1] == '7' || p[1] == '8' || p[1] == '9')
                nEndRecordLine = nLine;
        }
        if (why.IsEmpty())
            return true;
        fault.nLine = nLine;
        fault.strReason = why;
        return false;
    });
    if (fault.nLine)
        return false;
    // Padding after the end mark is blanks and further Ctrl-Z; anything else
    // is a file that goes on after a stray end mark.
    for (size_t i = nEnd; i < nLength; ++i) {
        if (pText[i] != CtrlZ && !IsBlank(pText[i])) {
            int nLine = 1;
            for (size_t j = 0; j < nEnd; ++j)
                nLine += pText[j] == '\n';
            fault.nLine = nLine;
            fault.strReason = "text after the end-of-file mark (Ctrl-Z)";
            return false;
        }
    }
    // A file cut at a line end reads as sound line by line; only its last
    // record tells that nothing is missing: an end record, or a count record
    // (which CheckLine matched against the data records before it). Tools
    // such as srec_cat end a file in its count record unless given a start
    // address.
    const bool bEndRecord = nEndRecordLine != 0;
    const bool bCountRecord = lastType == '5' || lastType == '6';
    if (!bEndRecord && !bCountRecord) {
        fault.nLine = nLines > 0 ? nLines : 1;
        fault.strReason.Format("the file ends after %d lines, its last record neither an end record (S7, S8 or S9) "
                               "nor a count record (S5 or S6)",
                               nLines);
        return false;
    }
    return true;
}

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
    CHandle h(CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.IsValid())
        throw CFirmwareFileError(CFirmwareFileError::Open, GetLastError());

    std::string text;
    char buf[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(h, buf, sizeof buf, &got, nullptr)) {
            // Half a firmware image must not pass for a whole one.
            throw CFirmwareFileError(CFirmwareFileError::Read, GetLastError());
        }
        if (got == 0)
            break;
        text.append(buf, got);
    }
    h.Close();

    // A damaged file must fail here, before any of it reaches the flash.
    SRecordFault fault;
    if (!CheckSRecordText(text.data(), text.size(), fault))
        throw CSRecordFileError(fault);

    // Text mode as the C runtime reads it: Ctrl-Z ends the file, CR LF
    // ends a line as LF does.
    DWORD total = 0;
    ForEachLine(text.data(), TextEnd(text.data(), text.size()), [&](const char* p, size_t n, int) {
        CAddressDataEx* block = new CAddressDataEx(FALSE);
        block->Parse(p, (int)n);
        total += (DWORD)(block->GetHexLength() / 2);
        AddTail(block);
        return true;
    });
    return total;
}
