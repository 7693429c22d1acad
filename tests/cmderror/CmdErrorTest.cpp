/*
 * Checks how CCmdError turns fixed-format SCSI sense data, plain error numbers and texts into
 * messages, how translations from a localisation table change them, and how the sense accessors
 * read the stored bytes. Sense builds the 14 sense bytes, MessageOf wraps them in a CCmdError and
 * reads its message, and LoadLoc encodes a table as UTF-16 bytes for GetLocText. The fixture picks
 * language 1031 and loads a table with only language lines before each test and clears it after.
 * The SENSE_* names expand to a key, ASC and ASCQ, since MessageOf takes three ints.
 */
#include "CmdError.h"
#include "SenseCodes.h"
#include "Localization.h"
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>

namespace {

// 14 bytes of fixed-format sense data.
std::vector<BYTE> Sense(int key, int asc, int ascq, BYTE extra2 = 0, DWORD info = 0)
{
    std::vector<BYTE> s(14, 0);
    // 0x70: fixed format, current error.
    s[0] = 0x70;
    // The key sits in the low bits of byte 2; extra2 adds flag bits there, such as the 0x20 that
    // SenseAccessors passes and reads back as IsIncorrectLength.
    s[2] = (BYTE)(key | extra2);
    // Information field big-endian in bytes 3 to 6: 0x01020304 gives 01 02 03 04.
    s[3] = (BYTE)(info >> 24);
    s[4] = (BYTE)(info >> 16);
    s[5] = (BYTE)(info >> 8);
    s[6] = (BYTE)info;
    // Additional length 6 covers bytes 8 to 13, for 14 bytes in all.
    s[7] = 6;
    s[12] = (BYTE)asc;
    s[13] = (BYTE)ascq;
    return s;
}

CString MessageOf(int key, int asc, int ascq)
{
    std::vector<BYTE> s = Sense(key, asc, ascq);
    CCmdError e(s.data(), (int)s.size());
    return e.GetErrorMessage();
}

void LoadLoc(const std::wstring& text)
{
    std::string bytes;
    for (wchar_t c : text) {
        if (c == L'\n') {
            bytes += std::string("\r\0\n\0", 4);
            continue;
        }
        // Each character becomes two little-endian bytes, and a line break becomes a CR LF pair in
        // the same encoding.
        bytes += (char)(c & 0xFF);
        bytes += (char)(c >> 8);
    }
    // An assertion in a void helper ends only the helper, not the calling test.
    ASSERT_TRUE(GetLocText().LoadFromMemory(bytes.data(), bytes.size()));
}

class CmdErrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 1031 matches the German line of the table; with no translations in it every text stays
        // English.
        SetCurrentLanguage(1031);
        // A table with a line, so that no .LOC file is probed for.
        LoadLoc(L"1033=English\n1031=German\n");
    }
    void TearDown() override { GetLocText().Clear(); }
};

} // namespace

// Under keys 3 and 5 an unlisted ASC/ASCQ shows as "Unknown error." with key, ASC and ASCQ in
// decimal, such as 3-128-3 for 0x80/0x03. Key 4 gives the hardware text for any ASC, and other
// keys give plain "Unknown error.".
TEST_F(CmdErrorTest, EverySenseTableRow)
{
    struct Row {
        int key, asc, ascq;
        const char* text;
    } rows[] = {
        {3, 0x3A, 0x00, "No page was found in the feeder."},
        {3, 0x60, 0x00, "Lamp was over."},
        {3, 0x80, 0x00, "Paper jammed in scanner; clear paper and continue."},
        {3, 0x80, 0x01, "Scanner cover is open."},
        {3, 0x80, 0x02, "Paper jammed in scanner; clear paper and continue."},
        {3, 0x80, 0x03, "Unknown error. 3-128-3"},
        {3, 0x00, 0x00, "Unknown error. 3-0-0"},
        {4, 0x00, 0x00, "Scanner hardware problem."},
        {4, 0x80, 0x04, "Scanner hardware problem."},
        {5, 0x1A, 0x00, "Paramater list length error."},
        {5, 0x20, 0x00, "Invalid operation code"},
        {5, 0x24, 0x00, "Invalid cdb"},
        {5, 0x26, 0x00, "Invalid field in parameter list."},
        {5, 0x2C, 0x00, "Command sequence error."},
        {5, 0x2C, 0x01, "Too many Windows specified."},
        {5, 0x3A, 0x00, "No page was found in the feeder."},
        {5, 0x2C, 0x02, "Unknown error. 5-44-2"},
        {5, 0x24, 0x01, "Unknown error. 5-36-1"},
        {0, 0x00, 0x00, "Unknown error."},
        {2, 0x04, 0x01, "Unknown error."},
        {6, 0x29, 0x00, "Unknown error."},
        {15, 0x3A, 0x00, "Unknown error."},
    };
    for (const Row& r : rows)
        EXPECT_STREQ(r.text, MessageOf(r.key, r.asc, r.ascq)) << r.key << " " << r.asc << " " << r.ascq;
}

