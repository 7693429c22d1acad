// BMP and TIFF files, byte for byte and as outside tools read them.
#include "HostTool.h"
#include "Image.h"
#include "CmdError.h"
#include "ImageWriters.h"
#include "PageSetting.h"
#include "ScanSaving.h"

#include "FileHelpers.h"

#include <gtest/gtest.h>

#include <string.h>
#include <functional>
#include <string>
#include <vector>

namespace {

// Reads a little-endian 32-bit value; the top byte is widened to DWORD before the shift by 24, so
// it never shifts into an int's sign bit.
DWORD U32(const std::string& f, size_t at)
{
    return (BYTE)f[at] | (BYTE)f[at + 1] << 8 | (BYTE)f[at + 2] << 16 | (DWORD)(BYTE)f[at + 3] << 24;
}
// Reads a little-endian 16-bit value.
WORD U16(const std::string& f, size_t at)
{
    return (WORD)((BYTE)f[at] | (BYTE)f[at + 1] << 8);
}

class ImageFilesTest : public testing::Test {
protected:
    ImageFilesTest() : dir("tximage") {}
    // The fixture removes the folder whatever the outcome, unlike SharedFolder's own destructor,
    // which keeps it after a failure.
    ~ImageFilesTest() override { RemoveTree(std::wstring(dir.winPath.begin(), dir.winPath.end())); }

    // Output of a host tool that must succeed.
    std::string Tool(const std::string& commandLine)
    {
        // A tool that fails to start or exits with a nonzero code fails the test, with its command
        // line and output attached.
        HostToolResult r = RunHostTool(commandLine);
        EXPECT_TRUE(r.started) << commandLine;
        EXPECT_EQ(0u, r.exitCode) << commandLine << "\n" << r.output;
        return r.output;
    }
    // Pixels that differ between our file and a reference ImageMagick made
    // from the same raw bytes ("compare -metric AE" prints the count).
    std::string DifferingPixels(const std::string& file, const std::string& reference)
    {
        HostToolResult r = RunHostTool("compare -metric AE " + dir.Unix(file) + " " + dir.Unix(reference) +
                                       " null:");
        EXPECT_TRUE(r.started);
        return r.output;
    }
    void WriteRaw(const std::string& name, const void* data, size_t n)
    {
        ASSERT_TRUE(WriteWholeFile(dir.Win(name), data, n));
    }

