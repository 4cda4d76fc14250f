// The Gaussian blur and the 3x3 convolution, checked against
// scipy.ndimage on pictures with sharp edges and noise, in memory and in a
// temporary file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap_test_support.h"
#include "processing/filters/filters.h"
#include "processing/filters/scipy_peer.h"

namespace {

// Rectangles, a ramp and noise: every kernel has edges and flat parts.
void Paint(TIEBitmap& B, uint32_t Seed)
{
    // Three samples per pixel for ie24RGB and one for anything else, so the painter only fits
    // formats with one byte per sample.
    const int32_t C = B.GetPixelFormat() == ie24RGB ? 3 : 1;
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y) {
        uint8_t* Row = B.GetScanline(Y);
        for (int32_t X = 0; X < B.GetWidth(); ++X)
            for (int32_t K = 0; K < C; ++K) {
                // Unsigned arithmetic wraps by definition, so a given Seed paints the same picture
                // on every run. The clamping test depends on this when it paints several bitmaps
                // from seed 3 and compares them.
                Seed = Seed * 1664525u + 1013904223u;
                const bool Block = ((X / 7) + (Y / 5) + K) % 3 == 0;
                // Seed >> 29 lies in 0..7 and Seed >> 30 in 0..3, so blocks hold 223..230 and the
                // ramp 0..202; neither can wrap in a byte. K shifts the block pattern, which puts
                // the edges of the three colours in different places.
                Row[X * C + K] = uint8_t(Block ? 230 - (Seed >> 29) : (X * 9 + Y * 4 + K * 60) % 200 + (Seed >> 30));
            }
    }
}

std::vector<uint8_t> Samples(TIEBitmap& B)
{
    const int32_t C = B.GetPixelFormat() == ie24RGB ? 3 : 1;
    std::vector<uint8_t> S;
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y) {
        const uint8_t* Row = B.GetScanline(Y);
        // Takes only width times samples bytes, so padding at the end of a scanline never enters a
        // comparison. The result is packed, top row first, the order in which scipy's answer
        // arrives.
        S.insert(S.end(), Row, Row + size_t(B.GetWidth()) * size_t(C));
    }
    return S;
}

void Copy(TIEBitmap& From, TIEBitmap& To, TStorage S)
{
    AllocateIn(To, S, From.GetWidth(), From.GetHeight(), From.GetPixelFormat());
    for (int32_t Y = 0; Y < From.GetHeight(); ++Y) {
        // The row goes through a vector of its own, so the copy does not need From's scanline
        // pointer to stay valid while To is asked for its scanline.
        const std::vector<uint8_t> Row(From.GetScanline(Y), From.GetScanline(Y) + From.GetRowLen());
        std::copy(Row.begin(), Row.end(), To.GetScanline(Y));
    }
}

// The third sigma of 0 keeps the colours from mixing. scipy takes int(truncate * sigma + 0.5) as
// its reach, and the added 0.25 keeps rounding in the division from losing a tap: reach 4 and
// sigma 2 give 2.125, then int(4.75) = 4.
const char* kGaussianScript = R"PY(
sigma, reach = float(args[0]), int(args[1])
sigmas = (sigma, sigma, 0) if image.ndim == 3 else sigma
result = ndi.gaussian_filter(image, sigmas, mode='nearest', truncate=(reach + 0.25) / sigma)
)PY";

// scipy's blur of the whole picture, or [] without scipy.
std::vector<double> ScipyBlur(TIEBitmap& B, double Radius)
{
    // The reach comes from the kernel under test, so both sides cut the Gaussian at the same
    // distance and differ only in arithmetic.
    const TIEGaussKernel K = IEGaussKernel(Radius);
    return peer::AskScipy(B, kGaussianScript, std::to_string(Radius) + " " + std::to_string(K.Half));
}

}  // namespace

// ---------------------------------------------------------------------------
// The kernel

