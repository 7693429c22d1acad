// The shared record: its name, its descriptor, opening before creating,
// the fields and their fallbacks.
#include "PluginFixture.h"
#include "SharedRecord.h"
#include "SvcSettings.h"

#include <aclapi.h>
#include <sddl.h>

namespace R = UserMessageSharedRecord;

namespace {

// This empty subclass gives these tests their own suite; in ZDK builds a macro renames it
// PluginRecordZdk.
class PluginRecord : public PluginTest {};

// The DACL's entries as "<sid>=<mask>".
std::vector<std::string> DaclEntries(HANDLE h, SE_OBJECT_TYPE type, bool* isProtected)
{
    std::vector<std::string> out;
    PACL dacl = NULL;
    PSECURITY_DESCRIPTOR sd = NULL;
    // On failure the result is empty and *isProtected is left untouched, so callers preset it.
    if (GetSecurityInfo(h, type, DACL_SECURITY_INFORMATION, NULL, NULL, &dacl, NULL, &sd) != ERROR_SUCCESS)
        return out;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(sd, &control, &revision);
    *isProtected = (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = NULL;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace)))
            continue;
        char* sid = NULL;
        ConvertSidToStringSidA(&ace->SidStart, &sid);
        char line[128];
        // Every entry is read through the access-allowed layout. Any other entry type is printed
        // with a "deny:" prefix.
        snprintf(line, sizeof line, "%s%s=%08lX", ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE ? "" : "deny:",
                 sid ? sid : "?", (unsigned long)ace->Mask);
        out.push_back(line);
        LocalFree(sid);
    }
    // The DACL points into sd, so sd is freed only after the loop.
    LocalFree(sd);
    return out;
}

TEST_F(PluginRecord, NameCarriesTheProduct)
{
#ifdef SVC_ZDK
    EXPECT_EQ(L"Global\\TX-K480 Shared Memory for UserMessage", WideOf(SharedRecordName()));
#else
    EXPECT_EQ(L"Global\\TX-G270 Shared Memory for UserMessage", WideOf(SharedRecordName()));
    SetIni(L"ProductName", L"TX-A100");
    EXPECT_EQ(L"Global\\TX-A100 Shared Memory for UserMessage", WideOf(SharedRecordName()));
#endif
}

TEST_F(PluginRecord, CreatedZeroFilledWithRestrictedDescriptor)
{
    ASSERT_TRUE(CreateSharedRecord());
    EXPECT_EQ(std::vector<BYTE>(96, 0), RecordBytes());
    // READ_CONTROL alone is enough to read the descriptor.
    CHandle h(OpenFileMappingW(READ_CONTROL, FALSE, RecordName().c_str()));
    ASSERT_TRUE(h.IsValid());
    bool isProtected = false;
    const std::vector<std::string> entries = DaclEntries(h, SE_KERNEL_OBJECT, &isProtected);
    char expected[3][64];
    // LocalSystem and Administrators get all section access, and Authenticated Users get read and
    // write. Both the exact order of entries and protection are checked.
    snprintf(expected[0], 64, "S-1-5-18=%08lX", (unsigned long)SECTION_ALL_ACCESS);
    snprintf(expected[1], 64, "S-1-5-32-544=%08lX", (unsigned long)SECTION_ALL_ACCESS);
    snprintf(expected[2], 64, "S-1-5-11=%08lX", (unsigned long)(FILE_MAP_READ | FILE_MAP_WRITE));
    EXPECT_EQ(std::vector<std::string>(expected, expected + 3), entries);
    EXPECT_TRUE(isProtected);
    for (const std::string& e : entries) {
        // A non-zero find means the entry does not start with that SID: Everyone (S-1-1-0) and
        // Anonymous (S-1-5-7) must get no entry.
        EXPECT_NE(0u, e.find("S-1-1-0=")) << "Everyone: " << e;
        EXPECT_NE(0u, e.find("S-1-5-7=")) << "Anonymous: " << e;
    }
}

TEST_F(PluginRecord, OpensTheOtherSidesRecord)
{
    // The other side made it first, with a value in it.
    CHandle other(CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, 96, RecordName().c_str()));
    ASSERT_TRUE(other.IsValid());
    const int32_t seen = 1;
    PokeRecord(R::DeviceSeen, &seen, sizeof seen);
    ASSERT_TRUE(CreateSharedRecord());
    EXPECT_EQ(1, GetDeviceSeen());
    SetRollerCount(4242);
    EXPECT_EQ(4242, Record32(R::RollerCount));
    CloseSharedRecord();
    other.Close();
    // Once both sides have closed, no handle keeps the mapping and opening it by name fails.
    EXPECT_TRUE(RecordBytes().empty()) << "the record lives while a side holds it";
}

