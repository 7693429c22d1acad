// The light-guide computations on their own: filter widths and folding,
// kernels kept per line length, entry lines and sides, the ratio, the
// saturation limit, the entry list and the stored blocks.
#include "CmdError.h"
#include "GaussianFilter.h"
#include "LCAInfoHeaderList.h"
#include "LightGuideData.h"

#include <gtest/gtest.h>

#include <functional>
#include <math.h>
#include <memory>
#include <string.h>
#include <vector>

namespace {

// Builds a single-line CSumBuf holding values in order, with m_nLines set to 1, so the
// computations under test get exactly one measured line.
CSumBuf Line(const std::vector<UINT>& values)
{
    CSumBuf b((int)values.size());
    for (size_t i = 0; i < values.size(); ++i)
        b[(int)i] = values[i];
    b.m_nLines = 1;
    return b;
}

// Copies a CSumBuf into a vector so that whole lines compare with EXPECT_EQ and print element by
// element on failure.
std::vector<UINT> Values(const CSumBuf& b)
{
    std::vector<UINT> v;
    for (int i = 0; i < b.GetSize(); ++i)
        v.push_back(b[i]);
    return v;
}

// Returns the number of a thrown CCmdError pointer, or -1 when the call throws nothing; no error
// number these tests expect is -1.
int ErrorNumberOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (CCmdError* e) {
        // The thrown object is owned here and deleted once its number has been read.
        std::unique_ptr<CCmdError> owned(e);
        return e->GetErrorNumber();
    }
    return -1;
}

TEST(GetFilterSigma, NarrowsInTwoBandsAndScalesWithResolution)
{
    struct Band {
        int first, last, sigma300;
    };
    // On a 100-value line, positions 11..19 and 81..89 get sigma 10 at 300 dpi and all other
    // positions get 11; at 600 dpi every sigma doubles.
    const Band bands[] = {{0, 10, 11}, {11, 19, 10}, {20, 80, 11}, {81, 89, 10}, {90, 99, 11}};
    for (const Band& b : bands) {
        for (int i = b.first; i <= b.last; ++i) {
            EXPECT_EQ(b.sigma300, GetFilterSigma(i, 100, 300)) << "position " << i;
            EXPECT_EQ(2 * b.sigma300, GetFilterSigma(i, 100, 600)) << "position " << i;
        }
    }
    // The band is by percent of the line: 1000 values put it at 110..199.
    EXPECT_EQ(11, GetFilterSigma(109, 1000, 300));
    EXPECT_EQ(10, GetFilterSigma(110, 1000, 300));
    EXPECT_EQ(10, GetFilterSigma(199, 1000, 300));
    EXPECT_EQ(11, GetFilterSigma(200, 1000, 300));
    // At 150 dpi the sigma scales down with truncation: 11 * 150 / 300 = 5.5, which gives 5.
    EXPECT_EQ(11 * 150 / 300, GetFilterSigma(0, 100, 150));
}

// The smoothed value at i from folded positions written out by hand.
double Expected(const std::vector<UINT>& x, const std::vector<int>& folded, int sigma)
{
    // Taps run from -n to n, so n = 4 gives 9 weights, one for each entry of a folded row.
    const int n = (int)x.size();
    double sum = 0, ksum = 0;
    for (int t = -n; t <= n; ++t) {
        // Gaussian weight exp(-t²/2σ²); with sigma 1 the outermost taps at t = ±4 still weigh
        // exp(-8), about 0.00034.
        const double k = exp((double)(t * t) / (double)(-2 * sigma * sigma));
        sum += k * x[(size_t)folded[(size_t)(t + n)]];
        ksum += k;
    }
    // Dividing by the weight sum keeps a flat line at its level.
    return sum / ksum;
}

