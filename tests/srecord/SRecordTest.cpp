/*
 * Checks the S-record reader against fixture files that srec_cat wrote beside the test program.
 * Whole files are loaded into a CAddressDataList, each block is decoded on demand, and the bytes
 * joined back must equal the binary that srec_cat converted. Single lines go through Parse and
 * then Decode, and DecodeOutcome turns a thrown CRecordDecodeError into the name of its failed
 * step, so each corrupted line can be matched to the step that caught it. CheckSRecordText is run
 * on whole texts to find the first bad line and its reason, and Load must refuse each damaged file
 * at that same line with that same reason, leaving the list empty. Other tests cover blocks built
 * from bytes or as erased flash, overlap copying up to the top of the 32-bit address space, and
 * the list deleting the blocks it holds.
 */
#include "AddressData.h"
#include "AddressDataList.h"
#include "HandleOwner.h"
#include "SRecordLines.h"
#include <gtest/gtest.h>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The fixtures sit beside the test program (made by srec_cat at build time).
std::string FixturePath(const char* name)
{
    // GetModuleFileNameA returns how many characters it wrote, so the string is built from exactly
    // that many characters of the buffer.
    char exe[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string path(exe, n);
    // Keeps everything up to and including the last slash or backslash. If the path has no
    // separator, find_last_of gives npos, npos + 1 wraps to 0, and the result is the bare name.
    return path.substr(0, path.find_last_of("\\/") + 1) + name;
}

std::vector<BYTE> ReadBinary(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    // Reads every byte unaltered. A file that does not open gives an empty vector, which the size
    // assertions in the callers then catch.
    return std::vector<BYTE>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::vector<std::string> ReadLines(const std::string& path)
{
    // Opened in binary so that CR characters reach the loop and are stripped there. A file with LF
    // or CR LF line ends therefore gives the same lines.
    std::ifstream f(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(f, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Lines are kept in file order, blank ones included, so an index here is the file's line
        // number minus one.
        lines.push_back(line);
    }
    return lines;
}

std::string TempPath(const char* name)
{
    char dir[MAX_PATH];
    // The temporary directory path comes back with a trailing backslash, so the name is appended
    // directly.
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + name;
}

void WriteFile(const std::string& path, const std::string& text)
{
    // Truncating lets a test write the same path twice, as the Ctrl-Z test does, without leftovers
    // from the earlier text.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

// The one 16-byte S1 data record that srec_cat wrote.
std::string Record16Line()
{
    // Takes the first S1 line. The empty string returned below makes the size assertions of the
    // callers fail, instead of letting them run on nothing.
    for (const std::string& line : ReadLines(FixturePath("record16.mot")))
        if (line.compare(0, 2, "S1") == 0)
            return line;
    return std::string();
}

// Decode, reporting what was thrown: "ok", the failed step of a
// CRecordDecodeError ("frame", "digit", "checksum") or "other".
std::string DecodeOutcome(CAddressData& block)
{
    // Any exception other than CRecordDecodeError is reported as "other", so a test expecting a
    // step fails on the wrong type as well as on the wrong step.
    try {
        block.Decode();
        return "ok";
    } catch (const CRecordDecodeError& e) {
        // The error must carry the address of the block that failed to decode.
        EXPECT_EQ(block.GetAddress(), e.GetAddress());
        switch (e.GetStep()) {
        case CRecordDecodeError::Frame: return "frame";
        case CRecordDecodeError::Digit: return "digit";
        case CRecordDecodeError::Checksum: return "checksum";
        }
        // Reached only for a step value outside the three named steps.
        return "step?";
    } catch (...) {
        return "other";
    }
}

CAddressDataEx ParsedLine(const std::string& line)
{
    // Constructed with FALSE, as every block in these tests that is later filled by Parse.
    CAddressDataEx block(FALSE);
    block.Parse(line.c_str());
    return block;
}

// Loads a file that must be refused as damaged; its first bad line.
SRecordFault LoadFault(CAddressDataList& list, const std::string& path)
{
    // Returns the fault of the first bad line. If Load succeeds or throws anything else, the test
    // is marked failed and a default fault is returned.
    try {
        list.Load(path.c_str());
        ADD_FAILURE() << path << " loaded";
    } catch (const CSRecordFileError& e) {
        return e.GetFault();
    } catch (...) {
        ADD_FAILURE() << path << ": not refused as a damaged file";
    }
    return SRecordFault();
}

void ExpectEmpty(const CAddressData& block, const std::string& what)
{
    // The state that non-data lines leave behind: address 0, no bytes and no hex text.
    EXPECT_EQ(0u, block.GetAddress()) << what;
    EXPECT_EQ(0, block.GetLength()) << what;
    EXPECT_EQ(0, block.GetHexLength()) << what;
    EXPECT_TRUE(block.GetHexText().IsEmpty()) << what;
}

} // namespace

// One srec_cat output form: the fixture file, the address of its first data byte and the type of
// its last record.
struct SRecordForm {
    const char* file;
    DWORD base;
    char last;  // type of the last record: the end record, or '5' for the count
};

class SRecordFileTest : public ::testing::TestWithParam<SRecordForm> {};

// Loads a whole fixture and rebuilds the image from its data blocks in list order. It must equal
// firmware.bin byte for byte, with no gaps between blocks.
TEST_P(SRecordFileTest, BlocksEqualTheBinaryTheToolConverted)
{
    const std::vector<BYTE> binary = ReadBinary(FixturePath("firmware.bin"));
    ASSERT_EQ(777u, binary.size());
    const std::vector<std::string> lines = ReadLines(FixturePath(GetParam().file));
    ASSERT_FALSE(lines.empty());
    // Confirms which record ends the fixture before anything else depends on it.
    ASSERT_EQ((std::string("S") + GetParam().last), lines.back().substr(0, 2));

    CAddressDataList list;
    // Load returns the total number of data bytes the records declare, which must equal the size
    // of the binary.
    const DWORD total = list.Load(FixturePath(GetParam().file).c_str());
    EXPECT_EQ(binary.size(), total);

    std::vector<BYTE> image;
    // Each data block must begin where the previous one ended. For example, a 16-byte block at
    // 0x1000 moves next to 0x1010.
    DWORD next = GetParam().base;
    int dataBlocks = 0, emptyBlocks = 0;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        CAddressDataEx* block = list.GetNextBlock(pos);
        EXPECT_EQ(MSGTYPE_ADDRESS, block->GetType());
        // Decoding is deferred: it happens here, one block at a time, through DecodeOutcome.
        EXPECT_FALSE(block->IsDecoded());  // loading converts nothing
        ASSERT_EQ("ok", DecodeOutcome(*block));
        if (block->GetLength() == 0) {
            ExpectEmpty(*block, "header or count record");
            ++emptyBlocks;
            continue;
        }
        ++dataBlocks;
        EXPECT_EQ(next, block->GetAddress());
        // Two hex characters per byte.
        EXPECT_EQ(block->GetHexLength() / 2, block->GetLength());
        image.insert(image.end(), block->GetData(), block->GetData() + block->GetLength());
        next += (DWORD)block->GetLength();
    }
    EXPECT_EQ(binary, image);
    EXPECT_GT(dataBlocks, 1);
    // The S0 header, the S5 count and the end record when there is one.
    EXPECT_EQ(GetParam().last == '5' ? 2 : 3, emptyBlocks);
    // Every block is either a data block or an empty one, so the two counts together give the
    // list's length.
    EXPECT_EQ((INT_PTR)(dataBlocks + emptyBlocks), list.GetCount());
}

// With a start address srec_cat ends the file in its end record; by default
// in its count record.
INSTANTIATE_TEST_SUITE_P(Forms, SRecordFileTest,
                         ::testing::Values(SRecordForm{"firmware_s1.mot", 0x1000, '9'},
                                           SRecordForm{"firmware_s2.mot", 0x21000, '8'},
                                           SRecordForm{"firmware_s3.mot", 0x10080000, '7'},
                                           SRecordForm{"firmware_s1_default.mot", 0x1000, '5'},
                                           SRecordForm{"firmware_s2_default.mot", 0x21000, '5'},
                                           SRecordForm{"firmware_s3_default.mot", 0x10080000, '5'}),
                         [](const auto& info) {
                             // Strips "firmware_" (9 characters) and ".mot" (4 characters), so
                             // "firmware_s2_default.mot" names its case "s2_default".
                             const std::string file = info.param.file;  // firmware_<form>.mot
                             return file.substr(9, file.size() - 9 - 4);
                         });

// Builds the S3 fixture again with CR LF line ends, no final newline and trailing Ctrl-Z marks,
// and expects exactly the blocks of the plain file.
TEST(SRecordLoad, CrLfLinesCtrlZAndMissingLastNewlineLoadTheSame)
{
    const std::vector<std::string> lines = ReadLines(FixturePath("firmware_s3.mot"));
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    // Drops the last CR LF, so the first Ctrl-Z directly follows the last record on its line.
    text.resize(text.size() - 2);  // no newline after the last line
    const std::string path = TempPath("srecord_crlf.mot");
    // The end-of-file mark, padded with blanks and further marks.
    WriteFile(path, text + "\x1A\x1A\r\n \t\r\n\x1A");

    CAddressDataList crlf, plain;
    // Both loads must declare the same total number of data bytes.
    EXPECT_EQ(plain.Load(FixturePath("firmware_s3.mot").c_str()), crlf.Load(path.c_str()));
    ASSERT_EQ(plain.GetCount(), crlf.GetCount());
    // Only a is tested. The equal counts asserted above keep b from running out.
    for (POSITION a = plain.GetHeadPosition(), b = crlf.GetHeadPosition(); a;) {
        CAddressDataEx* x = plain.GetNextBlock(a);
        CAddressDataEx* y = crlf.GetNextBlock(b);
        EXPECT_EQ(x->GetAddress(), y->GetAddress());
        EXPECT_STREQ(x->GetHexText(), y->GetHexText());
        EXPECT_EQ(x->GetCheckByte(), y->GetCheckByte());
    }

    // A record after the mark: the file goes on past a stray end, refused
    // at the mark's line.
    WriteFile(path, text + "\x1A" "S1130000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEC\r\n");
    CAddressDataList after;
    // With no newline after the last record, the mark, and the record that follows it, sit on the
    // file's last line, which is therefore the line reported.
    EXPECT_EQ((int)lines.size(), LoadFault(after, path).nLine);
    // A refused load leaves no blocks behind.
    EXPECT_EQ(0, after.GetCount());
    DeleteFileA(path.c_str());
}

TEST(SRecordLoad, MissingFileThrowsItsSystemErrorCode)
{
    CAddressDataList list;
    const std::string path = TempPath("no_such_firmware_tx.mot");
    // Deleted first so the file surely does not exist. A failed delete of a missing file does no
    // harm.
    DeleteFileA(path.c_str());
    try {
        list.Load(path.c_str());
        FAIL() << "no exception";
    } catch (const CFirmwareFileError& e) {
        EXPECT_EQ(CFirmwareFileError::Open, e.GetStep());
        // The code is the system error of the failed open, not a code of the loader's own.
        EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, e.GetCode());
    } catch (...) {
        FAIL() << "wrong exception type";
    }
    EXPECT_EQ(0, list.GetCount());
}

TEST(SRecordLoad, FileOpenForWritingElsewhereStillLoads)
{
    const std::string path = TempPath("srecord_shared.mot");
    WriteFile(path, Record16Line() + "\nS9030000FC\n");
    // Another handle holds the file open for writing and shares both reading and writing. Load has
    // to open the file alongside that writer for the load below to succeed.
    CHandle h(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                          nullptr));
    ASSERT_TRUE(h.IsValid());
    CAddressDataList list;
    EXPECT_EQ(16u, list.Load(path.c_str()));
    // Closed before the delete, so the delete is not blocked by the open handle.
    h.Close();
    DeleteFileA(path.c_str());
}

