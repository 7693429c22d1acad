// What the scanner object derives from the device's answers, without a device.
#include "ScannerTexts.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct PartCase {
    const char* area;
    const char* product;  // INQUIRY bytes 8-35
    const char* expected;
};

TEST(FirmwarePartNumber, ByAreaAndProduct)
{
    const PartCase cases[] = {
        {"MAIN", "", "QK2-????"},
        {"MAIN", "TARVO   TX-7740C        1.00", "QK2-????"},
        {nullptr, "TARVO   TX-7740C        1.00", "QJ7-2273"},
        {"", "TARVO   TX-7720C        1.00", "QJ7-2291"},
        {"SUB", "TARVO   TX-7720C        1.00", "QJ7-2291"},
        {nullptr, "TARVO   TX-K480II       1.00", "QJ7-????"},
        {nullptr, "TARVO     TX-7740C      ", "QJ7-2273"},  // 24 characters, blanks both sides
        {nullptr, "TARVO   TX-7740C       ", ""},           // 23 characters: no product
        {nullptr, "", ""},
        {"main", "TARVO   TX-7740C        1.00", "QJ7-2273"},
    };
    for (const PartCase& c : cases) {
        SCOPED_TRACE(std::string(c.area ? c.area : "(null)") + " / " + c.product);
        EXPECT_STREQ(c.expected, FirmwarePartNumber(c.area, CString(c.product)));
    }
}

TEST(HardwareErrorDetail, CodeZeroHasNoDetailOthersShowHex)
{
    // Code 0 gives no text. Other codes show as upper-case hex without leading zeros, unless the
    // code has a name, as the ones below do.
    EXPECT_STREQ("", HardwareErrorDetail(0));
    EXPECT_STREQ("1234", HardwareErrorDetail(0x1234));
    EXPECT_STREQ("E21", HardwareErrorDetail(0xE21));
    EXPECT_STREQ("FFFFFFFF", HardwareErrorDetail(0xFFFFFFFF));
    // Without a translation table the English names stand.
    EXPECT_STREQ("Main Motor Error", HardwareErrorDetail(0xE20));
    EXPECT_STREQ("Pickup Motor Error", HardwareErrorDetail(0xE30));
    EXPECT_STREQ("FlatBet Motor Error", HardwareErrorDetail(0xE35));
    EXPECT_STREQ("USS Non Response Error", HardwareErrorDetail(0xE44));
}

TEST(InquiryText, CutAtZeroAndAtTheReplysEnd)
{
    BYTE reply[36];
    memset(reply, 0, sizeof reply);
    // The product text is reply bytes 8 to 35 and the revision is bytes 32 to 35; both stop at the
    // first zero.
    memcpy(reply + 8, "TARVO   TX-K480II       1.0B", 28);
    EXPECT_STREQ("TARVO   TX-K480II       1.0B", InquiryProductText(reply, sizeof reply));
    EXPECT_STREQ("1.0B", InquiryRevisionText(reply, sizeof reply));

    // A zero at byte 20 cuts the product text to 12 characters.
    reply[20] = 0;
    EXPECT_STREQ("TARVO   TX-K", InquiryProductText(reply, sizeof reply));
    // A short reply is never read past its end.
    EXPECT_STREQ("TARVO   TX-K", InquiryProductText(reply, 20));
    // A 34-byte reply yields only the two revision bytes it holds, and a reply that ends at byte 8
    // has none.
    EXPECT_STREQ("1.", InquiryRevisionText(reply, 34));
    EXPECT_STREQ("", InquiryRevisionText(reply, 8));
}

}  // namespace
