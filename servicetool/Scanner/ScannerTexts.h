#pragma once
// Texts the scanner object derives from what the device reports: the
// identification of an INQUIRY reply, the detail of a hardware error and
// the firmware part number of a product.
#include "CString.h"
#include <windows.h>

// INQUIRY bytes 8-35 (vendor, product, revision) and 32-35 (revision),
// each cut at the first zero byte; nLength is how many reply bytes exist.
CString InquiryProductText(const BYTE* pInquiry, size_t nLength);
CString InquiryRevisionText(const BYTE* pInquiry, size_t nLength);
// A revision the boot program reports ends in "B".
BOOL IsBootRevisionText(const CString& strRevision);
// The vendor and product of an InquiryProductText, without the revision
// and the blanks before it.
CString InquiryTextWithoutRevision(const CString& strProduct);

// Detail of a hardware error from the device's diagnostic code: empty for
// 0, the translated name of a known motor or sensor, else the code in hex.
CString HardwareErrorDetail(DWORD dwCode);

// Firmware part number for an area ("MAIN") or, without one, for the
// product of an INQUIRY text (characters 8-23); empty when the text is too
// short to hold a product.
CString FirmwarePartNumber(const char* pszArea, const CString& strProduct);