TEST(SRecordLoad, EveryLineOfASoundFileBecomesABlock)
{
    const std::string path = TempPath("srecord_mixed.mot");
    const std::string rec = Record16Line();
    // header, data, blank, blanks, data again, count, S9 end
    WriteFile(path, "S00600004844521B\n" + rec + "\n\n  \r\n" + rec + "\nS5030002FA\nS9030000FC\n");
    CAddressDataList list;
    EXPECT_EQ(32u, list.Load(path.c_str()));  // the two data records declare 16 each
    // Seven lines give seven blocks: the two blank lines become empty blocks like the header, the
    // count and the end record.
    ASSERT_EQ(7, list.GetCount());
    POSITION pos = list.GetHeadPosition();
    ExpectEmpty(*list.GetNextBlock(pos), "S0");
    EXPECT_EQ(0x2340u, list.GetNextBlock(pos)->GetAddress());
    ExpectEmpty(*list.GetNextBlock(pos), "blank");
    ExpectEmpty(*list.GetNextBlock(pos), "blanks");
    EXPECT_EQ(0x2340u, list.GetNextBlock(pos)->GetAddress());
    ExpectEmpty(*list.GetNextBlock(pos), "S5");
    ExpectEmpty(*list.GetNextBlock(pos), "S9");
    DeleteFileA(path.c_str());
}