TEST(GaussianKernel, TapsSumToOneExactlyAndMirror)
{
    // The list runs from a radius too small to reach a neighbour up to 1e6, where the half-width
    // has to stop at its maximum.
    for (double Radius : {0.1, 0.5, 1.0, 2.0, 3.7, 10.0, 33.3, 100.0, 1e6}) {
        const TIEGaussKernel K = IEGaussKernel(Radius);
        int64_t Sum = 0;
        for (int32_t T : K.Taps)
            Sum += T;
        // The taps are whole-number weights out of 65536. Only an exact sum keeps flat areas
        // unchanged: a flat 200 gives 200 x 65536, which divides back to 200, while a sum one
        // short would fall just below it.
        EXPECT_EQ(Sum, 65536) << Radius;
        // The centre tap sits at index IEGaussMaxHalfWidth whatever the radius, and D counts
        // outwards from it on both sides.
        for (int32_t D = 1; D <= IEGaussMaxHalfWidth; ++D)
            EXPECT_EQ(K.Taps[IEGaussMaxHalfWidth + D], K.Taps[IEGaussMaxHalfWidth - D]) << Radius << " " << D;
        EXPECT_GE(K.Half, 1);
        EXPECT_LE(K.Half, IEGaussMaxHalfWidth);
        // Nothing beyond the half-width.
        for (int32_t D = K.Half + 1; D <= IEGaussMaxHalfWidth; ++D)
            EXPECT_EQ(K.Taps[IEGaussMaxHalfWidth + D], 0) << Radius;
    }
    // A tiny radius keeps its centre only, over a half-width of 1.
    const TIEGaussKernel Tiny = IEGaussKernel(0.1);
    EXPECT_EQ(Tiny.Half, 1);
    // With the whole weight on the centre, a blur of radius 0.1 copies its input. The test of
    // blurs that change nothing lists that radius for this reason.
    EXPECT_EQ(Tiny.Taps[IEGaussMaxHalfWidth], 65536);
}

// ---------------------------------------------------------------------------
// GaussianBlur

struct TBlurCase {
    TIEPixelFormat Format;
    int32_t W, H;
    double Radius;
};

TEST(GaussianBlur, WithinOneOfScipyInMemoryAndInATemporaryFile)
{
    REQUIRE_PEER_TOOL("python3:scipy.ndimage", "python3:numpy");
    const TBlurCase Cases[] = {
        {ie8g, 41, 29, 0.7}, {ie8g, 60, 45, 2.0},  {ie24RGB, 37, 23, 1.3},
        {ie24RGB, 50, 40, 5.5}, {ie8g, 9, 120, 3.0}, {ie24RGB, 3, 2, 4.0},  // narrower than the kernel
    };
    for (const TBlurCase& C : Cases) {
        TIEBitmap Source;
        AllocateIn(Source, TStorage::Block, C.W, C.H, C.Format);
        // The seed follows from the size, so each case has its own repeatable noise; 41 x 29 gives
        // 41 * 31 + 29 = 1300.
        Paint(Source, uint32_t(C.W * 31 + C.H));
        const std::vector<double> Expected = ScipyBlur(Source, C.Radius);
        // AskScipy returns an empty vector on failure, so this must stop the test before the loop
        // below indexes Expected.
        ASSERT_EQ(Expected.size(), Samples(Source).size()) << "scipy gave no answer";
        for (TStorage S : {TStorage::Block, TStorage::File}) {
            TIEBitmap B;
            // GaussianBlur works in place, so each storage starts from a fresh copy and Source
            // stays as scipy saw it.
            Copy(Source, B, S);
            // Without this check a copy that landed in another storage would pass while the
            // temporary file went untested.
            ASSERT_EQ(StorageOf(B), S);
            GaussianBlur(&B, C.Radius, nullptr, {});
            const std::vector<uint8_t> Got = Samples(B);
            double Worst = 0;
            for (size_t i = 0; i < Got.size(); ++i)
                Worst = std::max(Worst, std::fabs(Got[i] - Expected[i]));
            // scipy's answer is an unrounded double, while the blur rounds to bytes after each of
            // its two passes. An error of up to 0.5 from the first pass is averaged by the second,
            // which adds up to 0.5 again, hence the limit of 1.
            EXPECT_LE(Worst, 1.0) << C.W << "x" << C.H << " radius " << C.Radius << " " << StorageName(S);
        }
    }
}

