// The two-pass filtered resampler: its kernels and weights, the edge cases
// of sizes, brightness kept by any shrink, identical output whatever the
// workers and the storage, progress, every pixel format, the alpha channel,
// failure without memory, and ImageMagick as a judge of the pictures.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <thread>

#include "core/resample/resample_fast.h"
#include "core/resample/resample_filtered.h"
#include "core/resample/resample_rows.h"
#include "tests/core/bitmap/iebitmap_test_support.h"
#include "tests/core/resample/resample_test_support.h"
#include "tests/peer_tools.h"

using namespace resample_test;

namespace {

// Both kernel tests walk this list and use each value as an index into ResampleFilterTable, so a
// filter added here needs an entry in that table.
const TResampleFilter KernelFilters[] = {rfTriangle, rfHermite, rfBell, rfBSpline,
                                         rfLanczos3, rfMitchell, rfNearest, rfLinear};

}  // namespace

// Kernels are compared with values worked out by hand. The tolerance of 1e-12 only forgives
// rounding in double arithmetic.
TEST(ResampleKernels, ValuesAtKnownPoints)
{
    struct Case {
        TResampleFilter Filter;
        double X;
        double Expected;
    };
    // Most rows can be checked on paper. The triangle is 1 - |x|, so 0.25 gives 0.75. Hermite is
    // 2x^3 - 3x^2 + 1, so 0.5 gives 0.25 - 0.75 + 1 = 0.5. Lanczos is zero at whole distances
    // other than 0. rfNearest is half open: 0.5 counts and -0.5 does not, so a point midway
    // between two pixels goes to one of them, not to both or neither.
    const Case Cases[] = {
        {rfTriangle, 0.0, 1.0},        {rfTriangle, 0.25, 0.75},     {rfTriangle, -1.0, 0.0},
        {rfHermite, 0.5, 0.5},         {rfBell, 0.0, 0.75},          {rfBell, 1.0, 0.125},
        {rfBSpline, 0.0, 2.0 / 3.0},   {rfBSpline, 1.0, 1.0 / 6.0},  {rfLanczos3, 0.0, 1.0},
        {rfLanczos3, 1.0, 0.0},        {rfLanczos3, 2.0, 0.0},       {rfMitchell, 0.0, 16.0 / 18.0},
        {rfMitchell, 1.0, 1.0 / 18.0}, {rfNearest, 0.5, 1.0},        {rfNearest, -0.5, 0.0},
        {rfLinear, -0.25, 0.75},       {rfLinear, 1.0, 0.0},
    };
    for (const Case& C : Cases)
        EXPECT_NEAR(ResampleFilterTable[C.Filter].Filter(C.X), C.Expected, 1e-12)
            << int(C.Filter) << " at " << C.X;
    for (TResampleFilter F : KernelFilters) {
        // Past its support a kernel must be exactly zero, hence EXPECT_EQ and not a tolerance. The
        // small step of 1e-9 keeps off the edge itself, where a half-open kernel may still have a
        // value.
        const TResampleKernel& K = ResampleFilterTable[F];
        EXPECT_EQ(K.Filter(K.Support + 1e-9), 0.0) << int(F);
        EXPECT_EQ(K.Filter(-K.Support - 1e-9), 0.0) << int(F);
    }
}