TEST(SRecordDecode, SixteenByteRecordDecodesAndOneChangedCharacterFails)
{
    const std::vector<BYTE> binary = ReadBinary(FixturePath("record16.bin"));
    const std::string rec = Record16Line();
    // The four characters "S1" and the count, four address characters, 32 data characters and two
    // checksum characters.
    ASSERT_EQ(4u + 4 + 32 + 2, rec.size());

    // Parse alone already gives the address and the hex length. The bytes only exist after Decode.
    CAddressDataEx good = ParsedLine(rec);
    EXPECT_EQ(0x2340u, good.GetAddress());
    EXPECT_EQ(32, good.GetHexLength());
    ASSERT_EQ("ok", DecodeOutcome(good));
    ASSERT_EQ(16, good.GetLength());
    EXPECT_EQ(binary, std::vector<BYTE>(good.GetData(), good.GetData() + 16));
    // A second Decode on a decoded block neither throws nor changes its bytes.
    EXPECT_EQ("ok", DecodeOutcome(good));  // already decoded: nothing happens
    EXPECT_EQ(16, good.GetLength());

    // Every single changed data character is caught by the checksum.
    for (size_t i = 8; i < 8 + 32; ++i) {
        std::string bad = rec;
        // Swapping '7' and '8' always changes the character and keeps it a hex digit. One changed
        // nibble moves the byte by 1 to 15, or by 16 to 240, which is never a multiple of 256, so
        // the byte sum and hence the checksum must differ.
        bad[i] = bad[i] == '7' ? '8' : '7';
        CAddressDataEx block = ParsedLine(bad);
        EXPECT_EQ("checksum", DecodeOutcome(block)) << bad;
        // A failed decode still marks the block decoded.
        EXPECT_TRUE(block.IsDecoded());
        EXPECT_EQ(0x2340u, block.GetAddress());
    }
}

TEST(SRecordDecode, CorruptedChecksumThrowsAndKeepsConvertedBytes)
{
    const std::string rec = Record16Line();
    std::string bad = rec;
    // Flips the last checksum character between '0' and '1', so only the checksum is wrong.
    bad[bad.size() - 1] = bad.back() == '0' ? '1' : '0';
    CAddressDataEx block = ParsedLine(bad);
    EXPECT_EQ(0x2340u, block.GetAddress());
    EXPECT_EQ(32, block.GetHexLength());
    EXPECT_EQ("checksum", DecodeOutcome(block));
    EXPECT_TRUE(block.IsDecoded());
    // Even though the checksum fails, the data bytes it converted stay in the block and match the
    // binary.
    EXPECT_EQ(ReadBinary(FixturePath("record16.bin")),
              std::vector<BYTE>(block.GetData(), block.GetData() + block.GetLength()));
    EXPECT_EQ("ok", DecodeOutcome(block));  // marked decoded: not tried again
}