    SharedFolder dir;
};

TEST_F(ImageFilesTest, BitmapFileOfEightBitGrey)
{
    // Each source line is 6 bytes but the image is 5 wide, so the 99 in each sixth byte must never
    // reach the file.
    const BYTE lines[2][6] = {{1, 2, 3, 4, 5, 99}, {6, 7, 8, 9, 10, 99}};
    ASSERT_EQ(0, SaveBitmapFile(dir.Win("g8.bmp").c_str(), &lines[0][0], 5, 2, 300, 8, 6));
    std::string f = ReadWholeFile(dir.Win("g8.bmp"));
    // 14-byte file header + 40-byte info header + 256 × 4 palette bytes = 1078, plus two rows of 5
    // bytes padded to 8 = 1094.
    ASSERT_EQ(1094u, f.size());
    EXPECT_EQ("BM", f.substr(0, 2));
    EXPECT_EQ(1094u, U32(f, 2));
    EXPECT_EQ(1078u, U32(f, 10));
    EXPECT_EQ(40u, U32(f, 14));
    EXPECT_EQ(5u, U32(f, 18));
    EXPECT_EQ(2u, U32(f, 22));
    EXPECT_EQ(1, U16(f, 26));
    EXPECT_EQ(8, U16(f, 28));
    EXPECT_EQ(0u, U32(f, 34)) << "no image size";
    // 300 dpi ÷ 0.0254 metres per inch = 11811.02, stored as 11811 pixels per metre.
    EXPECT_EQ(11811u, U32(f, 38));
    EXPECT_EQ(11811u, U32(f, 42));
    EXPECT_EQ(256u, U32(f, 46));
    EXPECT_EQ(0u, U32(f, 50));
    // A grey palette: entry i has blue, green and red all equal to i, and a zero fourth byte.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(std::string({(char)i, (char)i, (char)i, 0}), f.substr(54 + 4 * i, 4));
    EXPECT_EQ(std::string({6, 7, 8, 9, 10, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0}), f.substr(1078))
        << "the second line first, each padded to 8 bytes";

    std::string id = Tool("identify -format %w,%h,%z,%x " + dir.Unix("g8.bmp"));
    // identify reports 11811 pixels per metre as 118.1 pixels per centimetre.
    EXPECT_EQ(0u, id.find("5,2,8,118.1")) << "pixels per centimetre: " << id;
}

TEST_F(ImageFilesTest, BitmapResolutionInPixelsPerMetre)
{
    struct Case {
        int dpi;
        DWORD ppm;
    } cases[] = {{300, 11811}, {200, 7874}, {600, 23622}, {0, 0}};
    BYTE line[4] = {};
    for (const Case& c : cases) {
        ASSERT_EQ(0, SaveBitmapFile(dir.Win("r.bmp").c_str(), line, 4, 1, c.dpi, 8, 4));
        std::string f = ReadWholeFile(dir.Win("r.bmp"));
        ASSERT_GE(f.size(), 54u);
        EXPECT_EQ(c.ppm, U32(f, 38)) << c.dpi;
        EXPECT_EQ(c.ppm, U32(f, 42)) << c.dpi;
    }
}

TEST_F(ImageFilesTest, BitmapFileOfTwentyFourBits)
{
    // Width 1: rows of 4 bytes (blue, green, red and a zero).
    const BYTE one[2][3] = {{10, 20, 30}, {40, 50, 60}};
    ASSERT_EQ(0, SaveBitmapFile(dir.Win("c1.bmp").c_str(), &one[0][0], 1, 2, 200, 24, 3));
    std::string f = ReadWholeFile(dir.Win("c1.bmp"));
    ASSERT_EQ(54u + 8u, f.size());
    EXPECT_EQ(54u, U32(f, 10));
    EXPECT_EQ(24, U16(f, 28));
    EXPECT_EQ(0u, U32(f, 46));
    // Rows go out bottom-up, so the second line's 40, 50, 60 come first, and the bytes are written
    // as given with no swap of blue and red.
    EXPECT_EQ(std::string({40, 50, 60, 0, 10, 20, 30, 0}), f.substr(54));

    // A picture ImageMagick reads as the same pixels.
    const int w = 7, h = 5;
    std::vector<BYTE> bgr(w * h * 3), rgb(w * h * 3);
    for (int i = 0; i < w * h; ++i) {
        BYTE r = (BYTE)(i * 7), g = (BYTE)(i * 13 + 5), b = (BYTE)(255 - i * 3);
        bgr[3 * i] = b, bgr[3 * i + 1] = g, bgr[3 * i + 2] = r;
        rgb[3 * i] = r, rgb[3 * i + 1] = g, rgb[3 * i + 2] = b;
    }
    // The source is in blue, green, red order and the reference is built from the same pixels as
    // red, green, blue, so zero differing pixels means the writer kept the bytes in the order BMP
    // stores them.
    ASSERT_EQ(0, SaveBitmapFile(dir.Win("c.bmp").c_str(), bgr.data(), w, h, 300, 24, w * 3));
    WriteRaw("c.rgb", rgb.data(), rgb.size());
    Tool("convert -size 7x5 -depth 8 rgb:" + dir.Unix("c.rgb") + " " + dir.Unix("c-ref.png"));
    EXPECT_EQ("0", DifferingPixels("c.bmp", "c-ref.png"));
    std::string id = Tool("identify -format %w,%h,%z " + dir.Unix("c.bmp"));
    EXPECT_EQ("7,5,8", id);
}

TEST_F(ImageFilesTest, BitmapFileOfOneBitInvertsTheBits)
{
    // 10 pixels: 2 bytes a line, rows of 4 bytes.
    const BYTE lines[2][2] = {{0xF0, 0x80}, {0x0F, 0x40}};
    ASSERT_EQ(0, SaveBitmapFile(dir.Win("b1.bmp").c_str(), &lines[0][0], 10, 2, 300, 1, 2));
    std::string f = ReadWholeFile(dir.Win("b1.bmp"));
    // 54 + 2 palette entries × 4 = 62, plus two rows of 2 bytes padded to 4.
    ASSERT_EQ(62u + 8u, f.size());
    EXPECT_EQ(62u, U32(f, 10));
    EXPECT_EQ(1, U16(f, 28));
    EXPECT_EQ(2u, U32(f, 46));
    // Palette entry 0 is black and entry 1 is white.
    EXPECT_EQ(std::string({0, 0, 0, 0, (char)255, (char)255, (char)255, 0}), f.substr(54, 8));
    EXPECT_EQ(std::string({(char)0xF0, (char)0xBF, 0, 0, 0x0F, 0x7F, 0, 0}), f.substr(62));
    std::string id = Tool("identify -format %w,%h " + dir.Unix("b1.bmp"));
    EXPECT_EQ("10,2", id);
}

TEST_F(ImageFilesTest, BitmapFileOfAnotherTypeIsEmpty)
{
    BYTE line[8] = {};
    // A bit count of 16 still returns 0, but the file it leaves is empty.
    EXPECT_EQ(0, SaveBitmapFile(dir.Win("x.bmp").c_str(), line, 2, 1, 300, 16, 8));
    EXPECT_EQ(GetFileAttributesA(dir.Win("x.bmp").c_str()) != INVALID_FILE_ATTRIBUTES, true);
    EXPECT_EQ(0u, ReadWholeFile(dir.Win("x.bmp")).size());
}

TEST_F(ImageFilesTest, WritersFailWhenTheFileCannotBeMade)
{
    BYTE line[8] = {};
    WORD samples[8] = {};
    const std::string deep = dir.Win("no\\such\\folder\\x");
    EXPECT_EQ(-1, SaveBitmapFile(deep.c_str(), line, 2, 1, 300, 8, 8));
    EXPECT_EQ(-1, WriteTiffFile(deep.c_str(), samples, 2, 1, 4, 300, 16));
    CImage image;
    ASSERT_TRUE(image.Create(2, 2, 1, 8, 1, 0));
    EXPECT_FALSE(image.SaveBitmap(deep.c_str()));
    // 12 is not a TIFF type the writer knows, so it fails even in a folder that exists.
    EXPECT_EQ(-1, WriteTiffFile(dir.Win("t.tif").c_str(), samples, 2, 1, 4, 300, 12)) << "no such TIFF type";
    // One missing folder: only the image's own writer makes it.
    EXPECT_EQ(-1, SaveBitmapFile(dir.Win("new1\\x.bmp").c_str(), line, 2, 1, 300, 8, 8));
    EXPECT_EQ(-1, WriteTiffFile(dir.Win("new1\\x.tif").c_str(), samples, 2, 1, 4, 300, 16));
    EXPECT_TRUE(image.SaveBitmap(dir.Win("new2\\x.bmp").c_str()));
    // A 2 × 1 grey image: 54 bytes of headers, a 256-entry palette of 1024 bytes and one row of 2
    // bytes padded to 4.
    EXPECT_EQ(54u + 1024u + 4u, ReadWholeFile(dir.Win("new2\\x.bmp")).size());
}

// A file written over a longer one of the same name is the writer's file
// alone: the old file's tail would otherwise stay behind it.
TEST_F(ImageFilesTest, WritersReplaceALongerFile)
{
    const int w = 6, h = 4;
    std::vector<BYTE> bytes(64 * h);
    std::vector<WORD> samples(32 * h);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (BYTE)(i * 13 + 1);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (WORD)((i * 41 + 7) & 0xFFF);
    CImage image;
    ASSERT_TRUE(image.Create(w, w, h, 8, 3, 1));
    memcpy(image.pBits, bytes.data(), (size_t)image.nDataSize);
    const tagSETTING scan = EightBitPageSetting(w, 3, TRUE, h, 300);
    struct Writer {
        const char* name;
        std::function<bool(const std::string&)> write;
    };
    const Writer writers[] = {
        {"SaveBitmapFile", [&](const std::string& p) { return SaveBitmapFile(p.c_str(), bytes.data(), w, h, 300, 24, 64) == 0; }},
        {"WriteTiffFile", [&](const std::string& p) { return WriteTiffFile(p.c_str(), samples.data(), w, h, 64, 300, 48) == 0; }},
        {"CImage::SaveBitmap", [&](const std::string& p) { return image.SaveBitmap(p.c_str()) != FALSE; }},
        {"the test scan's save", [&](const std::string& p) {
             try {
                 // SaveDuplexColor reports failure by throwing a CCmdError pointer, which the
                 // catch must delete.
                 SaveDuplexColor(p.c_str(), bytes.data(), (INT_PTR)scan.nBytesPerLine * h, scan);
                 return true;
             } catch (CCmdError* e) {
                 ADD_FAILURE() << e->GetErrorMessage();
                 delete e;
                 return false;
             }
         }},
    };
    // 64 KiB of 0xEE, longer than any writer's output here, so any bytes left over from it after a
    // rewrite show in the size or the content.
    const std::string longer(1 << 16, '\xEE');
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        // Each writer first makes a fresh file whose size and bytes are the reference, then writes
        // the same data again over the longer file.
        ASSERT_TRUE(writer.write(dir.Win("fresh.out")));
        const std::string fresh = ReadWholeFile(dir.Win("fresh.out"));
        ASSERT_LT(fresh.size(), longer.size());
        WriteRaw("over.out", longer.data(), longer.size());
        ASSERT_TRUE(writer.write(dir.Win("over.out")));
        EXPECT_EQ(fresh.size(), ReadWholeFile(dir.Win("over.out")).size());
        EXPECT_TRUE(fresh == ReadWholeFile(dir.Win("over.out"))) << "not the fresh file's bytes";
    }
}