// The contributor list of a target pixel is one run of source pixels with a weight for each. Two
// rules matter to the passes that use it: the run stays inside the source, and the weights add up
// to one.
TEST(ResampleKernels, EveryListSumsToOneAndStaysInTheSource)
{
    struct Case {
        int32_t From, To;
    };
    // The sizes cover slight and strong changes both ways, a single source pixel, a single target
    // pixel, equal sizes, and 40000 to 60, where hundreds of source pixels stand behind each
    // target.
    const Case Cases[] = {{2, 3}, {3, 2}, {1, 7}, {7, 1}, {100, 37}, {37, 100}, {40000, 60}, {5, 5}};
    for (const Case& C : Cases)
        for (TResampleFilter F : KernelFilters) {
            TContributors L;
            // This has to be an ASSERT: the loop below indexes the lists and would read past their
            // ends if building them had failed.
            ASSERT_TRUE(BuildContributors(L, C.From, C.To, CornerScale(C.From, C.To), ResampleFilterTable[F], false));
            for (int32_t I = 0; I < C.To; ++I) {
                // Start[I] is the first source pixel and Count[I] the length of the run, so Start
                // + Count may equal From but not pass it. A wide kernel near the border would
                // otherwise reach outside the row.
                ASSERT_GE(L.Start[I], 0);
                ASSERT_LE(L.Start[I] + L.Count[I], C.From);
                const double Sum = std::accumulate(L.Weights.begin() + L.Offset[I],
                                                   L.Weights.begin() + L.Offset[I] + L.Count[I], 0.0);
                EXPECT_NEAR(Sum, 1.0, 1e-5) << C.From << "->" << C.To << " filter " << int(F) << " target " << I;
            }
        }
}

// On a flat picture each target pixel is the colour times the sum of its weights, so lost weight
// shows as a darker result. A sum of 0.99 would turn 201 into 199.
TEST(ResampleFiltered, HugeShrinksKeepTheBrightness)
{
    // A thumbnail of a 40000-pixel scan, across and down.
    struct Case {
        int32_t W, H, W2, H2;
    };
    // The second case is the first one turned by 90 degrees, so the horizontal and the vertical
    // pass each get the very long contributor lists once.
    const Case Cases[] = {{40000, 3, 60, 2}, {3, 40000, 2, 60}};
    for (const Case& C : Cases)
        for (TResampleFilter F : {rfTriangle, rfLanczos3, rfMitchell, rfNearest}) {
            TIEBitmap Source(C.W, C.H, ie24RGB);
            // TRGB lists blue first, so this is blue 37, green 128, red 201. Three different
            // values also reveal channels that change places.
            FillRGB(Source, TRGB{37, 128, 201});
            TIEBitmap Dest(C.W2, C.H2, ie24RGB);
            ASSERT_TRUE(ResampleBitmap(&Source, &Dest, F));
            for (int32_t Y = 0; Y < C.H2; ++Y)
                for (int32_t X = 0; X < C.W2; ++X)
                    ASSERT_EQ(Dest.GetPixelRGB(X, Y), (TRGB{37, 128, 201}))
                        << int(F) << " " << C.W << "x" << C.H << " at " << X << "," << Y;
        }
}

// Corners map to corners: the scale is (2 - 1) / (3 - 1) = 0.5, so targets 0, 1 and 2 fall on
// source positions 0, 0.5 and 1. The middle one takes half of each pixel. Both source rows are
// equal, so the vertical direction adds nothing to the result.
TEST(ResampleFiltered, EnlargingTwoPixelsToThreePutsTheMeanInTheMiddle)
{
    TIEBitmap Source(2, 2, ie24RGB);
    for (int32_t Y = 0; Y < 2; ++Y) {
        // SetPixelRGB takes red in the high byte, while the TRGB braces further down start with
        // blue. That is why red 10 and 21 appear there as the last number, 16.
        Source.SetPixelRGB(0, Y, 0x0A1420);  // red 10, green 20, blue 32
        Source.SetPixelRGB(1, Y, 0x152A41);  // red 21, green 42, blue 65
    }
    TIEBitmap Dest(3, 2, ie24RGB);
    ASSERT_TRUE(ResampleBitmap(&Source, &Dest, rfTriangle));
    for (int32_t Y = 0; Y < 2; ++Y) {
        // The outer targets fall exactly on source pixels, so these must be equal without any
        // tolerance.
        EXPECT_EQ(Dest.GetPixelRGB(0, Y), Source.GetPixelRGB(0, 0));
        EXPECT_EQ(Dest.GetPixelRGB(2, Y), Source.GetPixelRGB(1, 0));
        // Means 15.5, 31, 48.5 rounded to even.
        EXPECT_EQ(Dest.GetPixelRGB(1, Y), (TRGB{48, 31, 16}));
    }
}