TEST(SRecordDecode, LowerCaseParsesLikeUpperCaseButFailsToDecode)
{
    const std::string rec = Record16Line();
    std::string lower = rec;
    // Starts at index 2, so "S1" stays upper case and only the count, address, data and checksum
    // are lowered.
    for (size_t i = 2; i < lower.size(); ++i)
        lower[i] = (char)tolower((unsigned char)lower[i]);
    ASSERT_NE(rec, lower);
    CAddressDataEx up = ParsedLine(rec), low = ParsedLine(lower);
    EXPECT_EQ(up.GetAddress(), low.GetAddress());
    EXPECT_EQ(up.GetCheckByte(), low.GetCheckByte());
    EXPECT_EQ(up.GetHexLength(), low.GetHexLength());
    // Parse accepts lower-case hex, but Decode refuses it at the Digit step.
    EXPECT_EQ("digit", DecodeOutcome(low));
    EXPECT_TRUE(low.IsDecoded());

    // Record types are case-sensitive: "s1" is no data record.
    std::string s1 = rec;
    // With a lower-case 's' the line is not a data record, so Parse leaves the block empty.
    s1[0] = 's';
    ExpectEmpty(ParsedLine(s1), "s1");
}

TEST(SRecordDecode, TruncatedLinesNeverReadPastTheirEnd)
{
    // Each cut of the record ends exactly at a page that may not be read,
    // so reading one character too far faults.
    const std::string rec = Record16Line();
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    // The page size sets where the guard page starts.
    const size_t page = si.dwPageSize;
    BYTE* mem = static_cast<BYTE*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(nullptr, mem);
    DWORD old;
    // The second page becomes inaccessible, so any read past the first page faults the test.
    ASSERT_TRUE(VirtualProtect(mem + page, page, PAGE_NOACCESS, &old));

    for (size_t len = 0; len < rec.size(); ++len) {
        // Places the cut line so that it ends exactly where the guard page starts. For len 0 the
        // pointer sits at the page boundary itself.
        char* line = reinterpret_cast<char*>(mem + page - len);
        memcpy(line, rec.data(), len);
        CAddressDataEx block(FALSE);
        // Parse is given the length, because the cut line has no terminating NUL before the guard
        // page.
        const BOOL isData = block.Parse(line, (int)len);
        const std::string what = "cut to " + std::to_string(len);
        // Ten characters are the least a data record can have: "S1", the two count characters,
        // four address characters and two checksum characters.
        if (len < 4 + 4 + 2) {
            EXPECT_FALSE(isData) << what;
            ExpectEmpty(block, what);
            EXPECT_EQ("ok", DecodeOutcome(block)) << what;
            continue;
        }
        EXPECT_TRUE(isData) << what;
        EXPECT_EQ(0x2340u, block.GetAddress()) << what;
        // Everything between the address and the last two characters counts as data text. For
        // example, a cut to 11 characters leaves one data character.
        EXPECT_EQ((int)len - 10, block.GetHexLength()) << what;
        const std::string outcome = DecodeOutcome(block);
        if (len == 10)
            EXPECT_EQ("ok", outcome) << what;  // no data characters left
        else
            EXPECT_EQ("frame", outcome) << what;  // the count byte announces more
    }
    // The whole region is released in one call, whatever the protection of its pages.
    VirtualFree(mem, 0, MEM_RELEASE);
}

TEST(SRecordParse, AddressFormsAndMalformedAddresses)
{
    struct Case {
        const char* line;
        BOOL data;
        DWORD address;
        int hexLength;
    } cases[] = {
        {"S1051234AABB", TRUE, 0x1234, 2},
        {"S206abcdef00AA", TRUE, 0xABCDEF, 2},        // either case in the address
        {"S3071008000001FF", TRUE, 0x10080000, 2},
        {"S307100G000001FF", FALSE, 0, 0},            // non-hex S3 address
        {"S1051Z34AABB", FALSE, 0, 0},                // nor any other
        {"S30710080000", FALSE, 0, 0},                // too short for its address
        {"S0030000FC", FALSE, 0, 0},
        {"S7051000000000EA", FALSE, 0, 0},
        {"S8", FALSE, 0, 0},
        {"", FALSE, 0, 0},
    };
    for (const Case& c : cases) {
        CAddressDataEx block(FALSE);
        // Parse returns TRUE only for S1, S2 and S3 lines with a well-formed hex address.
        // Otherwise the block is left with address 0 and no hex text.
        EXPECT_EQ(c.data, block.Parse(c.line)) << c.line;
        EXPECT_EQ(c.address, block.GetAddress()) << c.line;
        EXPECT_EQ(c.hexLength, block.GetHexLength()) << c.line;
    }
}

TEST(SRecordParse, CheckByteFollowsTheRecordFrame)
{
    // count 0x05 + checksum 0xBB + address bytes 0x12 0x34.
    CAddressDataEx block = ParsedLine("S1051234AABB");
    // 0x05 + 0xBB + 0x12 + 0x34 is 0x106, which keeps 0x06 as a byte. The data character pair "AA"
    // is not in the sum.
    EXPECT_EQ((BYTE)(0x05 + 0xBB + 0x12 + 0x34), block.GetCheckByte());
    EXPECT_STREQ("AA", block.GetHexText());
}

TEST(SRecordDecode, OddTextBadFrameAndBadDigitThrowTheirStep)
{
    // A count byte is one address of two bytes, the data bytes and one checksum byte. For
    // "S1041234A-BB" that is 2 + 1 + 1 = 4, which matches, so the bad digit is reached; with count
    // 05 the frame check fails first.
    struct Case {
        const char* line;
        const char* why;
        const char* step;
    } cases[] = {
        {"S1061234AAB0B", "odd number of data characters", "frame"},
        {"S1G51234AABB", "count is not hexadecimal", "frame"},
        {"S1051234AAZZ", "checksum is not hexadecimal", "frame"},
        {"S1051234A-BB", "bad data character, count one too large", "frame"},
        {"S1041234A-BB", "bad data character", "digit"},
    };
    for (const Case& c : cases) {
        CAddressDataEx block = ParsedLine(c.line);
        EXPECT_EQ(c.step, DecodeOutcome(block)) << c.why;
        EXPECT_TRUE(block.IsDecoded()) << c.why;
        // A decode that fails leaves no data bytes, whichever step failed.
        EXPECT_EQ(0, block.GetLength()) << c.why;
    }
}

