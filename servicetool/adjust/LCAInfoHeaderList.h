#pragma once
// The measured light-guide lines: per entry (one resolution and colour
// mode) the head of its stored blocks, its line and the analog values it
// was measured with.
#include "AnalogSet.h"
#include "CPtrList.h"
#include "SumBuf.h"

#include <windows.h>

// Head of one stored line, little-endian as the device reads it.
#pragma pack(push, 1)
struct DokotaiBlockHead {
    WORD wHeadLength;     // 34
    WORD wSide;           // 0 front, 1 back
    WORD wImageType;      // 1 gray, 3 colour
    WORD wBits;           // 16
    DWORD dwScale;        // the value standing for a ratio of 1 (files: 4096)
    DWORD dwPixels;       // per plane line
    DWORD dwLineBytes;    // per plane line (files: pixels x 2)
    DWORD dwDataBytes;    // after the head (files: values x 2)
    WORD wResolution;     // dpi
    WORD wOne;            // 1
    DWORD dwSmoothed;     // 1: the smoothed ratio
    BYTE byDropout;       // the entry's colour options
    BYTE byEmphasis;
};
#pragma pack(pop)
static_assert(sizeof(DokotaiBlockHead) == 34, "the stored head is 34 bytes");

class CLCAInfoHeaderList {
public:
    CLCAInfoHeaderList();
    virtual ~CLCAInfoHeaderList();
    CLCAInfoHeaderList(const CLCAInfoHeaderList&) = delete;
    CLCAInfoHeaderList& operator=(const CLCAInfoHeaderList&) = delete;

    // Appends copies of all three; FALSE (nothing appended) when memory ran
    // out.
    BOOL AddEntry(const DokotaiBlockHead& head, const CSumBuf& line, const tagANALOGSET& set);
    // Entry nIndex; outside the list a CCmdError with error number 160.
    CSumBuf& GetData(int nIndex) const;
    DokotaiBlockHead& GetHeader(int nIndex) const;
    tagANALOGSET& GetAnalogSet(int nIndex) const;
    int GetCount() const { return (int)m_listHead.GetCount(); }
    void RemoveAll();

private:
    void* EntryAt(const CPtrList& list, int nIndex) const;

    CPtrList m_listHead;
    CPtrList m_listData;
    CPtrList m_listAnalog;
};