TEST(ResampleFiltered, SizeEdgeCases)
{
    // Same size: an exact copy, alpha included, whatever the filter.
    TIEBitmap Source(7, 5, ie24RGB);
    FillPattern(Source, 3);
    Source.SetAlpha(2, 2, 77);
    for (TResampleFilter F : {rfNone, rfLanczos3, rfProjectBW}) {
        // The target starts as 8-bit grey on purpose: an equal-size call has to take over the
        // format of the source as well as its pixels.
        TIEBitmap Dest(7, 5, ie8g);
        ASSERT_TRUE(ResampleBitmap(&Source, &Dest, F));
        EXPECT_EQ(Dest.GetPixelFormat(), ie24RGB);
        EXPECT_EQ(PixelsOf(Dest), PixelsOf(Source));
        EXPECT_EQ(Dest.GetAlpha(2, 2), 77);
    }
    // A 1 x 1 source leaves the target as it was.
    TIEBitmap One(1, 1, ie24RGB);
    // White stands out from the pattern, so a target filled from the single pixel would be
    // noticed. The call still reports success although it writes nothing.
    One.SetPixelRGB(0, 0, 0xFFFFFF);
    TIEBitmap Dest(4, 4, ie24RGB);
    FillPattern(Dest, 9);
    ASSERT_TRUE(ResampleBitmap(&One, &Dest, rfTriangle));
    EXPECT_EQ(FirstRowOffPattern(Dest, 9), -1);
    // A 1 x N column is widened: every target row repeats its source pixel.
    TIEBitmap Column(1, 4, ie24RGB);
    // The largest value is 0x102030 * 4 = 0x4080C0, so no channel overflows into the next and the
    // four rows stay distinct.
    for (int32_t Y = 0; Y < 4; ++Y)
        Column.SetPixelRGB(0, Y, uint32_t(0x102030 * (Y + 1)));
    // The height stays at 4, so row Y of the target can be compared with row Y of the column
    // directly.
    TIEBitmap Wide(5, 4, ie24RGB);
    ASSERT_TRUE(ResampleBitmap(&Column, &Wide, rfLanczos3));
    for (int32_t Y = 0; Y < 4; ++Y)
        for (int32_t X = 0; X < 5; ++X)
            EXPECT_EQ(Wide.GetPixelRGB(X, Y), Column.GetPixelRGB(0, Y));
}

// One worker on block storage gives the reference. The other worker counts and storages must match
// it byte for byte, so the way rows are shared out may not affect rounding or the pixels near a
// seam.
TEST(ResampleFiltered, WorkersAndStorageDoNotChangeTheOutput)
{
    struct Case {
        int32_t W, H, W2, H2;
    };
    // Shrink, enlarge, mixed, and fewer source rows than workers.
    const Case Cases[] = {{97, 61, 45, 23}, {31, 17, 80, 55}, {90, 20, 30, 70}, {50, 3, 20, 9}};
    for (const Case& C : Cases)
        for (TResampleFilter F : {rfTriangle, rfLanczos3, rfMitchell, rfBell}) {
            TIEBitmap Source;
            AllocateIn(Source, TStorage::Block, C.W, C.H, ie24RGB);
            FillPattern(Source, 5);
            TIEBitmap Reference(C.W2, C.H2, ie24RGB);
            // The empty braces and nullptr leave out the progress callback and its sender; the
            // last argument is the number of workers.
            ASSERT_TRUE(ResampleFiltered(&Source, &Reference, F, {}, nullptr, 1));
            const auto Expected = PixelsOf(Reference);
            for (int32_t Workers : {2, 3, 8}) {
                TIEBitmap Dest(C.W2, C.H2, ie24RGB);
                ASSERT_TRUE(ResampleFiltered(&Source, &Dest, F, {}, nullptr, Workers));
                EXPECT_EQ(PixelsOf(Dest), Expected) << Workers << " workers, filter " << int(F);
            }
            for (TStorage S : {TStorage::Segments, TStorage::File, TStorage::Platform}) {
                TIEBitmap Stored;
                ASSERT_TRUE(AllocateIn(Stored, S, C.W, C.H, ie24RGB));
                // Without this check a fallback to another storage would go unnoticed, and the
                // comparison would prove nothing about S.
                ASSERT_EQ(StorageOf(Stored), S);
                FillPattern(Stored, 5);
                TIEBitmap Dest;
                // The target is aimed before Allocate, so that the allocation which follows uses
                // the wanted storage. Source and target then both lie in S while eight workers are
                // asked for.
                AimAt(Dest, S);
                ASSERT_TRUE(Dest.Allocate(C.W2, C.H2, ie24RGB));
                ASSERT_TRUE(ResampleFiltered(&Stored, &Dest, F, {}, nullptr, 8));
                EXPECT_EQ(PixelsOf(Dest), Expected) << StorageName(S) << ", filter " << int(F);
            }
        }
}