TEST(AddressBlock, ConstructionFromBytesOrErasedFlash)
{
    const BYTE bytes[] = {1, 2, 3};
    // A block built from bytes counts as decoded from the start.
    CAddressData filled(0x100, bytes, 3);
    EXPECT_TRUE(filled.IsDecoded());
    EXPECT_EQ(3, filled.GetLength());
    EXPECT_EQ(2, filled.GetData()[1]);
    // The offset is counted from the block's address: 0x110 − 0x100 = 0x10.
    EXPECT_EQ(0x10, filled.OffsetOf(0x110));

    // With no bytes given, the block is filled with 0xFF, the value of erased flash, and is not
    // marked decoded.
    CAddressData erased(0x200, nullptr, 4);
    EXPECT_FALSE(erased.IsDecoded());
    ASSERT_EQ(4, erased.GetLength());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0xFF, erased.GetData()[i]);

    // A zero length gives a block that is not decoded, even with bytes given.
    EXPECT_FALSE(CAddressData(0x300, bytes, 0).IsDecoded());
    EXPECT_TRUE(CAddressData(TRUE).IsDecoded());

    // The copy keeps its own bytes: writing to the original afterwards leaves the copy unchanged.
    CAddressData copy(filled);
    filled.GetData()[0] = 9;
    EXPECT_EQ(0x100u, copy.GetAddress());
    EXPECT_EQ(3, copy.GetLength());
    EXPECT_EQ(1, copy.GetData()[0]);
}

TEST(AddressBlock, OverlapAndCopyOverlap)
{
    std::vector<BYTE> srcBytes(0x20);
    for (size_t i = 0; i < srcBytes.size(); ++i)
        srcBytes[i] = (BYTE)(0x80 + i);
    // dest covers 0x1000–0x10FF and src covers 0x10F0–0x110F, so they share 0x10F0–0x10FF, which
    // is 0x10 bytes, whichever block is named first.
    CAddressData dest(0x1000, nullptr, 0x100);
    CAddressData src(0x10F0, srcBytes.data(), 0x20);
    EXPECT_EQ(0x10, OverlapLength(dest, src));
    EXPECT_EQ(0x10, OverlapLength(src, dest));
    CopyOverlap(dest, src);
    for (int i = 0; i < 0x100; ++i) {
        // Dest offsets 0xF0–0xFF take src bytes 0–0xF. Every byte before them stays at the erased
        // value 0xFF.
        const BYTE want = i >= 0xF0 ? (BYTE)(0x80 + i - 0xF0) : 0xFF;
        ASSERT_EQ(want, dest.GetData()[i]) << i;
    }

    // after starts at 0x1100, one past dest's last address, so the two blocks share no byte.
    CAddressData after(0x1100, srcBytes.data(), 4);    // touches, shares nothing
    CAddressData inside(0x1010, srcBytes.data(), 4);
    CAddressData empty(TRUE);
    EXPECT_EQ(0, OverlapLength(dest, after));
    EXPECT_EQ(4, OverlapLength(dest, inside));
    EXPECT_EQ(0, OverlapLength(dest, empty));
    CopyOverlap(dest, after);
    // The byte just below the copied range is still erased after a copy with nothing to share.
    EXPECT_EQ(0xFF, dest.GetData()[0xEF]);

    // Ranges that end at the top of the 32-bit address space.
    CAddressData top(0xFFFFFF00, nullptr, 0x100);
    CAddressData high(0xFFFFFFF0, srcBytes.data(), 0x10);
    EXPECT_EQ(0x10, OverlapLength(top, high));
    CopyOverlap(top, high);
    EXPECT_EQ(0x80, top.GetData()[0xF0]);
}

TEST(AddressBlock, IsEqualComparesTheShorterLength)
{
    const BYTE a[] = {1, 2, 3, 4};
    const BYTE b[] = {1, 2, 3, 4, 9, 9, 9, 9};
    const BYTE c[] = {1, 2, 3, 5, 9, 9, 9, 9};
    // Only the first min(4, 8) bytes are compared, so the trailing 9s of the longer block do not
    // matter in either order.
    EXPECT_TRUE(CAddressData(0, a, 4).IsEqual(CAddressData(0, b, 8)));
    EXPECT_TRUE(CAddressData(0, b, 8).IsEqual(CAddressData(0, a, 4)));
    // The fourth byte differs, 4 against 5.
    EXPECT_FALSE(CAddressData(0, a, 4).IsEqual(CAddressData(0, c, 8)));
}

namespace {
// Counts CountedBlock destructions, so the test can see when the list deletes a block.
int g_deleted = 0;
struct CountedBlock : CAddressDataEx {
    CountedBlock() : CAddressDataEx(FALSE) {}
    // Runs when a block is destroyed through the CAddressDataEx base, because the destructor is an
    // override.
    ~CountedBlock() override { ++g_deleted; }
};
} // namespace

TEST(AddressList, OwnsItsBlocks)
{
    g_deleted = 0;
    {
        CAddressDataList list;
        for (int i = 0; i < 3; ++i)
            list.AddTail(new CountedBlock);
        // Removing the second block deletes it at once.
        list.DeleteAt(list.FindIndex(1));
        EXPECT_EQ(1, g_deleted);
        EXPECT_EQ(2, list.GetCount());
    }
    // The list's destructor deletes the two blocks left.
    EXPECT_EQ(3, g_deleted);
}