struct TiffCase {
    int type;
    WORD samples;
    WORD bits;
    WORD photometric;
    DWORD lineBytes;
};

TEST_F(ImageFilesTest, TiffHeaderByType)
{
    // Each call writes its own complete header, whatever came before.
    const TiffCase cases[] = {{48, 3, 16, 2, 600}, {16, 1, 16, 1, 200}, {48, 3, 16, 2, 600},
                              {8, 1, 8, 1, 100},   {24, 3, 8, 2, 300}};
    for (const TiffCase& c : cases) {
        std::vector<BYTE> h = TiffHeader(100, 10, 300, c.type);
        // The header is always 256 bytes, and the pixel data starts right after it.
        ASSERT_EQ(256u, h.size());
        std::string f(h.begin(), h.end());
        // "II" marks a little-endian TIFF, 42 follows, and the first directory starts at offset 8.
        EXPECT_EQ(std::string("II*\0\x08\0\0\0", 8), f.substr(0, 8));
        // The directory has 12 entries of 12 bytes each, starting at offset 10.
        EXPECT_EQ(12, U16(f, 8));
        // Entry 3 is BitsPerSample, tag 258.
        const size_t bps = 10 + 3 * 12;
        EXPECT_EQ(258, U16(f, bps));
        EXPECT_EQ(c.samples, U32(f, bps + 4)) << c.type;
        // A single sample's bit count fits inside the entry; three samples need an array, stored
        // at offset 224 with one 16-bit value per sample.
        if (c.samples == 1) {
            EXPECT_EQ(c.bits, U16(f, bps + 8));
        } else {
            EXPECT_EQ(224u, U32(f, bps + 8));
            EXPECT_EQ(c.bits, U16(f, 224));
            EXPECT_EQ(c.bits, U16(f, 226));
            EXPECT_EQ(c.bits, U16(f, 228));
        }
        // Entries 5, 7 and 8 hold the photometric interpretation (1 for min-is-black grey, 2 for
        // RGB), the samples per pixel and the strip byte count, each value 8 bytes into its entry.
        EXPECT_EQ(c.photometric, U16(f, 10 + 5 * 12 + 8));
        EXPECT_EQ(c.samples, U16(f, 10 + 7 * 12 + 8));
        // lineBytes × 10 lines; for type 48 a line is 100 × 3 × 2 = 600 bytes.
        EXPECT_EQ(c.lineBytes * 10, U32(f, 10 + 8 * 12 + 8)) << "strip byte count";
        // After 12 entries from offset 10, offset 154 holds the next-directory offset.
        EXPECT_EQ(0u, U32(f, 10 + 12 * 12)) << "no next directory";
        // The X resolution is the rational 300/1 at 160 and 164, and the Y numerator follows at
        // 168.
        EXPECT_EQ(300u, U32(f, 160));
        EXPECT_EQ(1u, U32(f, 164));
        EXPECT_EQ(300u, U32(f, 168));
        if (c.samples == 1) {
            EXPECT_EQ(0, U16(f, 224));
        }
    }
    // Of 0x51234 only the low 16 bits, 0x1234, reach the resolution numerator.
    EXPECT_EQ(0x1234u, U32(std::string((char*)TiffHeader(1, 1, 0x51234, 8).data(), 256), 160))
        << "the resolution's low 16 bits";
}

