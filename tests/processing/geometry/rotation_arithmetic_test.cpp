// The arithmetic of the rotations, pixel by pixel, on pictures small enough
// to work out by hand: a 4 x 3 grey ramp (16, 36, ... 236 along the rows)
// turned by a few angles, background 0. Each table is what the rules below
// give; where the rule mends the plain textbook arithmetic, the comment says
// what that arithmetic would have done.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "processing/geometry/geometry_routines.h"

namespace {

struct TGrid {
    int32_t Width;
    int32_t Height;
    std::vector<int32_t> Pixels;  // rows from the top
};

// The 4 x 3 ramp.
class TRamp : public TIEBitmap {
public:
    TRamp() : TIEBitmap(4, 3, ie8g)
    {
        for (int32_t Y = 0; Y < 3; ++Y)
            for (int32_t X = 0; X < 4; ++X)
                GetScanline(Y)[X] = uint8_t(16 + 20 * (X + 4 * Y));
    }
};

TGrid GridOf(TIEBitmap& B)
{
    TGrid G{B.GetWidth(), B.GetHeight(), {}};
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y)
        for (int32_t X = 0; X < B.GetWidth(); ++X)
            G.Pixels.push_back(B.GetScanline(Y)[X]);
    return G;
}

void ExpectGrid(TIEBitmap& B, const TGrid& Expected, const std::string& What)
{
    const TGrid G = GridOf(B);
    ASSERT_EQ(G.Width, Expected.Width) << What;
    ASSERT_EQ(G.Height, Expected.Height) << What;
    for (size_t I = 0; I < G.Pixels.size(); ++I)
        EXPECT_EQ(G.Pixels[I], Expected.Pixels[I])
            << What << ": pixel " << I % size_t(G.Width) << "," << I / size_t(G.Width);
}

}  // namespace

// Three shears without interpolation. The sizes: w1 = Round(H h + W + 1),
// d = Round((w1 - W) s), h2 = Round(s w1 + H + 1), e = Round(h (h2 - H - d)),
// height Round(h2 - 2d), width Round(h height + w1 + 1 - 2e), with s =
// |sin t|, h = |tan(t / 2)|: 4 x 3 turned by 30 degrees gives 6 x 5. Every
// line moves by Round(k) of its shear; the second and third shears are
// offset so that the centre stays the centre (whole offsets d and e instead
// move the picture up to two pixels aside and cut off corners: a single
// pixel turned by 30 degrees lands outside the result). At 28.07 degrees the
// first shear of the last row is 0.49995: Round makes it 0, so that row stays
// put where the other rows' picture moves on.
TEST(RotationArithmetic, ShearsMoveEachLineByItsRoundedShift)
{
    const struct {
        double Angle;
        TGrid Expected;
    } Cases[] = {
        {30, {6, 5, {  0,   0,   0,  76,   0,   0,
                       0,  36,  56, 156,   0,   0,
                       0,  16, 116, 136, 216, 236,
                       0,  96, 176, 196,   0,   0,
                       0,   0,   0,   0,   0,   0}}},
        {-30, {6, 5, {  0,   0,  16,   0,   0,   0,
                        0,   0,  96,  36,  56,   0,
                      176, 196, 116, 136,  76,   0,
                        0,   0, 216, 236, 156,   0,
                        0,   0,   0,   0,   0,   0}}},
        {28.07, {6, 5, {  0,   0,   0,  76,   0,   0,
                          0,   0,  36,  56, 156,   0,
                          0,  16, 116, 136, 236,   0,
                          0,  96, 196, 216,   0,   0,
                          0, 176,   0,   0,   0,   0}}},
    };
    for (const auto& C : Cases) {
        TRamp B;
        ASSERT_TRUE(RotateAnyAngle8(&B, false, 0, C.Angle));
        ExpectGrid(B, C.Expected, std::to_string(C.Angle));
    }
}

// The sizes of the three shears for a few pictures and angles (width, then
// height), and the single pixel that whole offsets would have lost.
TEST(RotationArithmetic, ShearSizesAndTheCentredPicture)
{
    const struct {
        int32_t W, H;
        double Angle;
        int32_t W3, H2;
    } Cases[] = {
        {37, 23, 30, 46, 40}, {37, 23, -30, 46, 40}, {100, 50, 45, 108, 105},
        {100, 50, -12.5, 109, 72}, {1, 1, 30, 2, 3}, {6000, 4000, 30, 7199, 6466},
        // A quarter turn first: 50 x 100 by 102.5 is 100 x 50 by 12.5.
        {50, 100, 102.5, 109, 72},
    };
    for (const auto& C : Cases) {
        int32_t W3 = 0, H2 = 0;
        ShearRotatedSize(C.W, C.H, C.Angle, W3, H2);
        EXPECT_EQ(W3, C.W3) << C.W << "x" << C.H << " by " << C.Angle;
        EXPECT_EQ(H2, C.H2) << C.W << "x" << C.H << " by " << C.Angle;
    }
    TIEBitmap One(1, 1, ie8g);
    One.GetScanline(0)[0] = 200;
    ASSERT_TRUE(RotateAnyAngle8(&One, false, 0, 30));
    ExpectGrid(One, {2, 3, {  0,   0,
                            200,   0,
                              0,   0}}, "one pixel");
}