namespace {

std::string Hex(unsigned value)
{
    char hex[3];
    // Masked to one byte, so it is always two digits. For example, a count of 0x00 lowered by 1
    // wraps to 0xFFFFFFFF and is written as "FF".
    snprintf(hex, sizeof hex, "%02X", value & 0xFF);
    return hex;
}

SRecordFault Check(const std::string& text)
{
    SRecordFault fault;
    // Checks the text held in memory, with an explicit size and without a file.
    const bool ok = CheckSRecordText(text.data(), text.size(), fault);
    EXPECT_EQ(ok, fault.nLine == 0);
    return fault;
}

} // namespace

// The lines but those of the record types given ("579": S5, S7 and S9).
std::vector<std::string> Without(const std::vector<std::string>& lines, const char* types)
{
    std::vector<std::string> kept;
    for (const std::string& line : lines)
        if (line.size() < 2 || line[0] != 'S' || !strchr(types, line[1]))
            kept.push_back(line);
    return kept;
}

TEST(SRecordCheck, FilesThatSrecCatWroteAreSound)
{
    for (const char* name : {"firmware_s1.mot", "firmware_s2.mot", "firmware_s3.mot", "record16.mot",
                             "firmware_s1_default.mot", "firmware_s2_default.mot", "firmware_s3_default.mot"}) {
        SCOPED_TRACE(name);
        const std::vector<std::string> lines = ReadLines(FixturePath(name));
        ASSERT_GT(lines.size(), 2u);
        const SRecordFault fault = Check(JoinLines(lines));
        EXPECT_EQ(0, fault.nLine) << (const char*)fault.strReason;
        // Removing types 7, 8 and 9 shortens only a file that has an end record.
        const bool hasEnd = Without(lines, "789").size() < lines.size();
        // Only the srec_cat forms made with a start address have an end record.
        EXPECT_EQ(hasEnd, strstr(name, "_default") == nullptr);

        // The same with CR LF and a blank line after the header.
        std::vector<std::string> other = lines;
        // A blank line after the header, with CR LF line ends, must still be accepted.
        other.insert(other.begin() + 1, "");
        EXPECT_EQ(0, Check(JoinLines(other, "\r\n")).nLine);

        // Its count record alone shows the file whole, as its end record does.
        EXPECT_EQ(0, Check(JoinLines(Without(lines, "789"))).nLine);
        const std::vector<std::string> noCount = Without(lines, "56");
        // Without its count record, a file with an end record is still sound. A default-form file
        // then ends in a data record and is refused at its new last line.
        EXPECT_EQ(hasEnd ? 0 : (int)noCount.size(), Check(JoinLines(noCount)).nLine);
        // With neither the file may have lost any number of lines.
        const std::vector<std::string> neither = Without(lines, "56789");
        const SRecordFault cut = Check(JoinLines(neither));
        EXPECT_EQ((int)neither.size(), cut.nLine);
        // The reason text must say that neither an end record nor a count record closes the file.
        EXPECT_NE(nullptr, strstr(cut.strReason, "neither an end record")) << (const char*)cut.strReason;
    }
}

TEST(SRecordCheck, CountRecordsAndEndRecordsOfEveryWidth)
{
    // One S1 data record and one S9 end record, reused to build every text below.
    const std::string data = RecordLine('1', 2, 0x100, {1, 2, 3});
    const std::string end = RecordLine('9', 2, 0x100, {});
    const struct {
        std::string text;
        int line;
    } cases[] = {
        {JoinLines({data, data, RecordLine('5', 2, 2, {}), end}), 0},
        {JoinLines({data, data, RecordLine('6', 3, 2, {}), end}), 0},
        {JoinLines({data, RecordLine('5', 2, 0, {}), data, end}), 2},  // counts the records before it
        {JoinLines({data, data, RecordLine('6', 3, 3, {}), end}), 3},
        {JoinLines({data, RecordLine('7', 4, 0x10000000, {})}), 0},
        {JoinLines({data, RecordLine('8', 3, 0x100000, {})}), 0},
        {JoinLines({data, end}), 0},
        {JoinLines({RecordLine('0', 2, 0, {'H', 'D', 'R'}), data, end}), 0},
        {JoinLines({data, RecordLine('4', 2, 0, {}), end}), 2},
        // A count record that matches may end the file, blank lines after it.
        {JoinLines({data, data, RecordLine('5', 2, 2, {})}), 0},
        {JoinLines({data, data, RecordLine('6', 3, 2, {})}), 0},
        {JoinLines({data, data, RecordLine('5', 2, 2, {}), "", "  "}), 0},
        {JoinLines({data, RecordLine('5', 2, 1, {}), data, RecordLine('5', 2, 2, {})}), 0},
        {JoinLines({data, data, RecordLine('5', 2, 3, {})}), 3},
        {JoinLines({data, data, RecordLine('5', 2, 1, {})}), 3},
        {JoinLines({data, data, RecordLine('6', 3, 1, {})}), 3},
        // Without an end or count record last a file may have lost any
        // number of lines: refused at its last line.
        {JoinLines({data, data}), 2},
        {JoinLines({data, RecordLine('5', 2, 1, {}), data}), 3},
        {JoinLines({data, RecordLine('5', 2, 1, {}), data, "", " "}), 5},
        {JoinLines({RecordLine('0', 2, 0, {'H', 'D', 'R'})}), 1},
        {JoinLines({data, data, ""}), 3},
        {"", 1},
        // Nothing but blanks after the end.
        {JoinLines({data, end, "", "  "}), 0},
        {JoinLines({data, end, data}), 3},
        {JoinLines({data, end, RecordLine('5', 2, 1, {})}), 3},
        {JoinLines({data, end, end}), 3},
    };
    // Each text must be refused at the given line, or accepted when that line is 0.
    for (const auto& c : cases)
        EXPECT_EQ(c.line, Check(c.text).nLine) << c.text;
}

