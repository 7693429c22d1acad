/*
 * Maps each of the three sections to its ini key and its list of flash areas. From those it builds
 * the sums, their texts and the first mismatch against the reference texts.
 */
#include "ZentapChecksums.h"

namespace {

struct ZentapArea {
    DWORD dwStart;
    DWORD dwLength;
};

// Section 1 has four areas and sections 2 and 3 one each, so ReadZentapSections calls readArea six
// times in all.
const ZentapArea kSection1[] = {
    {0x10000000, 0x10000},
    {0x10010000, 0x60000},
    {0x10100000, 0x400000},
    {0x10500000, 0x300000},
};
const ZentapArea kSection2[] = {{0x10800000, 0x800000}};
const ZentapArea kSection3[] = {{0x11000000, 0x800000}};

struct ZentapSection {
    const char* pszIniKey;
    const ZentapArea* pAreas;
    size_t nAreas;
};

// Indexed by the section number less one.
const ZentapSection kSections[ZentapSectionCount] = {
    {"ZENTAP1", kSection1, sizeof kSection1 / sizeof kSection1[0]},
    {"ZENTAP2", kSection2, sizeof kSection2 / sizeof kSection2[0]},
    {"ZENTAP3", kSection3, sizeof kSection3 / sizeof kSection3[0]},
};

const ZentapSection* FindSection(int nSection)
{
    // Any number outside 1 to ZentapSectionCount gives null, which GetZentapIniKey turns into an
    // empty key.
    return nSection >= 1 && nSection <= ZentapSectionCount ? &kSections[nSection - 1] : nullptr;
}

} // namespace

const char* GetZentapIniKey(int nSection)
{
    const ZentapSection* p = FindSection(nSection);
    return p ? p->pszIniKey : "";
}

const char* GetZentapIniSection(BOOL bMac)
{
    return bMac ? "Firmware Version Check Mac" : "Firmware Version Check";
}

void ReadZentapSections(const std::function<DWORD(DWORD, DWORD)>& readArea, DWORD sums[ZentapSectionCount])
{
    for (int i = 0; i < ZentapSectionCount; ++i) {
        DWORD sum = 0;
        // DWORD addition wraps, so the section's sum is taken modulo 2^32.
        for (size_t a = 0; a < kSections[i].nAreas; ++a)
            sum += readArea(kSections[i].pAreas[a].dwStart, kSections[i].pAreas[a].dwLength);
        sums[i] = sum;
    }
}

CString FormatZentapChecksum(DWORD dwSum)
{
    CString text;
    // Gives eight lower-case digits, zero-padded: 0x1A2B becomes "00001a2b".
    text.Format("%08lx", (unsigned long)dwSum);
    return text;
}

int FindZentapMismatch(const CString shown[ZentapSectionCount], const CString expected[ZentapSectionCount])
{
    for (int i = 0; i < ZentapSectionCount; ++i) {
        CString a = shown[i], b = expected[i];
        // Both copies are upper-cased, so a shown "00001a2b" equals a reference "00001A2B".
        a.MakeUpper();
        b.MakeUpper();
        // i + 1 turns the table index into the section number.
        if (a.Compare(b) != 0)
            return i + 1;
    }
    return 0;
}

CString MakeZentapMismatchText(int nSection)
{
    CString text;
    // Section 2 gives "Zentap Section2 CheckSum MissMatch".
    text.Format("Zentap Section%d CheckSum MissMatch", nSection);
    return text;
}