TEST_F(PluginRecord, FieldsAtTheirOffsets)
{
    ASSERT_TRUE(CreateSharedRecord());
    SetDeviceSeen(1);
    SetRollerFresh(2);
    SetRollerCount(3);
    SetRollerThreshold(4);
    SetRollerResetTime(-5);
    SetPadFresh(6);
    SetPadCount(7);
    SetPadThreshold(8);
    // The value reaches above 32 bits, so the check covers all eight bytes at offset 48.
    SetPadResetTime(0x123456789ALL);
    SetShutdownRequest(10);
    EXPECT_EQ(1, Record32(4));
    EXPECT_EQ(2, Record32(12));
    EXPECT_EQ(3, Record32(16));
    EXPECT_EQ(4, Record32(20));
    EXPECT_EQ(-5, Record64(24));
    EXPECT_EQ(6, Record32(32));
    EXPECT_EQ(7, Record32(36));
    EXPECT_EQ(8, Record32(40));
    EXPECT_EQ(0x123456789ALL, Record64(48));
    EXPECT_EQ(10, Record32(56));
    const std::vector<BYTE> b = RecordBytes();
    // Offsets 0, 8 and 44 lie between fields and must stay zero.
    for (size_t off : {0u, 8u, 44u})
        EXPECT_EQ(0, Record32(off)) << "reserved " << off;
    for (size_t off = 60; off < 96; ++off)
        EXPECT_EQ(0, b[off]) << off;
    EXPECT_EQ(1, GetDeviceSeen());
    EXPECT_EQ(2, GetRollerFresh());
    EXPECT_EQ(3, GetRollerCount());
    EXPECT_EQ(4, GetRollerThreshold());
    EXPECT_EQ(-5, GetRollerResetTime());
    EXPECT_EQ(6, GetPadFresh());
    EXPECT_EQ(7, GetPadCount());
    EXPECT_EQ(8, GetPadThreshold());
    EXPECT_EQ(0x123456789ALL, GetPadResetTime());
    EXPECT_EQ(10, GetShutdownRequest());
}

TEST_F(PluginRecord, WithoutRecordGettersFallBackAndSettersDoNothing)
{
    // Without CreateSharedRecord, setters are dropped and getters return defaults: 0 for flags,
    // counts and times, 100000 for the roller threshold and 10000 for the pad threshold.
    SetDeviceSeen(1);
    SetRollerThreshold(5);
    EXPECT_EQ(0, GetDeviceSeen());
    EXPECT_EQ(0, GetRollerCount());
    EXPECT_EQ(0, GetRollerResetTime());
    EXPECT_EQ(100000, GetRollerThreshold());
    EXPECT_EQ(10000, GetPadThreshold());
#ifndef SVC_ZDK
    // In the TX form, with no record, the thresholds come from the ini keys RollerWarnCount and
    // PadWarnCount.
    SetIni(L"RollerWarnCount", L"1234");
    SetIni(L"PadWarnCount", L"55");
    EXPECT_EQ(1234, GetRollerThreshold());
    EXPECT_EQ(55, GetPadThreshold());
    SetIni(L"RollerWarnCount", L"0");
    EXPECT_EQ(100000, GetRollerThreshold()) << "a threshold below 1 is not used";
#endif
    EXPECT_TRUE(RecordBytes().empty());
}

TEST_F(PluginRecord, StoredThresholdBelowOneIsNotUsed)
{
    ASSERT_TRUE(CreateSharedRecord());
    // A fresh record stores 0, which is below 1, so the pad threshold falls back to 10000.
    EXPECT_EQ(0, Record32(R::PadThreshold));
    EXPECT_EQ(10000, GetPadThreshold());
    SetRollerThreshold(-3);
    EXPECT_EQ(100000, GetRollerThreshold());
}

TEST_F(PluginRecord, ProductIdStopsAtSixteenCharacters)
{
    ASSERT_TRUE(CreateSharedRecord());
    SetProductId("K-480II");
    std::vector<BYTE> b = RecordBytes();
    // The ID starts at offset 60, and its terminator follows it. Seven characters put a zero at
    // 67, and 19 characters are cut to 16, putting the zero at 76.
    EXPECT_EQ("K-480II", std::string(reinterpret_cast<char*>(&b[60]), 7));
    EXPECT_EQ(0, b[67]);
    SetProductId("ABCDEFGHIJKLMNOPQRS");
    b = RecordBytes();
    EXPECT_EQ("ABCDEFGHIJKLMNOP", std::string(reinterpret_cast<char*>(&b[60]), 16));
    EXPECT_EQ(0, b[76]);

    // Another writer filled the field and beyond: 16 characters are read.
    const std::string full(36, 'Z');
    PokeRecord(R::ProductId, full.data(), full.size());
    // The buffer holds 16 characters plus a terminator.
    char id[17];
    GetProductId(id);
    EXPECT_EQ(std::string(16, 'Z'), id);
    // Without the record, the text last read answers.
    CloseSharedRecord();
    // The buffer is seeded with "x", so a call that left it untouched would fail the check.
    char again[17] = "x";
    GetProductId(again);
    EXPECT_EQ(std::string(16, 'Z'), again);
}

}  // namespace
