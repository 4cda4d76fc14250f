// Rotation by any angle: the three shears, the interpolated roads and
// nearest neighbour against ImageMagick's -rotate (by PSNR: the two
// libraries place and filter differently), every pixel format against the
// same turn of its colour picture, sizes, backgrounds, bitmaps in temporary
// files, and edges that must not glow.

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <string>

#include "core/convert/pixel_helpers.h"
#include "core/util/bit_helpers.h"
#include "processing/geometry/geometry_routines.h"
#include "processing/geometry/geometry_test_support.h"

using namespace geotest;

namespace {

// A smooth picture with a few sharp shapes: gradients across, a dark disc
// and a light bar, so that both placement and filtering show in PSNR.
std::unique_ptr<TIEBitmap> Scene(int32_t W, int32_t H, TStorage S = TStorage::Block)
{
    auto B = std::make_unique<TIEBitmap>();
    if (!AllocateIn(*B, S, W, H, ie24RGB))
        return nullptr;
    for (int32_t Y = 0; Y < H; ++Y) {
        uint8_t* Row = B->GetScanline(Y);
        for (int32_t X = 0; X < W; ++X) {
            const double DX = X - W * 0.4, DY = Y - H * 0.5;
            const bool Disc = DX * DX + DY * DY < (H * 0.2) * (H * 0.2);
            const bool Bar = X > W * 0.65 && X < W * 0.75;
            Row[X * 3 + 0] = uint8_t(Disc ? 30 : 40 + 160 * X / W);
            Row[X * 3 + 1] = uint8_t(Disc ? 20 : Bar ? 230 : 60 + 120 * Y / H);
            Row[X * 3 + 2] = uint8_t(Disc ? 40 : 200 - 100 * (X + Y) / (W + H));
        }
    }
    return B;
}

// ImageMagick's output (ppm) as an ie24RGB bitmap.
std::unique_ptr<TIEBitmap> PeerPicture(const TPeerResult& R)
{
    auto B = std::make_unique<TIEBitmap>(int32_t(R.Width), int32_t(R.Height), ie24RGB);
    size_t P = 0;
    for (int32_t Y = 0; Y < R.Height; ++Y) {
        uint8_t* Row = B->GetScanline(Y);
        for (int32_t X = 0; X < R.Width; ++X, P += 3) {
            Row[X * 3 + 2] = R.Samples[P];
            Row[X * 3 + 1] = R.Samples[P + 1];
            Row[X * 3 + 0] = R.Samples[P + 2];
        }
    }
    return B;
}

// PSNR over the central part (1 / Part of each side) of both pictures,
// centres aligned.
double CentralPsnr(TIEBitmap& A, TIEBitmap& B, int32_t Part = 2)
{
    const int32_t W = std::min(A.GetWidth(), B.GetWidth()) / Part;
    const int32_t H = std::min(A.GetHeight(), B.GetHeight()) / Part;
    return Psnr(A, (A.GetWidth() - W) / 2, (A.GetHeight() - H) / 2, B, (B.GetWidth() - W) / 2,
                (B.GetHeight() - H) / 2, W, H);
}

struct TRoad {
    const char* Name;
    std::function<bool(TIEBitmap*, double)> Turn;
    double MinPsnr;
};

const TRoad Roads[] = {
    {"ShearsSmooth", [](TIEBitmap* B, double A) { return RotateAnyAngle(B, true, nullptr, {}, 0x000080, A); }, 30},
    {"ShearsPlain", [](TIEBitmap* B, double A) { return RotateAnyAngle(B, false, nullptr, {}, 0x000080, A); }, 25},
    {"Bilinear",
     [](TIEBitmap* B, double A) { return RotateInterpolated(B, A, 1, TRGB{0x80, 0, 0}, nullptr, {}); }, 27},
    {"Bicubic",
     [](TIEBitmap* B, double A) { return RotateInterpolated(B, A, 2, TRGB{0x80, 0, 0}, nullptr, {}); }, 27},
    {"Nearest", [](TIEBitmap* B, double A) { return RotateNearest(B, A, 0x800000, nullptr, {}); }, 25},
};

TEST(AnyAngle, CloseToImageMagick)
{
    REQUIRE_PEER_TOOL("convert");
    for (const double Angle : {30.0, -30.0, 137.5}) {
        auto Source = Scene(160, 100);
        const TPeerResult R = RunPeer(*Source, "-background '#000080' -rotate " + std::to_string(-Angle));
        ASSERT_TRUE(R.Ok);
        auto Expected = PeerPicture(R);
        for (const TRoad& Road : Roads) {
            SCOPED_TRACE(std::string(Road.Name) + " " + std::to_string(Angle));
            auto B = Scene(160, 100);
            ASSERT_TRUE(Road.Turn(B.get(), Angle));
            EXPECT_NEAR(B->GetWidth(), Expected->GetWidth(), 3);
            EXPECT_NEAR(B->GetHeight(), Expected->GetHeight(), 3);
            EXPECT_GE(CentralPsnr(*B, *Expected), Road.MinPsnr);
        }
    }
}

// Every format turns in its own samples: the turn of a picture in format F,
// seen in colour, matches the colour turn of the same picture.
TEST(AnyAngle, EveryFormatTurnsItsOwnSamples)
{
    for (const TIEPixelFormat F : {ie8p, ie8g, ie16g, ie32f, ieCMYK, ieRGB48, ieCIELab, ie32RGB}) {
        SCOPED_TRACE(FormatName(F));
        auto Ours = Scene(160, 100);
        ASSERT_TRUE(Ours->SetPixelFormat(F));
        auto Reference = std::make_unique<TIEBitmap>();
        Reference->Assign(Ours.get());
        ASSERT_TRUE(Reference->SetPixelFormat(ie24RGB));
        // Palette indices are never mixed, so the colour side moves whole
        // pixels as well.
        const bool Smooth = F != ie8p;
        ASSERT_TRUE(RotateAnyAngle(Ours.get(), true, nullptr, {}, 0x000080, 30));
        ASSERT_TRUE(RotateAnyAngle(Reference.get(), Smooth, nullptr, {}, 0x000080, 30));
        ASSERT_EQ(Ours->GetPixelFormat(), F);
        ASSERT_EQ(Ours->GetWidth(), Reference->GetWidth());
        ASSERT_EQ(Ours->GetHeight(), Reference->GetHeight());
        ASSERT_TRUE(Ours->SetPixelFormat(ie24RGB));
        // Inside the turned picture, away from the background.
        EXPECT_GE(CentralPsnr(*Ours, *Reference, 4), F == ie8p ? 99.0 : 38.0);
    }
}

// The same work on a bitmap in a temporary file gives the same bytes.
TEST(AnyAngle, TemporaryFilesGiveTheSameResult)
{
    const struct {
        const char* Name;
        TIEPixelFormat Format;
        std::function<bool(TIEBitmap*)> Turn;
    } Cases[] = {
        {"Shears", ie24RGB, [](TIEBitmap* B) { return RotateAnyAngle(B, true, nullptr, {}, 0x102030, 33); }},
        {"Shears16", ie16g, [](TIEBitmap* B) { return RotateAnyAngle(B, true, nullptr, {}, 0x102030, -120); }},
        {"Shears8", ie8g, [](TIEBitmap* B) { return RotateAnyAngle8(B, true, 7, 200); }},
        {"Bilinear", ie24RGB, [](TIEBitmap* B) { return RotateInterpolated(B, 33, 1, TRGB{1, 2, 3}, nullptr, {}); }},
        {"Bicubic8", ie8g, [](TIEBitmap* B) { return RotateInterpolated8(B, -71, 2, 9); }},
        {"Nearest", ieCMYK, [](TIEBitmap* B) { return RotateNearest(B, 33, 0, nullptr, {}); }},
        {"Nearest8", ie8g, [](TIEBitmap* B) { return RotateNearest8(B, 33, 5); }},
        {"Bilevel", ie1g, [](TIEBitmap* B) { return RotateBilevel(B, 33, true, nullptr, {}); }},
        {"BilevelHalf", ie1g, [](TIEBitmap* B) { return RotateBilevel(B, 180, false, nullptr, {}); }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto InMemory = MakePicture(45, 31, C.Format, TStorage::Block);
        auto InFile = MakePicture(45, 31, C.Format, TStorage::File);
        ASSERT_EQ(InFile->GetLocation(), ieFile);
        ASSERT_TRUE(C.Turn(InMemory.get()));
        ASSERT_TRUE(C.Turn(InFile.get()));
        ASSERT_EQ(InFile->GetWidth(), InMemory->GetWidth());
        ASSERT_EQ(InFile->GetHeight(), InMemory->GetHeight());
        EXPECT_EQ(InFile->GetLocation(), ieFile);
        for (int32_t Y = 0; Y < InMemory->GetHeight(); ++Y)
            ASSERT_EQ(RowBytes(*InFile, Y), RowBytes(*InMemory, Y)) << "row " << Y;
    }
}

// Result sizes of the three nearest and interpolated families for a
// 37 x 23 picture turned by 30 degrees (sine and cosine cut to four
// decimals for the 1-bit and 8-bit family).
TEST(AnyAngle, ResultSizes)
{
    auto Bilevel = MakePicture(37, 23, ie1g);
    ASSERT_TRUE(RotateBilevel(Bilevel.get(), 30, false, nullptr, {}));
    EXPECT_EQ(Bilevel->GetWidth(), 43);
    EXPECT_EQ(Bilevel->GetHeight(), 38);
    auto Sampled = MakePicture(37, 23, ie24RGB);
    ASSERT_TRUE(RotateInterpolated(Sampled.get(), 30, 2, TRGB{}, nullptr, {}));
    EXPECT_EQ(Sampled->GetWidth(), 44);
    EXPECT_EQ(Sampled->GetHeight(), 39);
    auto Nearest = MakePicture(37, 23, ie24RGB);
    ASSERT_TRUE(RotateNearest(Nearest.get(), 30, 0, nullptr, {}));
    EXPECT_EQ(Nearest->GetWidth(), 44);
    EXPECT_EQ(Nearest->GetHeight(), 38);
    // The three shears hold the whole turned picture.
    int32_t W, H;
    ShearRotatedSize(6000, 4000, 30, W, H);
    EXPECT_GE(W, 6000 * std::cos(M_PI / 6) + 4000 * std::sin(M_PI / 6));
    EXPECT_GE(H, 6000 * std::sin(M_PI / 6) + 4000 * std::cos(M_PI / 6));
}

// 1-bit pictures: uncovered bits are set only for a background whose three
// bytes are all non-zero.
TEST(AnyAngle, BilevelBackgroundBit)
{
    for (const auto& [Colour, Set] : {std::pair{0xFFFFFFu, true}, {0xFFFF00u, false}, {0x010101u, true}}) {
        TIEBitmap B(20, 12, ie1g);
        B.Fill(0);
        ASSERT_TRUE(RotateAnyAngle(&B, true, nullptr, {}, Colour, 30));
        EXPECT_EQ(GetBitAt(B.GetScanline(0), 0), Set) << std::hex << Colour;
        EXPECT_FALSE(GetBitAt(B.GetScanline(B.GetHeight() / 2), B.GetWidth() / 2));
    }
}

// The bicubic kernel undershoots beside a light edge; that dark side must
// stay dark (held at 0), not turn into a glowing seam.
TEST(AnyAngle, BicubicEdgesDoNotGlow)
{
    const int32_t W = 60, H = 40, Edge = 30;
    TIEBitmap B(W, H, ie24RGB);
    B.Fill(0);
    B.FillRect(0, 0, Edge - 1, H - 1, clWhite);
    const double A = 20;
    ASSERT_TRUE(RotateInterpolated(&B, A, 2, TRGB{0, 0, 0}, nullptr, {}));
    // Where each target pixel samples the source (about the two centres).
    const double C = std::cos(A * M_PI / 180), S = std::sin(A * M_PI / 180);
    const double Sx = (W - 1) / 2.0, Sy = (H - 1) / 2.0;
    const double Tx = (B.GetWidth() - 1) / 2.0, Ty = (B.GetHeight() - 1) / 2.0;
    int32_t Checked = 0;
    for (int32_t J = 0; J < B.GetHeight(); ++J)
        for (int32_t I = 0; I < B.GetWidth(); ++I) {
            const double FX = Sx + (I - Tx) * C - (J - Ty) * S, FY = Sy + (I - Tx) * S + (J - Ty) * C;
            // Every white neighbour of the 4 x 4 window carries a negative
            // weight here; the window lies inside the picture vertically.
            if (std::floor(FX) < Edge || std::floor(FY) < 1 || std::floor(FY) + 2 > H - 1)
                continue;
            ++Checked;
            ASSERT_TRUE(B.GetPixelRGB(I, J) == (TRGB{0, 0, 0})) << I << "," << J;
        }
    EXPECT_GT(Checked, 500);
}

TEST(AnyAngle, ProgressRisesBelowHundred)
{
    auto B = Scene(120, 80);
    std::vector<int32_t> Seen;
    TObject Sender;
    ASSERT_TRUE(RotateAnyAngle(B.get(), true, &Sender,
                               [&](TObject* From, int32_t P) {
                                   EXPECT_EQ(From, &Sender);
                                   Seen.push_back(P);
                               },
                               0, 30));
    ASSERT_FALSE(Seen.empty());
    EXPECT_EQ(Seen.front(), 0);
    EXPECT_LT(Seen.back(), 100);
    EXPECT_GT(Seen.back(), 90);
    EXPECT_TRUE(std::is_sorted(Seen.begin(), Seen.end()));
}

}  // namespace