TEST_F(ImageFilesTest, TiffFilesAsTiffinfoReadsThem)
{
    const int w = 100, h = 10;
    // 12-bit values in 16-bit words, three per pixel, lines of stride 700.
    const int stride = 700;
    // The stride of 700 is wider than any line written (600 bytes at most), so the 0xEE fill past
    // each line's samples must never reach the file.
    std::vector<BYTE> raw(stride * h, 0xEE);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < 3 * w; ++i) {
            // 12-bit values mixed from line and position, so each line differs from the others.
            WORD v = (WORD)((y * 401 + i * 13) & 0xFFF);
            memcpy(&raw[y * stride + 2 * i], &v, 2);
        }
    const WORD* samples = (const WORD*)raw.data();
    const TiffCase cases[] = {{16, 1, 16, 1, 200}, {8, 1, 8, 1, 100}, {48, 3, 16, 2, 600}, {24, 3, 8, 2, 300}};
    for (const TiffCase& c : cases) {
        std::string name = "t" + std::to_string(c.type) + ".tif";
        ASSERT_EQ(0, WriteTiffFile(dir.Win(name).c_str(), samples, w, h, stride, 300, c.type));
        std::string f = ReadWholeFile(dir.Win(name));
        // The 256-byte header plus lineBytes for each of the 10 lines.
        ASSERT_EQ(256u + c.lineBytes * h, f.size()) << c.type;
        // Pixel data: as it stands for 16 and 48, shifted right by 4 for 8 and 24.
        for (int y = 0; y < h; ++y)
            for (DWORD i = 0; i < c.lineBytes; ++i) {
                BYTE want;
                if (c.bits == 16)
                    want = raw[y * stride + i];
                else
                    want = (BYTE)(((WORD)raw[y * stride + 2 * i] | raw[y * stride + 2 * i + 1] << 8) >> 4);
                ASSERT_EQ(want, (BYTE)f[256 + y * c.lineBytes + i]) << "type " << c.type << " line " << y;
            }
        std::string info = Tool("tiffinfo " + dir.Unix(name));
        EXPECT_NE(std::string::npos, info.find("Image Width: 100 Image Length: 10")) << info;
        EXPECT_NE(std::string::npos, info.find("Resolution: 300, 300 pixels/inch")) << info;
        EXPECT_NE(std::string::npos, info.find("Bits/Sample: " + std::to_string(c.bits))) << info;
        EXPECT_NE(std::string::npos, info.find("Samples/Pixel: " + std::to_string(c.samples))) << info;
        EXPECT_NE(std::string::npos, info.find(c.samples == 3 ? "RGB color" : "min-is-black")) << info;
        std::string dump = Tool("tiffdump " + dir.Unix(name));
        // One strip, starting at offset 256, right after the header.
        EXPECT_NE(std::string::npos, dump.find("StripOffsets (273) LONG (4) 1<256>")) << dump;
        EXPECT_NE(std::string::npos,
                  dump.find("StripByteCounts (279) LONG (4) 1<" + std::to_string(c.lineBytes * h) + ">"))
            << dump;
    }
    // ImageMagick sees the same grey pixels as the raw 8-bit values.
    std::vector<BYTE> grey(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            grey[y * w + x] = (BYTE)(samples[y * stride / 2 + x] >> 4);
    WriteRaw("t8.gray", grey.data(), grey.size());
    Tool("convert -size 100x10 -depth 8 gray:" + dir.Unix("t8.gray") + " " + dir.Unix("t8-ref.png"));
    EXPECT_EQ("0", DifferingPixels("t8.tif", "t8-ref.png"));
}