// The callback writes plain variables without a lock. That is only sound because progress is
// reported on the thread that called ResampleFiltered, which is the very thing checked here.
TEST(ResampleFiltered, ProgressRisesOnTheCallingThreadAndStaysBelowHundred)
{
    TIEBitmap Source(300, 200, ie24RGB);
    FillPattern(Source, 1);
    for (int32_t Workers : {1, 4}) {
        TIEBitmap Dest(120, 500, ie24RGB);
        std::vector<int32_t> Seen;
        bool OtherThread = false;
        const auto Caller = std::this_thread::get_id();
        TObject Sender;
        TObject* Got = nullptr;
        ASSERT_TRUE(ResampleFiltered(
            &Source, &Dest, rfTriangle,
            [&](TObject* S, int32_t P) {
                Got = S;
                // The flag is gathered with |=, so one call from a wrong thread is remembered even
                // if later calls come from the right one.
                OtherThread |= std::this_thread::get_id() != Caller;
                Seen.push_back(P);
            },
            &Sender, Workers));
        // Seen.back() below needs at least one entry, so an empty list must end the test here.
        ASSERT_FALSE(Seen.empty());
        EXPECT_FALSE(OtherThread);
        EXPECT_EQ(Got, &Sender);
        // The rise is strict: a percentage already reported may not be sent a second time.
        for (size_t K = 1; K < Seen.size(); ++K)
            EXPECT_GT(Seen[K], Seen[K - 1]);
        // The last report lies between 95 and 99. The function leaves 100 out, so a caller that
        // waits for 100 to close its progress display would wait in vain.
        EXPECT_LT(Seen.back(), 100);
        EXPECT_GE(Seen.back(), 95);
    }
}