TEST(GaussianFilter, FoldsMirroredAtTheStartAndRepeatedAtTheEnd)
{
    // Narrow kernels (sigma 1 at 30 dpi) so that every tap weighs.
    const std::vector<UINT> x = {1000, 3000, 7000, 20000};
    const int n = 4;
    // Positions i-4 .. i+4 folded: -m for m < 0, 2n-1-m past the end,
    // again until inside (-4 -> 4 -> 3).
    const std::vector<std::vector<int>> folded = {
        {3, 3, 2, 1, 0, 1, 2, 3, 3},
        {3, 2, 1, 0, 1, 2, 3, 3, 2},
        {2, 1, 0, 1, 2, 3, 3, 2, 1},
        {1, 0, 1, 2, 3, 3, 2, 1, 0},
    };
    CGaussianFilter filter;
    ASSERT_EQ(0, filter.BuildKernels(n));
    // Prefilled with a nonzero pattern, so a position that Apply leaves unwritten fails its
    // comparison.
    std::vector<UINT> out(n, 0xDEADBEEF);
    // At 30 dpi both band sigmas become 1 (11 * 30 / 300 and 10 * 30 / 300 both truncate to 1), so
    // every position uses the same narrow kernel.
    ASSERT_EQ(0, filter.Apply(out.data(), x.data(), n, 30));
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(1, GetFilterSigma(i, n, 30));
        const double e = Expected(x, folded[(size_t)i], 1);
        // Apply's output must equal the exact double truncated toward zero.
        EXPECT_EQ((UINT)(INT32)e, out[(size_t)i]) << "position " << i << " expected " << e;
    }
}

TEST(GaussianFilter, WithoutKernelsApplyFailsAndKernelsStayPerLength)
{
    CGaussianFilter filter;
    UINT in[3] = {1, 2, 3}, out[3] = {};
    // Apply before BuildKernels returns -1 and leaves the filter empty.
    EXPECT_EQ(-1, filter.Apply(out, in, 3, 300));
    EXPECT_EQ(0, filter.m_nTaps);
    EXPECT_EQ(nullptr, filter.m_pKernel[0]);

    ASSERT_EQ(0, filter.BuildKernels(3));
    // For length 3 there are 2 * 3 + 1 = 7 taps.
    EXPECT_EQ(7, filter.m_nTaps);
    EXPECT_EQ(nullptr, filter.m_pKernel[0]) << "slot 0 is never built";
    // Slots are indexed by sigma; slot 11 holds the 300 dpi kernel outside the narrow band.
    const double* first = filter.m_pKernel[11];
    ASSERT_NE(nullptr, first);
    // Index 3 is the centre, with weight 1; indexes 1 and 5 lie two taps away, and 242 = 2 * 11².
    EXPECT_DOUBLE_EQ(1.0, first[3]);
    EXPECT_DOUBLE_EQ(exp(-4.0 / 242.0), first[1]);
    EXPECT_DOUBLE_EQ(exp(-4.0 / 242.0), first[5]);
    // The stored sum is the centre plus both sides of offsets 1, 2 and 3.
    EXPECT_DOUBLE_EQ(1 + 2 * (exp(-1.0 / 242) + exp(-4.0 / 242) + exp(-9.0 / 242)), filter.m_dKernelSum[11]);
    // A second build for the same length is skipped, so m_nBuilds stays 1 and the kernel pointer
    // is unchanged.
    ASSERT_EQ(0, filter.BuildKernels(3));
    EXPECT_EQ(1, filter.m_nBuilds);
    EXPECT_EQ(first, filter.m_pKernel[11]) << "the same length keeps its kernels";

    // Another length rebuilds on Apply.
    UINT in5[5] = {5, 5, 5, 5, 5}, out5[5] = {};
    // Length 5 gives 2 * 5 + 1 = 11 taps and a second build.
    EXPECT_EQ(0, filter.Apply(out5, in5, 5, 300));
    EXPECT_EQ(11, filter.m_nTaps);
    EXPECT_EQ(2, filter.m_nBuilds);
    filter.Reset();
    EXPECT_EQ(0, filter.m_nTaps);
    for (int s = 0; s < CGaussianFilter::KernelSlots; ++s)
        EXPECT_EQ(nullptr, filter.m_pKernel[s]);
}

TEST(GaussianFilter, SmoothingAWholeRunBuildsOncePerWidth)
{
    // The entry order of a run: gray, colour, gray at 300 dpi, then at 600.
    CGaussianFilter filter;
    for (int dpi : {300, 600}) {
        // Side widths are 2400 at 300 dpi and 4800 at 600 dpi.
        const int w = dpi * 8;
        for (int m = 0; m < 3; ++m) {
            const BOOL colour = m == 1;
            // A colour side holds three planes of w values each.
            CSumBuf side(w * (colour ? 3 : 1));
            side.Fill(4096);
            const CSumBuf out = SmoothSide(filter, side, colour, dpi);
            ASSERT_EQ(side.GetSize(), out.GetSize());
            for (int i = 0; i < out.GetSize(); i += 97)
                EXPECT_NEAR(4096.0, (double)out[i], 1.0) << "a flat line stays flat";
        }
    }
    // Six sides but two builds: kernels are rebuilt only when the resolution changes, so the
    // colour side is not smoothed at length 3w.
    EXPECT_EQ(2, filter.m_nBuilds);
}