// Three shears with interpolation. A line moves by the whole part of its
// shift k; each output pixel is (previous * f + current * (4096 - f) + 2048)
// div 4096 with f the fraction of k in 1/4096ths, cut toward zero in the
// first shear and rounded in the other two. The fraction is taken above the
// floor of k, never from the nearest whole shift: from there it turns
// negative for every line whose shift rounds up (the third row's 0.536 at 30
// degrees), weighting the neighbour by -0.46 and the pixel by 1.46, which
// overshoots and drops the last pixel's share at the line's end.
TEST(RotationArithmetic, ShearsMixNeighboursByTheFractionAboveTheFloor)
{
    const struct {
        const char* Name;
        bool Checker;
        double Angle;
        TGrid Expected;
    } Cases[] = {
        {"ramp 30", false, 30, {6, 5, {  0,   0,   5,  39,  13,   1,
                                         1,  13,  45,  96,  84,  24,
                                         6,  38,  98, 155, 174,  81,
                                         0,  71, 157, 181,  86,   0,
                                         0,  53,  71,  19,   0,   0}}},
        {"ramp -30", false, -30, {6, 5, {  0,   4,  10,   1,   0,   0,
                                          13,  52,  58,  39,  23,   1,
                                          68, 139, 138, 115,  81,  28,
                                           0,  74, 184, 193, 105,  16,
                                           0,   0,   8, 107,  58,   0}}},
        // Black and white squares turned a little: here a first-shear
        // fraction rounded instead of cut would give 178, 48, 210, 27 on the
        // fourth row.
        {"checker 7.3", true, 7.3, {6, 5, {  0,   0,   3,  11,   0,   0,
                                            26, 178,  31, 217,  39,   4,
                                             3,  62, 210,  38, 189,  10,
                                             0, 179,  47, 211,  26,   0,
                                             0,  41,   5,   0,   0,   0}}},
    };
    for (const auto& C : Cases) {
        TRamp B;
        if (C.Checker)
            for (int32_t Y = 0; Y < 3; ++Y)
                for (int32_t X = 0; X < 4; ++X)
                    B.GetScanline(Y)[X] = (X + Y) % 2 == 0 ? 255 : 0;
        ASSERT_TRUE(RotateAnyAngle8(&B, true, 0, C.Angle));
        ExpectGrid(B, C.Expected, C.Name);
    }
    // The mix rounds once: a flat 101 stays 101 inside (rounding the
    // quotient of the sum with 2048 again would make it 102).
    TIEBitmap Flat(4, 3, ie8g);
    Flat.Fill(101);
    ASSERT_TRUE(RotateAnyAngle8(&Flat, true, 0, 30));
    EXPECT_EQ(Flat.GetScanline(2)[2], 101);
    EXPECT_EQ(Flat.GetScanline(2)[3], 101);
    EXPECT_EQ(Flat.GetScanline(1)[3], 101);
}

// The angle is cut to thousandths first and then taken modulo 360 with its
// sign: 360.001 is a turn by 0.001 degrees, which still runs the shears and
// grows the picture by their margins (w1 = W + 1, height H + 1, width W + 2);
// 0.0004 and 720 are no turn at all.
TEST(RotationArithmetic, AngleIsCutToThousandthsBeforeTheWholeTurns)
{
    const struct {
        double Angle;
        TGrid Expected;
    } Cases[] = {
        {360.001, {6, 4, {  0,   0,   0,  56,  76,   0,
                            0,  16,  36, 136, 156,   0,
                            0,  96, 116, 216, 236,   0,
                            0, 176, 196,   0,   0,   0}}},
        {-360.001, {6, 4, {  0,  16,  36,   0,   0,   0,
                             0,  96, 116,  56,  76,   0,
                             0, 176, 196, 136, 156,   0,
                             0,   0,   0, 216, 236,   0}}},
        {0.0004, {4, 3, { 16,  36,  56,  76,
                          96, 116, 136, 156,
                         176, 196, 216, 236}}},
        {720, {4, 3, { 16,  36,  56,  76,
                       96, 116, 136, 156,
                      176, 196, 216, 236}}},
    };
    for (const auto& C : Cases) {
        TRamp B;
        ASSERT_TRUE(RotateAnyAngle8(&B, false, 0, C.Angle));
        ExpectGrid(B, C.Expected, std::to_string(C.Angle));
    }
}