// Each format is shrunk and enlarged, and both the resulting format and the colour are checked.
TEST(ResampleFiltered, EveryPixelFormat)
{
    // A flat picture in each format keeps its colour; formats without a
    // filter of their own come out as 24-bit colour.
    struct Case {
        TIEPixelFormat Format;
        TResampleFilter Filter;
        TIEPixelFormat Expected;
    };
    // The third column holds the rules. Grey pictures stay grey with filters made for them, but
    // become 24-bit with others: ie16g stays with rfBicubic and changes with rfTriangle.
    // rfProjectWB goes the other way and turns 24-bit colour into one bit.
    const Case Cases[] = {
        {ie1g, rfTriangle, ie24RGB},      {ie1g, rfProjectBW, ie1g},     {ie1g, rfFastLinear, ie24RGB},
        {ie8p, rfTriangle, ie24RGB},      {ie8g, rfLanczos3, ie8g},      {ie8g, rfBilinear, ie8g},
        {ie16g, rfTriangle, ie24RGB},     {ie16g, rfBicubic, ie16g},     {ie24RGB, rfMitchell, ie24RGB},
        {ie24RGB, rfBilinear, ie24RGB},   {ie24RGB, rfFastLinear, ie24RGB}, {ie32f, rfBilinear, ie24RGB},
        {ieCMYK, rfHermite, ie24RGB},     {ieRGB48, rfBSpline, ie24RGB}, {ieRGB48, rfBilinear, ieRGB48},
        {ieCIELab, rfTriangle, ie24RGB},  {ie32RGB, rfLinear, ie24RGB},  {ie24RGB, rfProjectWB, ie1g},
    };
    for (const Case& C : Cases) {
        TIEBitmap Source(9, 7, ie24RGB);
        // Cases with one bit at either end use white, because a mixed colour could not come
        // through one bit within the tolerance of 1.
        FillRGB(Source, C.Format == ie1g || C.Expected == ie1g ? TRGB{255, 255, 255} : TRGB{60, 160, 220});
        ASSERT_TRUE(Source.SetPixelFormat(C.Format)) << int(C.Format);
        // The colour is read back after the conversion, so whatever the format itself loses is not
        // counted against the resampler.
        const TRGB Colour = Source.GetPixelAsRGB(4, 3);
        // From 9 x 7, the first size shrinks and the second enlarges, in both directions.
        for (auto [W2, H2] : {std::pair{4, 3}, std::pair{17, 15}}) {
            TIEBitmap Dest(W2, H2, ie24RGB);
            ASSERT_TRUE(ResampleBitmap(&Source, &Dest, C.Filter)) << int(C.Format);
            ASSERT_EQ(Dest.GetPixelFormat(), C.Expected) << int(C.Format) << " filter " << int(C.Filter);
            ASSERT_EQ(Dest.GetWidth(), W2);
            for (int32_t Y = 0; Y < H2; ++Y)
                for (int32_t X = 0; X < W2; ++X) {
                    const TRGB P = Dest.GetPixelAsRGB(X, Y);
                    ASSERT_NEAR(P.r, Colour.r, 1) << int(C.Format) << " filter " << int(C.Filter);
                    ASSERT_NEAR(P.g, Colour.g, 1) << int(C.Format) << " filter " << int(C.Filter);
                    ASSERT_NEAR(P.b, Colour.b, 1) << int(C.Format) << " filter " << int(C.Filter);
                }
        }
    }
}

// A float picture is expected to be converted to 24-bit colour first and then filtered. Doing the
// two steps by hand must give the same bytes, not merely similar ones.
TEST(ResampleFiltered, BilinearOnAFloatPictureIsTheTriangleFilterOfItsColour)
{
    TIEBitmap Source(40, 30, ie24RGB);
    FillSmooth(Source);
    ASSERT_TRUE(Source.SetPixelFormat(ie32f));
    TIEBitmap Colour(40, 30, ie24RGB);
    Colour.ConvertPixelFormat(&Source);
    // Going from 40 x 30 to 17 x 61 shrinks across and enlarges down in a single call.
    TIEBitmap A(17, 61, ie24RGB), B(17, 61, ie24RGB);
    ASSERT_TRUE(ResampleBitmap(&Source, &A, rfBilinear));
    ASSERT_TRUE(ResampleBitmap(&Colour, &B, rfTriangle));
    EXPECT_EQ(PixelsOf(A), PixelsOf(B));
}