TEST_F(ImageFilesTest, TiffOfHundredByTenSixteenBit)
{
    std::vector<WORD> samples(100 * 10, 0x0ABC);
    // Type 16 writes each 16-bit word as it is: 100 words a line, lines of 200 bytes.
    ASSERT_EQ(0, WriteTiffFile(dir.Win("s.tif").c_str(), samples.data(), 100, 10, 200, 300, 16));
    std::string f = ReadWholeFile(dir.Win("s.tif"));
    ASSERT_EQ(256u + 2000u, f.size());
    EXPECT_EQ(2000u, U32(f, 10 + 8 * 12 + 8));
    for (size_t i = 256; i < f.size(); i += 2)
        ASSERT_EQ(0x0ABC, U16(f, i)) << "byte " << i;
}

// The line-by-line writers make the same files as the whole-buffer ones,
// asking for each line once, in file order (BMP bottom-up, TIFF top-down).
TEST_F(ImageFilesTest, LineByLineWritersMakeTheSameFiles)
{
    const int w = 37, h = 5;
    // 6 × 37 + 4 = 226 bytes a line.
    const int stride = 6 * w + 4;  // room for the widest type, and padding
    std::vector<WORD> samples((size_t)stride / 2 * h);
    std::vector<BYTE> bytes((size_t)stride * h);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (WORD)((i * 37 + 5) & 0xFFF);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (BYTE)(i * 7 + 3);
    for (int type : {8, 16, 24, 48}) {
        ASSERT_EQ(0, WriteTiffFile(dir.Win("whole.tif").c_str(), samples.data(), w, h, stride, 300, type));
        std::vector<int> asked;
        // WriteTiffLines takes a callback that returns a pointer to line y's samples; this one
        // also records each y it is asked for.
        ASSERT_EQ(0, WriteTiffLines(dir.Win("lines.tif").c_str(), w, h, 300, type, [&](int y) {
                      asked.push_back(y);
                      return (const WORD*)((const BYTE*)samples.data() + (INT_PTR)y * stride);
                  }));
        // TIFF lines are asked for top-down, each once.
        EXPECT_EQ(std::vector<int>({0, 1, 2, 3, 4}), asked) << type;
        EXPECT_EQ(ReadWholeFile(dir.Win("whole.tif")), ReadWholeFile(dir.Win("lines.tif"))) << "TIFF type " << type;
    }
    for (int type : {1, 8, 24}) {
        ASSERT_EQ(0, SaveBitmapFile(dir.Win("whole.bmp").c_str(), bytes.data(), w, h, 200, type, stride));
        std::vector<int> asked;
        ASSERT_EQ(0, SaveBitmapLines(dir.Win("lines.bmp").c_str(), w, h, 200, type, [&](int y) {
                      asked.push_back(y);
                      return bytes.data() + (INT_PTR)y * stride;
                  }));
        // BMP lines are asked for bottom-up, last line first, each once.
        EXPECT_EQ(std::vector<int>({4, 3, 2, 1, 0}), asked) << type;
        EXPECT_EQ(ReadWholeFile(dir.Win("whole.bmp")), ReadWholeFile(dir.Win("lines.bmp"))) << "BMP type " << type;
    }
}