TEST(GaussianBlur, SplitOverTheWorkersItGivesTheBytesOfOneSweep)
{
    // A picture in memory is blurred by bands of rows on the workers; one in
    // a temporary file in one sweep on the calling thread. Tall pictures,
    // so that there are bands, and radii whose reach spans several rows.
    const TBlurCase Cases[] = {
        {ie24RGB, 97, 700, 1.3}, {ie8g, 130, 513, 5.5}, {ie24RGB, 61, 1200, 12.0}, {ie8g, 5, 900, 2.0},
    };
    for (const TBlurCase& C : Cases) {
        TIEBitmap Source;
        AllocateIn(Source, TStorage::Block, C.W, C.H, C.Format);
        Paint(Source, uint32_t(C.W * 7 + C.H));
        TIEBitmap OneSweep;
        Copy(Source, OneSweep, TStorage::File);
        // The file-backed copy serves as the reference, so this test needs no scipy.
        GaussianBlur(&OneSweep, C.Radius, nullptr, {});
        const std::vector<uint8_t> Expected = Samples(OneSweep);
        for (TStorage S : {TStorage::Block, TStorage::Segments, TStorage::Platform}) {
            SCOPED_TRACE(testing::Message() << C.W << "x" << C.H << " radius " << C.Radius << " " << StorageName(S));
            TIEBitmap B;
            Copy(Source, B, S);
            std::vector<int32_t> Told;
            // The vector has no lock, so the callback must not run on two threads at once, even
            // though the bands do.
            GaussianBlur(&B, C.Radius, nullptr, [&](TObject*, int32_t Percent) { Told.push_back(Percent); });
            // No tolerance here: a row near a band's border must read the same unblurred
            // neighbours as in one sweep, or its bytes would differ.
            EXPECT_TRUE(Samples(B) == Expected);
            ASSERT_FALSE(Told.empty());
            // Percentages may repeat but not fall, and the last one must be 100.
            EXPECT_TRUE(std::is_sorted(Told.begin(), Told.end()));
            EXPECT_EQ(Told.back(), 100);
        }
        if (C.Format != ie8g)
            continue;
        // A rectangle of the plane, its edges repeated: the same both ways.
        TIEBitmap Plane, PlaneOneSweep;
        Copy(Source, Plane, TStorage::Block);
        Copy(Source, PlaneOneSweep, TStorage::File);
        // The corners are inclusive. For the 130 x 513 plane this blurs columns 1..128 and rows
        // 17..483, which leaves a border on every side that must stay as it was.
        GaussianBlurRect8(&Plane, 1, 17, C.W - 2, C.H - 30, C.Radius);
        GaussianBlurRect8(&PlaneOneSweep, 1, 17, C.W - 2, C.H - 30, C.Radius);
        EXPECT_TRUE(Samples(Plane) == Samples(PlaneOneSweep)) << C.W << "x" << C.H;
    }
}

TEST(GaussianBlur, NothingHappensForNoRadiusOrAnotherFormat)
{
    struct TCase {
        TIEPixelFormat Format;
        // NaN compares false with everything, so a plain test for Radius <= 0 would let it
        // through. The last case has a valid radius and format, but its kernel is the centre tap
        // alone.
        double Radius;
    } Cases[] = {{ie24RGB, 0}, {ie24RGB, -2}, {ie24RGB, std::nan("")}, {ie16g, 3}, {ie1g, 3}, {ie24RGB, 0.1}};
    for (const TCase& C : Cases) {
        TIEBitmap B(12, 9, C.Format);
        FillPattern(B, 5);
        GaussianBlur(&B, C.Radius, nullptr, {});
        EXPECT_EQ(FirstRowOffPattern(B, 5), -1) << int(C.Format) << " " << C.Radius;
    }
}

TEST(GaussianBlur, AnImpulseSpreadsSymmetricallyAndKeepsItsMass)
{
    TIEBitmap B(31, 31, ie8g);
    B.Fill(0);
    // Pixel 15 is the exact middle of 0..30, so the mirror of X is 30 - X and any asymmetry comes
    // from the blur.
    B.SetPixel8(15, 15, 255);
    std::vector<int32_t> Progress;
    GaussianBlur(&B, 2.0, nullptr, [&](TObject*, int32_t P) { Progress.push_back(P); });
    // The sum should stay near 255 although the peak collapses: at radius 2 the centre weight of
    // one pass is about 0.2, so 255 falls to about 51 and then to about 10.
    int32_t Sum = 0;
    for (int32_t Y = 0; Y < 31; ++Y)
        for (int32_t X = 0; X < 31; ++X) {
            Sum += B.GetPixel8(X, Y);
            EXPECT_EQ(B.GetPixel8(X, Y), B.GetPixel8(30 - X, Y));
            EXPECT_EQ(B.GetPixel8(X, Y), B.GetPixel8(X, 30 - Y));
            // Swapping X and Y compares the horizontal pass with the vertical one.
            EXPECT_EQ(B.GetPixel8(X, Y), B.GetPixel8(Y, X));
        }
    // Each pass rounds to 8 bits, so the faint tails are lost: close, not
    // equal.
    EXPECT_NEAR(Sum, 255, 26);
    EXPECT_GT(B.GetPixel8(15, 15), B.GetPixel8(16, 15));
    ASSERT_FALSE(Progress.empty());
    EXPECT_TRUE(std::is_sorted(Progress.begin(), Progress.end()));
    EXPECT_EQ(Progress.back(), 100);
}

// ---------------------------------------------------------------------------
// GaussianBlurRect8