TEST(ResampleFiltered, AlphaFollowsWithTheSameFilterOrByNearestNeighbour)
{
    TIEBitmap Source(8, 8, ie24RGB);
    FillSmooth(Source);
    TIEBitmap* Alpha = Source.GetAlphaChannel();
    // The values run up to 7 * 30 + 7 = 217, so they fit in a byte, and because 30 is more than 7
    // no two pixels share one. A misplaced or swapped pixel is therefore visible.
    for (int32_t Y = 0; Y < 8; ++Y)
        for (int32_t X = 0; X < 8; ++X)
            Alpha->SetPixel8(X, Y, uint8_t(X * 30 + Y));
    // Full is set by hand so that the check at the end of the loop can tell whether the flag
    // reaches the alpha channel of the target.
    Alpha->Full = false;
    for (TResampleFilter F : {rfNone, rfTriangle, rfLanczos3, rfFastLinear}) {
        TIEBitmap Dest(5, 13, ie24RGB);
        ASSERT_TRUE(ResampleBitmap(&Source, &Dest, F));
        ASSERT_TRUE(Dest.HasAlphaChannel());
        // The expected alpha is made straight from the source plane: nearest neighbour for rfNone,
        // and ResamplePlane8 with the same filter for the others, rfFastLinear included.
        TIEBitmap Expected(5, 13, ie8g);
        if (F == rfNone)
            StretchNearest(Alpha, &Expected);
        else
            ASSERT_TRUE(ResamplePlane8(Alpha, &Expected, F));
        EXPECT_EQ(PixelsOf(*Dest.GetAlphaChannel()), PixelsOf(Expected)) << int(F);
        EXPECT_FALSE(Dest.GetAlphaChannel()->Full);
    }
}

TEST(ResampleFiltered, MissingMemoryLeavesAnEmptyTargetAndSaysSo)
{
    // The work plane would be a million columns by a hundred thousand rows.
    TIEBitmap Source(2, 100000, ie24RGB);
    // Source and target are small by themselves. The plane between the passes has the target's
    // width and the source's height, 1000000 x 100000, which is 100 GB even at one byte per pixel.
    TIEBitmap Dest(1000000, 2, ie24RGB);
    EXPECT_FALSE(ResampleBitmap(&Source, &Dest, rfTriangle));
    // An empty target keeps a caller that ignores the result from taking a half-written picture
    // for a finished one. ResamplePlane8 below follows the same rule.
    EXPECT_TRUE(Dest.IsEmpty());
    TIEBitmap Grey(2, 100000, ie8g);
    TIEBitmap GreyDest(1000000, 2, ie8g);
    EXPECT_FALSE(ResamplePlane8(&Grey, &GreyDest, rfTriangle));
    EXPECT_TRUE(GreyDest.IsEmpty());
}

// The workers hold references to locals of the caller, so WaitAll may pass the exception on only
// when none of them is still running.
TEST(ResampleThreads, AWorkersFailureReachesTheCallerAfterEveryWorkerEnded)
{
    std::atomic<int32_t> Finished{0};
    TIEThreadPool Pool;
    for (int32_t K = 0; K < 4; ++K)
        Pool.Add(std::make_unique<TResampleHorizThread>(
            K * 10, 10,
            [&](int32_t, int32_t, int32_t Worker) {
                if (Worker == 2)
                    throw std::runtime_error("worker 2");
                // The pause keeps the other three busy while worker 2 has already thrown. A
                // WaitAll that gave up at the first failure would find Finished below 3.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ++Finished;
            },
            K));
    EXPECT_THROW(Pool.WaitAll(), std::runtime_error);
    EXPECT_EQ(Finished.load(), 3);
    EXPECT_GE(ProcessorCoreCount(), 1);
}

// The floor of 30 dB corresponds to a mean squared error of 65025 / 1000 = 65, or about 8 levels
// per channel. That leaves room for the different placement of pixels but not for a wrong kernel.
TEST(ResamplePeers, ImageMagickAgreesOnSmoothPictures)
{
    REQUIRE_PEER_TOOL("convert");
    TIEBitmap Source(160, 120, ie24RGB);
    FillSmooth(Source);
    const std::string In = TempName("in.ppm");
    ASSERT_TRUE(peer::WritePnm(Source, In));
    struct Case {
        TResampleFilter Filter;
        const char* Name;
    };
    const Case Cases[] = {{rfTriangle, "Triangle"}, {rfHermite, "Hermite"}, {rfLanczos3, "Lanczos"},
                          {rfMitchell, "Mitchell"}};
    for (const Case& C : Cases)
        for (auto [W2, H2] : {std::pair{97, 73}, std::pair{311, 233}, std::pair{40, 30}}) {
            const std::string Out = TempName("out.ppm");
            // The exclamation mark makes ImageMagick use exactly this size instead of fitting it
            // to the aspect ratio, as Psnr needs equal sizes. The depth of 8 gives a maxval of
            // 255, the only one ReadPpm accepts.
            ASSERT_TRUE(peer::RunQuiet("convert " + In + " -filter " + C.Name + " -resize " + std::to_string(W2) + "x" +
                                       std::to_string(H2) + "! -depth 8 " + Out));
            TIEBitmap Theirs;
            ASSERT_TRUE(ReadPpm(Out, Theirs));
            std::remove(Out.c_str());
            TIEBitmap Ours(W2, H2, ie24RGB);
            ASSERT_TRUE(ResampleBitmap(&Source, &Ours, C.Filter));
            // Corner-to-corner placement against ImageMagick's pixel centres:
            // close, not equal.
            EXPECT_GT(Psnr(Ours, Theirs), 30.0) << C.Name << " " << W2 << "x" << H2;
        }
    std::remove(In.c_str());
}