// Files of several megabytes go out in pieces while the next is made:
// every line lands once, in its place, padding and all, as the outside
// tools read the files.
TEST_F(ImageFilesTest, FilesOfManyPiecesAreWholeAndInOrder)
{
    const int w = 1001, h = 1500;  // a BMP row of 3003 bytes padded to 3004
    std::vector<BYTE> rgb((size_t)w * 3 * h);
    // Rows are 3 × 1001 = 3003 bytes, and the i / 3001 term shifts the pattern as i grows, so a
    // line landing in the wrong place shows as differing pixels.
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = (BYTE)(i * 7 + i / 3001);
    ASSERT_EQ(0, SaveBitmapLines(dir.Win("big.bmp").c_str(), w, h, 200, 24,
                                 [&](int y) { return rgb.data() + (INT_PTR)y * w * 3; }));
    // 54 + 3004 × 1500 = 4,506,054 bytes: each 3003-byte row is padded by one byte.
    EXPECT_EQ(54u + 3004u * h, ReadWholeFile(dir.Win("big.bmp")).size());
    // The writer's lines are blue, green, red, as BMP keeps them.
    WriteRaw("big.bgr", rgb.data(), rgb.size());
    Tool("convert -size 1001x1500 -depth 8 bgr:" + dir.Unix("big.bgr") + " " + dir.Unix("big-ref.png"));
    EXPECT_EQ("0", DifferingPixels("big.bmp", "big-ref.png"));

    // 700 × 3 samples × 2 bytes × 1000 lines = 4,200,000 bytes.
    const int tw = 700, th = 1000;  // 4.2 MB of 16-bit colour
    std::vector<WORD> samples((size_t)tw * 3 * th);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (WORD)((i * 13 + i / 2099) & 0xFFF);
    // WriteTiffSamples hands the callback a buffer to fill with line y's 16-bit samples: here 700
    // × 3 samples, 4200 bytes.
    ASSERT_EQ(0, WriteTiffSamples(dir.Win("big.tif").c_str(), tw, th, 300, 48, [&](int y, WORD* out) {
                  memcpy(out, samples.data() + (size_t)y * tw * 3, (size_t)tw * 6);
              }));
    const std::string f = ReadWholeFile(dir.Win("big.tif"));
    ASSERT_EQ(256u + samples.size() * 2, f.size());
    // The pixel data must match the source byte for byte.
    EXPECT_EQ(0, memcmp(f.data() + 256, samples.data(), samples.size() * 2));
    const std::string info = Tool("tiffinfo " + dir.Unix("big.tif"));
    EXPECT_NE(std::string::npos, info.find("Image Width: 700 Image Length: 1000")) << info;
    EXPECT_NE(std::string::npos, info.find("Bits/Sample: 16")) << info;
}