// One damaged copy of an S3 fixture and what CheckSRecordText and Load must both report about it.
struct DamageCase {
    const char* what;
    std::function<std::string(std::vector<std::string>)> damage;  // whole text from the lines
    int line;         // > 0: that line; else counted back from the last (0 the last)
    const char* why;  // in the reason
    // The file damaged: srec_cat's S3 form with a start address (count and
    // end record last), or without one (count record last).
    const char* file = "firmware_s3.mot";
};

// Gives the case description as the parameter's printed value in test output.
void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.what;
}

class SRecordDamage : public ::testing::TestWithParam<DamageCase> {};

// Line 5 is a data record of the S3 file; its last lines the S5 count and
// the end record, or the count alone.
TEST_P(SRecordDamage, FirstBadLineIsNamedAndTheLoadRefused)
{
    const DamageCase& c = GetParam();
    const std::vector<std::string> lines = ReadLines(FixturePath(c.file));
    ASSERT_GT(lines.size(), 10u);
    ASSERT_EQ("S3", lines[4].substr(0, 2));
    // Finds the S5 count record, which must sit second to last in the form with an end record, and
    // last in the default form.
    const size_t count = CountRecordIndex(lines);
    ASSERT_EQ("S5", lines[count].substr(0, 2));
    if (strcmp(c.file, "firmware_s3.mot") == 0) {
        ASSERT_EQ(lines.size() - 2, count);
        ASSERT_EQ("S7", lines.back().substr(0, 2));
    } else {
        ASSERT_EQ(lines.size() - 1, count);
    }
    const std::string text = c.damage(lines);
    // Counts back from the last line of the undamaged file. For example, "cut before the count"
    // removes two lines, and with 20 lines −2 gives 18, the last line left.
    const int line = c.line > 0 ? c.line : (int)lines.size() + c.line;

    const SRecordFault fault = Check(text);
    EXPECT_EQ(line, fault.nLine);
    // The reason only needs to contain the expected phrase.
    EXPECT_NE(nullptr, strstr(fault.strReason, c.why)) << (const char*)fault.strReason;

    // One file per process: the cases run side by side.
    const std::string path = TempPath(("srecord_damaged_" + std::to_string(GetCurrentProcessId()) + ".mot").c_str());
    WriteFile(path, text);
    CAddressDataList list;
    const SRecordFault loaded = LoadFault(list, path);
    // Load must agree with CheckSRecordText on both the line and the reason, and keep no block.
    EXPECT_EQ(line, loaded.nLine);
    EXPECT_STREQ(fault.strReason, loaded.strReason);
    EXPECT_EQ(0, list.GetCount());
    DeleteFileA(path.c_str());
}

std::vector<std::string> Changed(std::vector<std::string> lines, size_t column, char c)
{
    lines[4][column] = c;
    return lines;
}