TEST(GaussianBlurRect8, BlursOnlyTheRectangleWithItsOwnEdgesRepeated)
{
    REQUIRE_PEER_TOOL("python3:scipy.ndimage", "python3:numpy");
    for (TStorage S : {TStorage::Block, TStorage::File}) {
        TIEBitmap Plane;
        AllocateIn(Plane, S, 40, 30, ie8g);
        Paint(Plane, 77);
        // Taken before the blur, because the plane is changed in place and everything outside the
        // rectangle is compared with these bytes.
        const std::vector<uint8_t> Before = Samples(Plane);
        // The rectangle alone, as scipy sees it.
        TIEBitmap Part(17, 11, ie8g);
        for (int32_t Y = 0; Y < 11; ++Y)
            for (int32_t X = 0; X < 17; ++X)
                Part.SetPixel8(X, Y, Plane.GetPixel8(X + 6, Y + 9));
        // scipy sees only the 17 x 11 cut-out, so it repeats the rectangle's own border. A blur
        // that read plane pixels beyond the rectangle would differ near its edges.
        const std::vector<double> Expected = ScipyBlur(Part, 2.5);
        ASSERT_EQ(Expected.size(), size_t(17 * 11));
        GaussianBlurRect8(&Plane, 6, 9, 22, 19, 2.5);
        for (int32_t Y = 0; Y < 30; ++Y)
            for (int32_t X = 0; X < 40; ++X) {
                const double Got = Plane.GetPixel8(X, Y);
                if (X >= 6 && X <= 22 && Y >= 9 && Y <= 19) {
                    // Maps a plane pixel to its place in the cut-out: (8, 10) becomes 1 * 17 + 2 =
                    // 19.
                    EXPECT_LE(std::fabs(Got - Expected[size_t((Y - 9) * 17 + X - 6)]), 1.0) << X << "," << Y;
                } else {
                    EXPECT_EQ(Got, Before[size_t(Y * 40 + X)]) << X << "," << Y << " " << StorageName(S);
                }
            }
    }
}

TEST(GaussianBlurRect8, ARectangleBeyondThePlaneIsClampedIntoIt)
{
    TIEBitmap Whole(25, 18, ie8g), Clamped(25, 18, ie8g);
    Paint(Whole, 3);
    Paint(Clamped, 3);
    GaussianBlur(&Whole, 1.5, nullptr, {});
    // With inclusive corners the last row is 17, so 18 is already one too far. Clamped, the
    // rectangle is 0..24 by 0..17, the whole plane.
    GaussianBlurRect8(&Clamped, -100, -7, 1 << 30, 18, 1.5);
    EXPECT_EQ(Samples(Whole), Samples(Clamped));
    // Wholly outside, or inverted: nothing.
    TIEBitmap Same(25, 18, ie8g);
    Paint(Same, 3);
    // Pulling both ends of 30..40 into 0..24 would leave a rectangle of one column at 24, so a
    // rectangle wholly outside has to be dropped, not clamped.
    GaussianBlurRect8(&Same, 30, 0, 40, 10, 1.5);
    GaussianBlurRect8(&Same, 10, 10, 5, 5, 1.5);
    TIEBitmap Fresh(25, 18, ie8g);
    Paint(Fresh, 3);
    EXPECT_EQ(Samples(Same), Samples(Fresh));
}

// ---------------------------------------------------------------------------
// Convolve3x3

namespace {

// Each case is 14 numbers: the nine coefficients, the divisor and the
// rectangle x1, y1, x2, y2; the answers follow one another.
const char* kConvolveScript = R"PY(
plane = image.astype(np.int64)
answers = []
for at in range(0, len(args), 14):
    case = [int(v) for v in args[at:at + 14]]
    k = np.array(case[:9], dtype=np.int64).reshape(3, 3)
    divisor = case[9] or 1
    x1, y1, x2, y2 = case[10:14]
    # convolve flips the kernel: flipped first, the first row weighs the
    # row above.
    sums = ndi.convolve(plane, k[::-1, ::-1], mode='nearest')
    values = np.clip(np.abs(sums) // divisor, 0, 255)
    answer = image.copy()
    answer[y1:y2, x1:x2] = values[y1:y2, x1:x2]
    answers.append(answer.ravel())
result = np.concatenate(answers)
)PY";

// Writes one case in the order the script slices it: nine coefficients, divisor, rectangle. There
// is no trailing space, so a caller joining cases adds its own.
std::string KernelArgs(const TIEFilter3x3& K, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    std::string Args;
    for (int32_t V : K.Values)
        Args += std::to_string(V) + " ";
    Args += std::to_string(K.Divisor);
    for (int32_t V : {X1, Y1, X2, Y2})
        Args += " " + std::to_string(V);
    return Args;
}

}  // namespace