TEST_F(ImageFilesTest, ImageBitmapOfEightBitGrey)
{
    CImage image;
    // Width 5 in lines of stride 6: the sixth byte of each line is not a pixel and must not reach
    // the file.
    ASSERT_TRUE(image.Create(5, 6, 3, 8, 1, 1));
    for (int i = 0; i < image.nDataSize; ++i)
        image.pBits[i] = (BYTE)(i * 11);
    ASSERT_TRUE(image.SaveBitmap(dir.Win("img8.bmp").c_str()));
    std::string f = ReadWholeFile(dir.Win("img8.bmp"));
    ASSERT_EQ(1078u + 3 * 8, f.size());
    EXPECT_EQ(1078u, U32(f, 10));
    EXPECT_EQ(8, U16(f, 28));
    // Unlike SaveBitmapFile, CImage::SaveBitmap writes the image size (3 rows of 8 bytes) and no
    // resolution, and sets both palette counts to 256.
    EXPECT_EQ(24u, U32(f, 34)) << "image size";
    EXPECT_EQ(0u, U32(f, 38)) << "no resolution";
    EXPECT_EQ(256u, U32(f, 46));
    EXPECT_EQ(256u, U32(f, 50));
    // Last line first: line 2 is bytes 12..16.
    EXPECT_EQ(std::string({(char)132, (char)143, (char)154, (char)165, (char)176, 0, 0, 0}), f.substr(1078, 8));
    std::vector<BYTE> raw;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            raw.push_back(image.pBits[y * 6 + x]);
    WriteRaw("img8.gray", raw.data(), raw.size());
    Tool("convert -size 5x3 -depth 8 gray:" + dir.Unix("img8.gray") + " " + dir.Unix("img8-ref.png"));
    EXPECT_EQ("0", DifferingPixels("img8.bmp", "img8-ref.png"));
}