TEST_F(CmdErrorTest, TableTextsAreTranslatedButTheNumericFormIsNot)
{
    // Each entry is an English line and its German line, separated from the next entry by an empty
    // line.
    LoadLoc(L"1033=English\n1031=German\n\n"
            L"English=Lamp was over.\nGerman=Lampe verbraucht.\n\n"
            L"English=Unknown error.\nGerman=Unbekannter Fehler.\n\n"
            L"English=Scanner cover is open.\nGerman=%s%s%n offen\n\n"
            L"English=Unknown error. %d-%d-%d\nGerman=Fehler %d\n");
    EXPECT_STREQ("Lampe verbraucht.", MessageOf(SENSE_LAMP_OVER));
    // Key 9 has no row, so it gets the plain unknown text, which is translated.
    EXPECT_STREQ("Unbekannter Fehler.", MessageOf(9, 0, 0));
    // The numeric form stays English although the table holds a German entry for it.
    EXPECT_STREQ("Unknown error. 3-128-3", MessageOf(3, 0x80, 3));
    // A translation with format characters is shown as it is.
    EXPECT_STREQ("%s%s%n offen", MessageOf(SENSE_COVER_OPEN));
}

TEST_F(CmdErrorTest, DetailIsAppendedToEveryKindOfMessage)
{
    // Detail text follows the message after " - " for sense, number and text errors alike.
    std::vector<BYTE> s = Sense(SENSE_HARDWARE_DIAGNOSTIC);
    CCmdError sense(s.data(), (int)s.size());
    sense.SetDetail("Main Motor Error");
    EXPECT_STREQ("Scanner hardware problem. - Main Motor Error", sense.GetErrorMessage());

    CCmdError number(7);
    EXPECT_STREQ("Unknown error.", number.GetErrorMessage());
    number.SetDetail("E20");
    EXPECT_STREQ("Unknown error. - E20", number.GetErrorMessage());

    CCmdError text("Data Compare Error");
    EXPECT_STREQ("Data Compare Error", text.GetErrorMessage());
    text.SetDetail("%s");
    // The detail is appended as it is, so "%s" is not expanded.
    EXPECT_STREQ("Data Compare Error - %s", text.GetErrorMessage());

    s = Sense(3, 0x80, 0x03);
    CCmdError numeric(s.data(), (int)s.size());
    numeric.SetDetail("x");
    EXPECT_STREQ("Unknown error. 3-128-3 - x", numeric.GetErrorMessage());

    CCmdError empty;
    EXPECT_STREQ("Unknown error.", empty.GetErrorMessage());
}

TEST_F(CmdErrorTest, RequestImageShowsSenseOnlyForACompletedRequest)
{
    // A request image: byte 1 holds the request status and the sense bytes start at offset 64.
    BYTE image[80] = {};
    std::vector<BYTE> s = Sense(SENSE_COVER_OPEN);
    memcpy(image + 64, s.data(), s.size());
    for (int status : {1, 4}) {
        image[1] = (BYTE)status;
        CCmdError e(image);
        EXPECT_TRUE(e.HasSense());
        EXPECT_STREQ("Scanner cover is open.", e.GetErrorMessage()) << status;
    }
    // Any other status keeps the sense but shows only the plain unknown text.
    for (int status : {0, 2, 0x80}) {
        image[1] = (BYTE)status;
        CCmdError e(image);
        EXPECT_TRUE(e.HasSense());
        EXPECT_STREQ("Unknown error.", e.GetErrorMessage()) << status;
    }
}