TEST(Convolve3x3, EveryPresetMatchesScipyByteForByte)
{
    REQUIRE_PEER_TOOL("python3:scipy.ndimage", "python3:numpy");
    ASSERT_EQ(PresetFilters3x3().size(), 9u);
    std::vector<TIEFilter3x3> Kernels = PresetFilters3x3();
    // A kernel whose products leave 32 bits, and one with a negative
    // divisor (every value then held to 0).
    Kernels.push_back({{2000000000, -3, 7, 0, 1, 0, -2000000000, 5, 9}, 3});
    Kernels.push_back({{1, 2, 1, 2, 4, 2, 1, 2, 1}, -16});
    // X2 and Y2 are exclusive here, unlike the corners of GaussianBlurRect8: the whole 33 x 21
    // plane is 0, 0, 33, 21.
    struct TRect4 {
        int32_t X1, Y1, X2, Y2;
    };
    // The whole plane, an inner rectangle, and one that leaves the plane.
    const TRect4 Rects[] = {{0, 0, 33, 21}, {4, 3, 20, 15}, {-6, 10, 99, 99}};
    TIEBitmap Source;
    AllocateIn(Source, TStorage::Block, 33, 21, ie8g);
    Paint(Source, 11);
    std::string Args;
    // scipy gets the rectangle already clamped, because a negative numpy index counts from the
    // end: -6 would start at column 27. Convolve3x3 gets the raw numbers and must clamp them
    // itself.
    for (const TIEFilter3x3& K : Kernels)
        for (const TRect4& R : Rects)
            Args += KernelArgs(K, std::max(R.X1, 0), std::max(R.Y1, 0), std::min(R.X2, 33), std::min(R.Y2, 21)) + " ";
    const std::vector<double> Expected = peer::AskScipy(Source, kConvolveScript, Args);
    const size_t Plane = 33 * 21;
    // One run of the script answers all cases: 11 kernels x 3 rectangles x 693 bytes = 22869
    // values.
    ASSERT_EQ(Expected.size(), Plane * Kernels.size() * std::size(Rects)) << "scipy gave no answer";
    size_t Case = 0;
    for (size_t k = 0; k < Kernels.size(); ++k)
        for (const TRect4& R : Rects) {
            // Case advances once per rectangle inside each kernel, the order in which Args was
            // built. Kernel 2 with rectangle 1 is case 7 and starts at 7 * 693 = 4851.
            const double* Answer = Expected.data() + Plane * Case++;
            for (TStorage S : {TStorage::Block, TStorage::File}) {
                TIEBitmap B;
                Copy(Source, B, S);
                Convolve3x3(&B, Kernels[k], R.X1, R.Y1, R.X2, R.Y2);
                const std::vector<uint8_t> Got = Samples(B);
                int32_t Wrong = 0;
                for (size_t i = 0; i < Got.size(); ++i)
                    Wrong += Got[i] != Answer[i];
                EXPECT_EQ(Wrong, 0) << "kernel " << k << " rect " << R.X1 << "," << R.Y1 << " " << StorageName(S);
            }
        }
}

TEST(Convolve3x3, FlatPlanesAndOtherFormats)
{
    const std::vector<TIEFilter3x3>& K = PresetFilters3x3();
    ASSERT_EQ(K.size(), 9u);
    struct TCase {
        size_t Kernel;
        // On a flat plane with repeated edges the nine products add up to the value times the sum
        // of the coefficients. Kernels 0, 3, 4 and 8 give the value back, and kernel 2 gives 0.
        uint8_t Flat, Expected;
    } Cases[] = {{0, 77, 77}, {2, 77, 0}, {3, 77, 77}, {4, 200, 200}, {8, 13, 13}};
    for (const TCase& C : Cases) {
        TIEBitmap B(10, 6, ie8g);
        B.Fill(C.Flat);
        Convolve3x3(&B, K[C.Kernel], 0, 0, 10, 6);
        for (int32_t Y = 0; Y < 6; ++Y)
            for (int32_t X = 0; X < 10; ++X)
                ASSERT_EQ(B.GetPixel8(X, Y), C.Expected) << C.Kernel;
    }
    TIEBitmap Colour(10, 6, ie24RGB);
    FillPattern(Colour, 4);
    // Kernel 2 turns flat grey into 0, so it would leave a clear mark if the colour picture were
    // not refused.
    Convolve3x3(&Colour, K[2], 0, 0, 10, 6);
    EXPECT_EQ(FirstRowOffPattern(Colour, 4), -1);
}