std::vector<std::string> CountChangedBy(std::vector<std::string> lines, int delta)
{
    // Reads the two count characters as hex, adds delta and writes back two digits. For example, a
    // count of 0x15 with delta −1 becomes "14".
    lines[4].replace(2, 2, Hex((unsigned)((int)std::stoul(lines[4].substr(2, 2), nullptr, 16) + delta)));
    return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Files, SRecordDamage,
    ::testing::Values(
        DamageCase{"bad data digit", [](auto l) { return JoinLines(Changed(l, 20, 'G')); }, 5, "no hexadecimal digit"},
        DamageCase{"bad address digit", [](auto l) { return JoinLines(Changed(l, 6, 'G')); }, 5, "column 7"},
        DamageCase{"wrong checksum",
                   [](auto l) { return JoinLines(Changed(l, l[4].size() - 1, l[4].back() == '0' ? '1' : '0')); }, 5,
                   "checksum"},
        DamageCase{"count byte too large", [](auto l) { return JoinLines(CountChangedBy(l, 1)); }, 5, "count byte"},
        DamageCase{"count byte too small", [](auto l) { return JoinLines(CountChangedBy(l, -1)); }, 5, "count byte"},
        DamageCase{"count byte too small for the address",
                   [](auto l) {
                       // A count of 04 covers only the four address bytes and leaves no byte for
                       // the checksum.
                       l[4] = "S30410000000";
                       return JoinLines(l);
                   },
                   5, "too small"},
        DamageCase{"unknown record type", [](auto l) { return JoinLines(Changed(l, 1, 'A')); }, 5, "unknown record type"},
        DamageCase{"reserved S4", [](auto l) { return JoinLines(Changed(l, 1, '4')); }, 5, "S4"},
        DamageCase{"S5 count off by one",
                   [](auto l) {
                       // The count record normally holds the number of data records, which is the
                       // line count minus the header, count and end lines. The +1 makes it one too
                       // high.
                       l[l.size() - 2] = RecordLine('5', 2, (DWORD)l.size() - 3 + 1, {});
                       return JoinLines(l);
                   },
                   -1, "record count"},
        // Cut before its end record the file still ends in its count record,
        // which shows it whole (SRecordCheck.FilesThatSrecCatWroteAreSound).
        DamageCase{"cut before the count",
                   [](auto l) { return JoinLines(std::vector<std::string>(l.begin(), l.end() - 2)); }, -2,
                   "neither an end record"},
        DamageCase{"cut after a data record",
                   [](auto l) { return JoinLines(std::vector<std::string>(l.begin(), l.begin() + 5)); }, 5,
                   "neither an end record"},
        DamageCase{"cut after the header",
                   [](auto l) { return JoinLines(std::vector<std::string>(l.begin(), l.begin() + 1)); }, 1,
                   "neither an end record"},
        // srec_cat's default form: the count record last.
        DamageCase{"default form count one too high", [](auto l) { return JoinLines(CountRecordOffBy(l, 1)); }, 0,
                   "record count", "firmware_s3_default.mot"},
        DamageCase{"default form count one too low", [](auto l) { return JoinLines(CountRecordOffBy(l, -1)); }, 0,
                   "record count", "firmware_s3_default.mot"},
        DamageCase{"default form cut before the count",
                   [](auto l) { return JoinLines(std::vector<std::string>(l.begin(), l.end() - 1)); }, -1,
                   "neither an end record", "firmware_s3_default.mot"},
        DamageCase{"default form data record after the count",
                   [](auto l) { return JoinLines(DataRecordAfterTheCount(l)); }, 0, "neither an end record",
                   "firmware_s3_default.mot"},
        DamageCase{"end record before the data",
                   [](auto l) {
                       l.insert(l.begin() + 4, l.back());
                       // Drops the original end record from the last place.
                       l.pop_back();
                       return JoinLines(l);
                   },
                   6, "after the end record"},
        DamageCase{"cut inside a line",
                   [](auto l) {
                       std::string text = JoinLines(std::vector<std::string>(l.begin(), l.begin() + 4));
                       return text + l[4].substr(0, 13);
                   },
                   5, "count byte"},
        DamageCase{"CR-only line ends", [](auto l) { return JoinLines(l, "\r"); }, 1, "0x0D"},
        DamageCase{"NUL mid-file",
                   [](auto l) {
                       // A NUL in the middle of the record, at index 10.
                       l[4].insert(10, 1, '\0');
                       return JoinLines(l);
                   },
                   5, "0x00"},
        DamageCase{"Ctrl-Z mid-file",
                   [](auto l) {
                       // A Ctrl-Z at the start of a record line, before the last line.
                       l[4].insert(0, 1, '\x1A');
                       return JoinLines(l);
                   },
                   5, "Ctrl-Z"},
        DamageCase{"Ctrl-Z inside a record",
                   [](auto l) {
                       // Inside the record the mark is read as one more character, so the count
                       // byte no longer matches the line.
                       l[4].insert(12, 1, '\x1A');
                       return JoinLines(l);
                   },
                   5, "count byte"},
        DamageCase{"binary garbage",
                   [](auto l) {
                       // 64 bytes, each at or above 0x80, so nothing on the line can start a
                       // record.
                       std::string junk;
                       for (int i = 0; i < 64; ++i)
                           junk += (char)(0x80 + i * 7);
                       l[4] = junk;
                       return JoinLines(l);
                   },
                   5, "no S-record"},
        DamageCase{"text line", [](auto l) { l[4] = "hello world"; return JoinLines(l); }, 5, "no S-record"},
        DamageCase{"line of S alone", [](auto l) { l[4] = "S"; return JoinLines(l); }, 5, "ends after"},
        DamageCase{"line ends before its count", [](auto l) { l[4] = "S1"; return JoinLines(l); }, 5, "before its count"},
        DamageCase{"trailing blank in a record", [](auto l) { l[4] += " "; return JoinLines(l); }, 5, "0x20"},
        DamageCase{"lower-case data",
                   [](auto l) {
                       // Lowers only the data characters of the S3 line: index 12 follows "S3",
                       // the count and the eight address characters, and the last two checksum
                       // characters stay as they are.
                       for (size_t i = 12; i + 2 < l[4].size(); ++i)
                           l[4][i] = (char)tolower((unsigned char)l[4][i]);
                       return JoinLines(l);
                   },
                   5, "lower-case"}),
    [](const auto& info) {
        // Test names take only letters, digits and underscores, so "bad data digit" becomes
        // "bad_data_digit".
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += isalnum((unsigned char)*p) ? *p : '_';
        return name;
    });

TEST(SRecordDecode, CountByteMustMatchTheLine)
{
    // A 250-byte record cut after 31 bytes, its last two characters chosen
    // so that the checksum fits the bytes left: only the count tells.
    std::vector<BYTE> data(31);
    // Distinct byte values, so the cut record does not consist of one repeated byte.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (BYTE)(0x30 + i);
    // Count 0xFF stands for 4 address bytes, 250 data bytes and 1 checksum byte, but only 31 data
    // bytes are written.
    const std::string cut = RecordLine('3', 4, 0x10000000, data, 250 - 31);
    ASSERT_EQ("S3FF", cut.substr(0, 4));

    CAddressDataEx block = ParsedLine(cut);
    EXPECT_EQ(0x10000000u, block.GetAddress());
    EXPECT_EQ("frame", DecodeOutcome(block));
    // The checker refuses the same line as its first line.
    EXPECT_EQ(1, Check(cut + "\n").nLine);

    // The whole record decodes.
    std::vector<BYTE> whole(250, 0x5A);
    // 250 data bytes give the count 0xFF, the largest value a count byte holds, and the record
    // must still decode in full.
    CAddressDataEx good = ParsedLine(RecordLine('3', 4, 0x10000000, whole));
    EXPECT_EQ("ok", DecodeOutcome(good));
    EXPECT_EQ(250, good.GetLength());
}