TEST(GaussianFilter, SmoothLineFlattensASpikeAndKeepsTheSum)
{
    CGaussianFilter filter;
    CSumBuf in(200), out;
    in.Fill(1000);
    in[100] = 1000 + 30000;
    SmoothLine(filter, out, in, 300);
    ASSERT_EQ(200, out.GetSize());
    // The 31000 peak must spread out to below 3000, falling off with distance on each side.
    EXPECT_LT(out[100], 3000u);
    EXPECT_GT(out[100], out[90]);
    EXPECT_GT(out[90], out[70]);
    double sum = 0;
    for (int i = 0; i < 200; ++i)
        sum += out[i];
    // The allowed 400 is under 0.2% of the 230000 total.
    EXPECT_NEAR(200 * 1000 + 30000, sum, 400) << "the spike is spread, not lost";
}

TEST(HasSaturatedValue, From3800On)
{
    EXPECT_FALSE(HasSaturatedValue(CSumBuf()));
    EXPECT_FALSE(HasSaturatedValue(Line({0, 3799, 12})));
    // The limit is inclusive: 3799 is not saturated, 3800 is; an empty buffer never is.
    EXPECT_TRUE(HasSaturatedValue(Line({0, 3800, 12})));
    EXPECT_TRUE(HasSaturatedValue(Line({4095})));
}