// The 1-bit and 8-bit nearest family: sine and cosine cut to four decimals,
// size Trunc(|W c| + |H s|) x Trunc(|W s| + |H c|), and target pixel (i, j)
// takes the source pixel at the rounded point (W/2 - 0.5 + c X - s Y, H/2 -
// 0.5 + s X + c Y), X = i - (Wr/2 - 0.5), Y = j - (Hr/2 - 0.5). The point is
// rounded whole: cutting its two terms toward zero apart would turn the 4 x 3
// ramp by one degree into 16 36 36 56 / 96 116 116 136 / 96 116 116 136,
// the middle column and row twice and the last ones gone.
TEST(RotationArithmetic, NearestFamilyTakesTheRoundedSourcePoint)
{
    const struct {
        double Angle;
        TGrid Expected;
    } Cases[] = {
        {1, {4, 3, { 16,  36,  56,  76,
                     96, 116, 136, 156,
                    176, 196, 216, 236}}},
        {30, {4, 4, {  0,   0,  76,   0,
                      16,  36, 136, 156,
                      96, 116, 216, 236,
                       0, 176,   0,   0}}},
        {-30, {4, 4, {  0,  16,   0,   0,
                       96, 116,  56,  76,
                      176, 196, 136, 156,
                        0,   0, 236,   0}}},
    };
    for (const auto& C : Cases) {
        TRamp B;
        ASSERT_TRUE(RotateNearest8(&B, C.Angle, 0));
        ExpectGrid(B, C.Expected, std::to_string(C.Angle));
    }
}

// RotateInto rounds its column tables and its row offsets apart: source
// column Round((x - cxT) cos a + cxS) - Round(dy sin a), row Round((x - cxT)
// sin a + cyS) + Round(dy cos a). At 30 degrees that puts several pixels of
// the middle rows one place away from where one rounding of the sum would.
TEST(RotationArithmetic, RotateIntoRoundsColumnTablesAndRowOffsetsApart)
{
    const struct {
        double Angle;
        TGrid Expected;
    } Cases[] = {
        {30, {5, 5, {  0,   0,   0,  76,   0,
                       0,   0,  56, 136, 156,
                      16,  36, 136, 216, 236,
                      96, 116, 216,   0,   0,
                       0, 176,   0,   0,   0}}},
        {-30, {5, 5, {  0,  16,   0,   0,   0,
                       96, 116,  56,   0,   0,
                      176, 196, 136,  56,  76,
                        0,   0, 216, 136, 156,
                        0,   0,   0, 236,   0}}},
    };
    for (const auto& C : Cases) {
        TRamp Source;
        TIEBitmap Target;
        ASSERT_TRUE(RotateInto(&Source, &Target, 0, nullptr, {}, C.Angle));
        ExpectGrid(Target, C.Expected, std::to_string(C.Angle));
    }
}

// Bilinear and bicubic sampling about the two centres, the source on a
// field of background: the bilinear blend goes along x, then along y, and is
// cut toward zero; the bicubic sum (cubic convolution, parameter -1) is cut
// toward zero and held to 0..255. A negative sum (the kernel dipping below
// black beside the picture's corners) is held at 0: taking its absolute
// value instead would light those background pixels at 5, 8, 1, 25, 6, 18,
// 12 and 27 here.
TEST(RotationArithmetic, InterpolatedSamplesAreCut)
{
    const struct {
        const char* Name;
        uint8_t Mode;
        TGrid Expected;
    } Cases[] = {
        {"bilinear", 1, {6, 5, {  0,   0,   1,  38,  15,   0,
                                  0,  11,  41,  95, 102,   0,
                                  4,  40,  97, 154, 211,  59,
                                  0,  73, 156, 180,  85,   0,
                                  0,  35,  91,   3,   0,   0}}},
        {"bicubic", 2, {6, 5, {  0,   0,   1,  30,  16,   0,
                                 0,   3,  34, 112, 101,   0,
                                 0,  42,  88, 174, 255,  64,
                                 0,  77, 206, 188,  99,   0,
                                 0,  35, 108,   3,   0,   0}}},
    };
    for (const auto& C : Cases) {
        TRamp B;
        ASSERT_TRUE(RotateInterpolated8(&B, 30, C.Mode, 0));
        ExpectGrid(B, C.Expected, C.Name);
    }
    // The weights sum to one only up to rounding error; a flat picture on a
    // background of its own level still comes out flat, not a level lower.
    for (const uint8_t Mode : {1, 2}) {
        TIEBitmap Flat(9, 7, ie8g);
        Flat.Fill(255);
        ASSERT_TRUE(RotateInterpolated8(&Flat, 30, Mode, 255));
        for (int32_t Y = 0; Y < Flat.GetHeight(); ++Y)
            for (int32_t X = 0; X < Flat.GetWidth(); ++X)
                ASSERT_EQ(Flat.GetScanline(Y)[X], 255) << int(Mode) << ": " << X << "," << Y;
    }
}