TEST_F(ImageFilesTest, ImageBitmapOfOneBitAndItsPalette)
{
    struct Case {
        BOOL invert;
        BYTE first;
    } cases[] = {{FALSE, 0}, {TRUE, 255}};
    for (const Case& c : cases) {
        CImage image;
        // 9 pixels of 1 bit need 2 bytes, which is the stride.
        ASSERT_TRUE(image.Create(9, 2, 2, 1, 1, 0));
        image.pBits[0] = 0xAA;
        image.pBits[1] = 0x80;
        image.m_bInvertPalette = c.invert;
        ASSERT_TRUE(image.SaveBitmap(dir.Win("img1.bmp").c_str()));
        std::string f = ReadWholeFile(dir.Win("img1.bmp"));
        ASSERT_EQ(62u + 8u, f.size());
        EXPECT_EQ(62u, U32(f, 10));
        EXPECT_EQ(2u, U32(f, 46));
        // m_bInvertPalette swaps the two palette entries and leaves the pixel bits as they are.
        EXPECT_EQ(std::string({(char)c.first, (char)c.first, (char)c.first, 0}), f.substr(54, 4));
        EXPECT_EQ(std::string({(char)(255 - c.first), (char)(255 - c.first), (char)(255 - c.first), 0}),
                  f.substr(58, 4));
        EXPECT_EQ(std::string({(char)0xAA, (char)0x80, 0, 0}), f.substr(66, 4)) << "line 0 last, not inverted";
    }
}

TEST_F(ImageFilesTest, ImageBitmapOfColour)
{
    // Planes (layout 1): red, green, blue planes of each line; interleaved
    // (layout 0): red, green, blue per pixel. Both give the same picture.
    const int w = 4, h = 3;
    std::vector<BYTE> rgb(w * h * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = (BYTE)(i * 19 + 3);
    WriteRaw("col.rgb", rgb.data(), rgb.size());
    Tool("convert -size 4x3 -depth 8 rgb:" + dir.Unix("col.rgb") + " " + dir.Unix("col-ref.png"));

    CImage planes;
    // Layout 1 with stride w keeps a red plane, then a green plane, then a blue plane in each
    // line, w bytes each.
    ASSERT_TRUE(planes.Create(w, w, h, 8, 3, 1));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int p = 0; p < 3; ++p)
                planes.pBits[y * 3 * w + p * w + x] = rgb[(y * w + x) * 3 + p];
    ASSERT_TRUE(planes.SaveBitmap(dir.Win("planes.bmp").c_str()));
    EXPECT_EQ("0", DifferingPixels("planes.bmp", "col-ref.png"));

    CImage inter;
    // Interleaved lines hold red, green and blue per pixel, so the stride is 3w.
    ASSERT_TRUE(inter.Create(w, 3 * w, h, 8, 3, 0));
    memcpy(inter.pBits, rgb.data(), rgb.size());
    ASSERT_TRUE(inter.SaveBitmap(dir.Win("inter.bmp").c_str()));
    EXPECT_EQ("0", DifferingPixels("inter.bmp", "col-ref.png"));
    std::string f = ReadWholeFile(dir.Win("inter.bmp"));
    EXPECT_EQ(24, U16(f, 28));
    EXPECT_EQ(0u, U32(f, 46)) << "no palette";
    // 4 × 3 = 12 bytes a row is already a multiple of 4, so there is no padding.
    EXPECT_EQ(54u + 12u * 3, f.size());
}

TEST(ImageLayouts, BmpRowsAndPalettes)
{
    struct Case {
        int width, bpp;
        DWORD row;
        int entries;
    } cases[] = {{5, 8, 8, 256}, {1, 24, 4, 0}, {10, 1, 4, 2}, {33, 1, 8, 2}, {3, 4, 4, 16}, {10, 12, 16, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.row, BmpRowBytes(c.width, c.bpp)) << c.width << "x" << c.bpp;
        EXPECT_EQ(c.entries, BmpPaletteEntries(c.bpp));
    }
    std::vector<BYTE> h = BmpHeaders(3, 1, 4, 0, 0, FALSE, TRUE);
    ASSERT_EQ(54u + 64u, h.size());
    // 16 entries of 4 bytes follow the 54 bytes of headers; entry 15 is 255 = 15 × 17, so the grey
    // levels step by 17.
    EXPECT_EQ(15 * 17, h[54 + 4 * 15]);
}

} // namespace