TEST(BuildEntryLine, BackHalvesReversedPerPlaneAndResizedByReplication)
{
    struct Case {
        const char* what;
        std::vector<UINT> line;
        BOOL colour;
        int width;
        std::vector<UINT> expected;
    };
    // Each plane is split in halves and the back half is reversed: in gray {4, 5, 6} becomes {6,
    // 5, 4}, and in each colour plane {3, 4} becomes {4, 3}. A width of 0 or the half's own length
    // keeps the size, and a width twice that writes every value twice.
    const Case cases[] = {
        {"gray", {1, 2, 3, 4, 5, 6}, FALSE, 0, {1, 2, 3, 6, 5, 4}},
        {"gray at its own width", {1, 2, 3, 4, 5, 6}, FALSE, 3, {1, 2, 3, 6, 5, 4}},
        {"gray doubled", {1, 2, 3, 4, 5, 6}, FALSE, 6, {1, 1, 2, 2, 3, 3, 6, 6, 5, 5, 4, 4}},
        {"colour", {1, 2, 3, 4, 11, 12, 13, 14, 21, 22, 23, 24}, TRUE, 0, {1, 2, 4, 3, 11, 12, 14, 13, 21, 22, 24, 23}},
        {"colour doubled",
         {1, 2, 3, 4, 11, 12, 13, 14, 21, 22, 23, 24},
         TRUE,
         4,
         {1, 1, 2, 2, 4, 4, 3, 3, 11, 11, 12, 12, 14, 14, 13, 13, 21, 21, 22, 22, 24, 24, 23, 23}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Values(BuildEntryLine(Line(c.line), c.colour, c.width))) << c.what;
}

TEST(SplitEntrySides, UndoesTheEntryOrderPerSide)
{
    const CSumBuf measured = Line({1, 2, 3, 4, 11, 12, 13, 14, 21, 22, 23, 24});
    CSumBuf front, back;
    // Splitting an entry line restores the measured order of each half, plane by plane, so the
    // back comes out as {3, 4} and not reversed.
    SplitEntrySides(BuildEntryLine(measured, TRUE), TRUE, front, back);
    EXPECT_EQ((std::vector<UINT>{1, 2, 11, 12, 21, 22}), Values(front));
    EXPECT_EQ((std::vector<UINT>{3, 4, 13, 14, 23, 24}), Values(back)) << "the back sensor's own order";
    SplitEntrySides(BuildEntryLine(Line({1, 2, 3, 4}), FALSE), FALSE, front, back);
    EXPECT_EQ((std::vector<UINT>{1, 2}), Values(front));
    EXPECT_EQ((std::vector<UINT>{3, 4}), Values(back));
}

TEST(MakeRatioLine, ScaledBy4096AndAZeroFarKeepsTheScaledNear)
{
    // The near line over the far line, times 4096: 100 / 200 gives 2048 and 8 / 3 gives 32768 / 3
    // = 10922; a far value of 0 yields near * 4096, here 3000 * 4096.
    EXPECT_EQ((std::vector<UINT>{2048, 4096, 8192, 3000 * 4096, 8 * 4096 / 3}),
              Values(MakeRatioLine(Line({100, 300, 400, 3000, 8}), Line({200, 300, 200, 0, 3}))));
}

TEST(DokotaiBlock, HeadBytesThenLittleEndianWordsCappedAt65535)
{
    // The fields MakeEntryHead leaves at 0, checked at the end of this test, are set by hand
    // before writing.
    DokotaiBlockHead head = MakeEntryHead(3, 2550, 600, 2, 1);
    head.wSide = 1;
    head.dwScale = 4096;
    head.dwLineBytes = 5100;
    head.dwDataBytes = 10;
    head.dwSmoothed = 1;
    CByteArray bytes;
    AppendDokotaiBlock(bytes, head, Line({0x1234, 65535, 65536, 70000, 0}));
    // A 34-byte head, then 5 values of 2 bytes each, which matches dwDataBytes = 10.
    ASSERT_EQ(34 + 10, bytes.GetSize());
    const BYTE expectedHead[34] = {34, 0, 1, 0, 3, 0, 16, 0, 0x00, 0x10, 0, 0, 0xF6, 0x09, 0, 0, 0xEC, 0x13, 0, 0,
                                   10, 0, 0, 0, 0x58, 0x02, 1, 0, 1, 0, 0, 0, 2, 1};
    EXPECT_EQ(0, memcmp(expectedHead, bytes.GetData(), 34));
    const BYTE values[10] = {0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
    // 0x1234 is stored low byte first as 0x34, 0x12; 65535, 65536 and 70000 all store as 0xFF
    // 0xFF.
    EXPECT_EQ(0, memcmp(values, bytes.GetData() + 34, 10));

    const DokotaiBlockHead plain = MakeEntryHead(1, 100, 300, 0, 0);
    EXPECT_EQ(0u, plain.dwScale);
    EXPECT_EQ(0u, plain.dwLineBytes);
    EXPECT_EQ(0u, plain.dwDataBytes);
    EXPECT_EQ(0u, plain.dwSmoothed);
    EXPECT_EQ(0, plain.wSide);
    EXPECT_EQ(1, plain.wOne);
}

TEST(CLCAInfoHeaderList, KeepsCopiesInStepAndRefusesIndexesOutside)
{
    std::unique_ptr<CLCAInfoHeaderList> list(new CLCAInfoHeaderList);
    tagANALOGSET set;
    // Zeroed so that FrontPara1 is the only analog field that differs between entries.
    memset(&set, 0, sizeof set);
    for (int k = 0; k < 3; ++k) {
        DokotaiBlockHead head = MakeEntryHead(1, 100 + k, 300, 0, 0);
        CSumBuf line = Line({(UINT)k, (UINT)k + 1});
        set.setGain.FrontPara1 = (BYTE)(10 + k);
        ASSERT_TRUE(list->AddEntry(head, line, set));
        // The list holds copies.
        head.dwPixels = 0;
        line[0] = 999;
    }
    ASSERT_EQ(3, list->GetCount());
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ((DWORD)(100 + k), list->GetHeader(k).dwPixels);
        EXPECT_EQ((std::vector<UINT>{(UINT)k, (UINT)k + 1}), Values(list->GetData(k)));
        EXPECT_EQ(10 + k, list->GetAnalogSet(k).setGain.FrontPara1);
    }
    // Indexes outside 0..count-1 throw error 160 on each of the three getters.
    EXPECT_EQ(160, ErrorNumberOf([&] { list->GetData(3); }));
    EXPECT_EQ(160, ErrorNumberOf([&] { list->GetHeader(-1); }));
    EXPECT_EQ(160, ErrorNumberOf([&] { list->GetAnalogSet(7); }));
    list->RemoveAll();
    EXPECT_EQ(0, list->GetCount());
    // After RemoveAll even index 0 is outside.
    EXPECT_EQ(160, ErrorNumberOf([&] { list->GetData(0); }));
}

} // namespace
