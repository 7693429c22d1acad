/*
 * Turns raw INQUIRY bytes and device codes into display strings. FieldText copies a byte range up
 * to a zero byte or the end of the reply, and the INQUIRY helpers choose its ranges. The remaining
 * functions map a diagnostic code, an area name or a product string to fixed texts.
 */
#include "ScannerTexts.h"

#include "DevicePages.h"
#include "Localization.h"

namespace {

CString FieldText(const BYTE* p, size_t nFirst, size_t nCount, size_t nLength)
{
    CString s;
    // Stops at whichever comes first: the end of the field, the end of the reply or a zero byte.
    // With nLength 34, only revision bytes 32-33 are taken.
    for (size_t i = nFirst; i < nFirst + nCount && i < nLength && p[i] != 0; ++i)
        s += (char)p[i];
    return s;
}

} // namespace

CString InquiryProductText(const BYTE* pInquiry, size_t nLength)
{
    return FieldText(pInquiry, InquiryData::Vendor, InquiryData::Size - InquiryData::Vendor, nLength);
}

CString InquiryRevisionText(const BYTE* pInquiry, size_t nLength)
{
    return FieldText(pInquiry, InquiryData::Revision, InquiryData::RevisionLength, nLength);
}

BOOL IsBootRevisionText(const CString& strRevision)
{
    const int n = strRevision.GetLength();
    return n > 0 && strRevision[n - 1] == 'B';
}

CString InquiryTextWithoutRevision(const CString& strProduct)
{
    // Keeps the characters before the revision offset, then trims the trailing blanks.
    CString s = strProduct.Left((int)(InquiryData::Revision - InquiryData::Vendor));
    s.TrimRight();
    return s;
}

CString HardwareErrorDetail(DWORD dwCode)
{
    static const struct {
        DWORD code;
        const char* text;
    } kParts[] = {
        {0xE20, "Main Motor Error"},
        {0xE30, "Pickup Motor Error"},
        {0xE35, "FlatBet Motor Error"},
        {0xE44, "USS Non Response Error"},
    };
    // Code 0 means no error; an unknown code prints as hex, so 0xE21 gives "E21".
    if (dwCode == 0)
        return CString();
    for (const auto& part : kParts) {
        if (part.code == dwCode)
            return TranslateString(part.text);
    }
    CString s;
    s.Format("%X", (unsigned)dwCode);
    return s;
}

CString FirmwarePartNumber(const char* pszArea, const CString& strProduct)
{
    // The area "MAIN" gets a fixed text whatever the product. Otherwise the trimmed characters
    // 8-23 pick one of two known part numbers, and any other product gets the generic pattern.
    if (pszArea && CString(pszArea) == "MAIN")
        return "QK2-????";
    if (strProduct.GetLength() < 24)
        return CString();
    CString product = strProduct.Mid(8, 16);
    product.Trim();
    if (product == "TX-7740C")
        return "QJ7-2273";
    if (product == "TX-7720C")
        return "QJ7-2291";
    return "QJ7-????";
}