TEST(CmdError, SenseAccessors)
{
    std::vector<BYTE> s = Sense(SENSE_TOO_MANY_WINDOWS, 0x20, 0x01020304);
    CCmdError e(s.data(), (int)s.size());
    // Built from sense bytes, the error holds an 80-byte image with the sense at 64 and request
    // status 4.
    EXPECT_EQ(80, e.GetSize());
    EXPECT_EQ(4, e.GetRequestStatus());
    EXPECT_EQ(5, e.GetSenseKey());
    EXPECT_EQ(0x2C, e.GetASC());
    EXPECT_EQ(0x01, e.GetASCQ());
    // ASC in the high byte and ASCQ in the low one: 0x2C and 0x01 give 0x2C01.
    EXPECT_EQ(0x2C01, e.GetASCAndQualifier());
    EXPECT_EQ(0x01020304u, e.GetSenseInformation());
    EXPECT_TRUE(e.IsIncorrectLength());
    EXPECT_TRUE(e.IsSense(SENSE_TOO_MANY_WINDOWS));
    EXPECT_TRUE(e.IsSense(5, 0x2C01));
    EXPECT_FALSE(e.IsSense(SENSE_COMMAND_SEQUENCE_ERROR));
    EXPECT_FALSE(e.IsSense(3, 0x2C01));

    BYTE out[16];
    memset(out, 0xAA, sizeof(out));
    // Without a length GetSense copies the whole 16-byte sense area and returns the buffer.
    EXPECT_EQ(out, e.GetSense(out));
    EXPECT_EQ(0, memcmp(out, s.data(), 14));
    EXPECT_EQ(0, out[14]); // the two unused bytes of the sense area
    EXPECT_EQ(0, memcmp(e.GetSense(), s.data(), 14));

    // A caller's 14-byte buffer gets 14 bytes, not the whole area.
    BYTE small[15];
    memset(small, 0xAA, sizeof(small));
    e.GetSense(small, 14);
    EXPECT_EQ(0xAA, small[14]);

    // More than 16 sense bytes: only the area is filled.
    std::vector<BYTE> big(40, 0x11);
    // Only the first 16 of the 40 bytes go in, at 64 to 79; byte 63 stays zero.
    CCmdError b(big.data(), (int)big.size());
    EXPECT_EQ(80, b.GetSize());
    EXPECT_EQ(0x11, b.GetAt(79));
    EXPECT_EQ(0x11, b.GetAt(64));
    EXPECT_EQ(0, b.GetAt(63));
}

TEST(CmdError, ErrorsWithoutSenseAnswerZero)
{
    CCmdError number(0x12345678);
    // A number error holds just the four bytes of the number.
    EXPECT_EQ(4, number.GetSize());
    EXPECT_EQ(0x12345678, number.GetErrorNumber());
    CCmdError text("Data Compare Error");
    CCmdError empty;
    for (CCmdError* e : {&number, &text, &empty}) {
        EXPECT_FALSE(e->HasSense());
        EXPECT_EQ(0, e->GetSenseKey());
        EXPECT_EQ(0, e->GetASCAndQualifier());
        EXPECT_EQ(0u, e->GetSenseInformation());
        EXPECT_FALSE(e->IsIncorrectLength());
        EXPECT_FALSE(e->IsSense(0, 0, 0));
        BYTE out[16];
        memset(out, 0xAA, sizeof(out));
        // Without sense GetSense returns null but still zeroes the first 14 bytes of the buffer.
        EXPECT_EQ(nullptr, e->GetSense(out));
        EXPECT_EQ(0, out[0]);
        EXPECT_EQ(0, out[13]);
        EXPECT_EQ(0xAA, out[14]); // only 14 bytes are zeroed
    }
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_STREQ("Data Compare Error", text.GetText());
}

TEST(CmdError, ClearKeepsTheDetail)
{
    std::vector<BYTE> s = Sense(4, 0, 0);
    CCmdError e(s.data(), (int)s.size());
    e.SetDetail("Pickup Motor Error");
    // Clear drops the sense and the text but not the detail.
    e.Clear();
    EXPECT_FALSE(e.HasSense());
    EXPECT_STREQ("Pickup Motor Error", e.GetDetail());
    CCmdError t("text");
    t.Clear();
    EXPECT_STREQ("", t.GetText());
}

TEST(CmdError, IsARecordOfType4DeletedThroughItsBase)
{
    CMessage* m = new CCmdError("queued");
    EXPECT_EQ(4, m->GetType());
    ASSERT_NE(nullptr, dynamic_cast<CCmdError*>(m));
    // Deleting through CMessage* relies on the CMessage destructor being virtual.
    delete m;
    // Thrown and caught as a pointer, as the transports do.
    try {
        throw new CCmdError(3);
    } catch (CCmdError* e) {
        // A CCmdError thrown as a pointer belongs to the catcher, which must delete it; the
        // unique_ptr does that.
        std::unique_ptr<CCmdError> owned(e);
        EXPECT_EQ(3, owned->GetErrorNumber());
    }
}