// Only an alpha of exactly 0 counts as transparent. Pixels with alpha 1 lie right beside the
// painted ones to catch a threshold set too high.
TEST(ResampleFiltered, FillZeroAlphaPixelsPaintsOnlyFullyTransparentColourPixels)
{
    TRGB Mark;
    Mark.b = 10;
    Mark.g = 128;
    Mark.r = 200;
    for (TStorage S : {TStorage::Block, TStorage::File}) {
        SCOPED_TRACE(StorageName(S));
        TIEBitmap B;
        ASSERT_TRUE(AllocateIn(B, S, 7, 5, ie24RGB));
        FillPattern(B, 3);
        const auto Before = PixelsOf(B);
        // Alpha 0 on a diagonal only; 1 (all but transparent) next to it.
        for (int32_t Y = 0; Y < 5; ++Y)
            for (int32_t X = 0; X < 7; ++X)
                B.SetAlpha(X, Y, X == Y ? 0 : X == Y + 1 ? 1 : 255);
        FillZeroAlphaPixels(&B, Mark);
        // With the alpha channel gone, the checks below can only see the colour bytes, so the
        // paint must really have been written into them.
        B.RemoveAlphaChannel(false, 0);
        // Pixel 2 of row 2 lies on the diagonal and starts at byte 2 * 3 = 6, with blue at 6 and
        // red at 8.
        EXPECT_EQ(B.GetScanline(2)[6], 10);  // blue first, red last
        EXPECT_EQ(B.GetScanline(2)[8], 200);
        TIEBitmap Expected;
        ASSERT_TRUE(Expected.Allocate(7, 5, ie24RGB));
        FillPattern(Expected, 3);
        for (int32_t I = 0; I < 5; ++I)
            *Expected.PixelRGBPtr(I, I) = Mark;
        EXPECT_EQ(PixelsOf(B), PixelsOf(Expected));
        // This rules out a pattern that already held Mark along the diagonal, in which case doing
        // nothing would pass as well.
        EXPECT_NE(PixelsOf(B), Before);
    }
    // Without an alpha channel, or in another format, nothing changes.
    TIEBitmap NoAlpha(6, 4, ie24RGB);
    FillPattern(NoAlpha, 4);
    const auto Plain = PixelsOf(NoAlpha);
    FillZeroAlphaPixels(&NoAlpha, Mark);
    EXPECT_EQ(PixelsOf(NoAlpha), Plain);
    TIEBitmap GreyPicture(6, 4, ie8g);
    FillPattern(GreyPicture, 4);
    const auto GreyPixels = PixelsOf(GreyPicture);
    // A pixel with alpha 0 is present here, so the grey format alone is what must stop the
    // painting.
    GreyPicture.SetAlpha(0, 0, 0);
    FillZeroAlphaPixels(&GreyPicture, Mark);
    EXPECT_EQ(PixelsOf(GreyPicture), GreyPixels);
    // There is nothing to compare for a null bitmap; the call just has to return.
    FillZeroAlphaPixels(nullptr, Mark);
}
