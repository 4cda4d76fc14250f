// The processing component's geometry operations: what each changes, what
// it leaves alone (no work, no undo entry, no events), captions, the alpha
// channel beside the picture, crops and canvas changes judged by
// ImageMagick, and operations that cannot get their memory.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/convert/pixel_helpers.h"
#include "core/util/bit_helpers.h"
#include "platform/system/rounding.h"
#include "processing/component/vevuzizproc.h"
#include "processing/geometry/geometry_routines.h"
#include "processing/geometry/geometry_test_support.h"

using namespace geotest;

namespace {

// A processor over B with undo on and its events logged.
struct TRig {
    TVevuzIzProc P{nullptr};
    std::vector<std::string> Log;
    // The handlers capture this, so a rig must stay where it was built: in a copy they would still
    // write to the first rig's Log. The bitmap belongs to the caller, and the tests declare it
    // before the rig so that it outlives it.
    explicit TRig(TIEBitmap* B)
    {
        P.AttachBitmap(B);
        P.AutoUndo = true;
        // Only the final 100 is kept, because the steps before it vary with the operation and the
        // picture size. A completed operation therefore logs "100" and then "finish".
        P.OnProgress = [this](TObject*, int32_t Percent) {
            if (Percent == 100)
                Log.push_back("100");
        };
        P.OnFinishWork = [this](TObject*) { Log.push_back("finish"); };
    }
};

// Joins the rows through RowBytes, so padding and the unused trailing bits of 1-bit rows never
// decide a comparison. The shape is lost, which is why tests check width and height as well.
std::vector<uint8_t> AllBytes(TIEBitmap& B)
{
    std::vector<uint8_t> Out;
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y) {
        const std::vector<uint8_t> Row = RowBytes(B, Y);
        Out.insert(Out.end(), Row.begin(), Row.end());
    }
    return Out;
}

TRGB Pixel(TIEBitmap& B, int32_t X, int32_t Y)
{
    return B.GetPixelRGB(X, Y);
}

// ---------------------------------------------------------------------------
// Calls that change nothing

TEST(GeometryOperations, NoWorkMeansNoUndoAndNoEvents)
{
    // The arguments rely on the 40 x 30 picture made below: 40, 30 is its own size, and the
    // inclusive corners 0, 0, 39, 29 cover all of it. Change one and the other must follow. The
    // lambdas capture nothing, so they convert to plain function pointers.
    struct TCase {
        const char* Name;
        void (*Call)(TVevuzIzProc&);
    } Cases[] = {
        {"Rotate 0", [](TVevuzIzProc& P) { P.Rotate(0); }},
        {"Resample to own size", [](TVevuzIzProc& P) { P.Resample(40, 30); }},
        {"Resample -1,-1", [](TVevuzIzProc& P) { P.Resample(-1, -1); }},
        {"ImageResize to own size", [](TVevuzIzProc& P) { P.ImageResize(40, 30); }},
        {"ImageResize to width 0", [](TVevuzIzProc& P) { P.ImageResize(0, 30); }},
        {"Crop all", [](TVevuzIzProc& P) { P.Crop(0, 0, 39, 29); }},
        {"Crop beyond all", [](TVevuzIzProc& P) { P.Crop(-5, -5, 100, 100); }},
        {"Crop outside", [](TVevuzIzProc& P) { P.Crop(50, 50, 60, 60); }},
        {"CropTransparency without alpha", [](TVevuzIzProc& P) { P.CropTransparency(); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto B = MakePicture(40, 30, ie24RGB);
        const std::vector<uint8_t> Before = AllBytes(*B);
        TRig R(B.get());
        C.Call(R.P);
        EXPECT_EQ(R.P.UndoCount(), 0);
        EXPECT_TRUE(R.Log.empty());
        ASSERT_EQ(B->GetWidth(), 40);
        ASSERT_EQ(B->GetHeight(), 30);
        EXPECT_TRUE(AllBytes(*B) == Before);
    }
}

// Results too large for any storage: the picture stays, with no notice.
TEST(GeometryOperations, ResultsBeyondStorageLeaveThePicture)
{
    // Even the case with only 5 rows is huge: 2147483647 pixels of three bytes take about 6.4 GB
    // per row.
    struct TCase {
        const char* Name;
        void (*Call)(TVevuzIzProc&);
    } Cases[] = {
        {"ImageResize", [](TVevuzIzProc& P) { P.ImageResize(INT32_MAX, INT32_MAX, 1, 1, 0); }},
        {"Resample", [](TVevuzIzProc& P) { P.Resample(INT32_MAX, INT32_MAX, rfNone); }},
        {"Resample filtered", [](TVevuzIzProc& P) { P.Resample(INT32_MAX, 5, rfLanczos3); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto B = MakePicture(40, 30, ie24RGB);
        // One marked pixel gives the picture an alpha channel, so the test also shows that a
        // failed call leaves the channel as it was.
        B->SetAlpha(3, 3, 7);
        const std::vector<uint8_t> Before = AllBytes(*B);
        TRig R(B.get());
        C.Call(R.P);
        EXPECT_TRUE(R.Log.empty());
        ASSERT_EQ(B->GetWidth(), 40);
        ASSERT_EQ(B->GetHeight(), 30);
        EXPECT_TRUE(AllBytes(*B) == Before);
        EXPECT_EQ(B->GetAlpha(3, 3), 7);
    }
}

// ---------------------------------------------------------------------------
// Rotate

TEST(Rotate, QuarterTurnMovesTopRightToTopLeft)
{
    // A positive angle turns counter-clockwise: the top right pixel goes to the top left, and the
    // bottom left one to the bottom right, (1, 2) in the new 2 x 3 picture. Checking two corners
    // tells a turn from a mirror image.
    auto B = MakePicture(3, 2, ie24RGB);
    const TRGB TopRight = Pixel(*B, 2, 0), BottomLeft = Pixel(*B, 0, 1);
    TRig R(B.get());
    R.P.Rotate(90, true, 0);
    ASSERT_EQ(B->GetWidth(), 2);
    ASSERT_EQ(B->GetHeight(), 3);
    EXPECT_TRUE(Pixel(*B, 0, 0) == TopRight);
    EXPECT_TRUE(Pixel(*B, 1, 2) == BottomLeft);
    EXPECT_EQ(R.P.GetUndoCaption(0), "Rotate 90.00");
    EXPECT_EQ(R.Log, (std::vector<std::string>{"100", "finish"}));
    R.P.Undo();
    EXPECT_EQ(B->GetWidth(), 3);
}

// After 360 degrees nothing is uncovered, so the background of -1 must not show. The bytes must
// match exactly in each mode, so the interpolating ones may not soften the picture either.
TEST(Rotate, FullTurnGivesTheSamePicture)
{
    for (const uint8_t Mode : {0, 1, 2}) {
        auto B = MakePicture(13, 7, ie24RGB);
        const std::vector<uint8_t> Before = AllBytes(*B);
        TRig R(B.get());
        R.P.Rotate(360, true, Mode, -1);
        ASSERT_EQ(B->GetWidth(), 13);
        EXPECT_TRUE(AllBytes(*B) == Before) << int(Mode);
    }
}

// Every road fills what the turned picture leaves uncovered with the
// background, and the alpha channel there becomes transparent.
TEST(Rotate, UncoveredCornersTakeTheBackgroundAndTransparency)
{
    for (const uint8_t Mode : {0, 1, 2}) {
        for (const bool AntiAlias : {true, false}) {
            SCOPED_TRACE(std::to_string(Mode) + (AntiAlias ? " smooth" : " plain"));
            auto B = MakePicture(40, 30, ie24RGB);
            // The value 200 is neither opaque nor transparent, so finding it at the centre
            // afterwards proves that the channel was turned with the picture and not made anew.
            B->GetAlphaChannel()->Fill(200);
            TRig R(B.get());
            R.P.Rotate(30, AntiAlias, Mode, clRed);
            const int32_t W = B->GetWidth(), H = B->GetHeight();
            ASSERT_GT(W, 40);
            ASSERT_EQ(B->GetAlphaChannel()->GetWidth(), W);
            ASSERT_EQ(B->GetAlphaChannel()->GetHeight(), H);
            // At 30 degrees the 40 x 30 picture needs a frame of about 50 x 46, and it reaches
            // none of the frame's four corners.
            for (auto [X, Y] : {std::pair{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}}) {
                EXPECT_TRUE(Pixel(*B, X, Y) == MakeRGB(255, 0, 0)) << X << "," << Y;
                EXPECT_EQ(B->GetAlpha(X, Y), 0);
            }
            EXPECT_EQ(B->GetAlpha(W / 2, H / 2), 200);
        }
    }
}

// Starts with every bit set, so a clear corner can only come from the uncovered area, even though
// the colour asked for is white. The set bit at the centre shows that the picture itself survived.
TEST(Rotate, BilevelCornersStayClearWhateverTheColour)
{
    auto B = MakePicture(24, 16, ie1g);
    B->Fill(1);
    TRig R(B.get());
    R.P.Rotate(45, false, 0, clWhite);
    ASSERT_EQ(B->GetPixelFormat(), ie1g);
    // 24 * 0.7071 + 16 * 0.7071 is 28.28, so the width is 28.
    EXPECT_EQ(B->GetWidth(), Round(24 * std::cos(M_PI / 4) + 16 * std::sin(M_PI / 4)));
    const int32_t W = B->GetWidth(), H = B->GetHeight();
    EXPECT_FALSE(GetBitAt(B->GetScanline(0), 0));
    EXPECT_FALSE(GetBitAt(B->GetScanline(H - 1), W - 1));
    EXPECT_TRUE(GetBitAt(B->GetScanline(H / 2), W / 2));
}

// Formats other than 24-bit colour and 1-bit take the nearest-neighbour
// road even with antialiasing; modes above 2 act as 2.
TEST(Rotate, RoadByFormatAndMode)
{
    // Mode 1 with antialiasing is asked for, yet the 16-bit grey result must equal a direct
    // RotateNearest call with the same angle and background value.
    auto A = MakePicture(30, 20, ie16g);
    auto Expected = MakePicture(30, 20, ie16g);
    TRig R(A.get());
    R.P.Rotate(25, true, 1, 1234);
    ASSERT_TRUE(RotateNearest(Expected.get(), 25, 1234, nullptr, {}));
    EXPECT_EQ(A->GetPixelFormat(), ie16g);
    EXPECT_TRUE(AllBytes(*A) == AllBytes(*Expected));

    auto C = MakePicture(30, 20, ie24RGB), D = MakePicture(30, 20, ie24RGB);
    TRig RC(C.get()), RD(D.get());
    RC.P.Rotate(25, true, 7, clBlue);
    RD.P.Rotate(25, true, 2, clBlue);
    EXPECT_TRUE(AllBytes(*C) == AllBytes(*D));
}

// ---------------------------------------------------------------------------
// Resample and ResampleTo

TEST(ResampleTo, SizesFromTheArguments)
{
    // A lone -1 follows the other side in proportion: height 100 gives 100 * 400 / 200 = 200. A 0
    // takes the source's own size, and other negative values count by magnitude, so -50 gives 50.
    // With -1 beside another negative value there is nothing to derive from, and the target stays
    // empty.
    struct TCase {
        int32_t W, H;
        int32_t ExpectW, ExpectH;  // 0: nothing happens
    } Cases[] = {
        {-1, 100, 200, 100}, {0, 0, 400, 200},  {-1, -1, 0, 0},   {100, -1, 100, 50},
        {-50, 30, 50, 30},   {-1, 0, 400, 200}, {0, -30, 400, 30}, {-1, -200, 0, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::to_string(C.W) + "," + std::to_string(C.H));
        auto B = MakePicture(400, 200, ie24RGB);
        TRig R(B.get());
        TIEBitmap Target;
        R.P.ResampleTo(&Target, C.W, C.H, rfNone);
        EXPECT_EQ(Target.GetWidth(), C.ExpectW);
        EXPECT_EQ(Target.GetHeight(), C.ExpectH);
        EXPECT_EQ(B->GetWidth(), 400);
        EXPECT_EQ(R.P.UndoCount(), 0);
        // The source is only read, so no undo entry appears, but a call that does work still sends
        // both events.
        EXPECT_EQ(R.Log.size(), C.ExpectW ? 2u : 0u);
        // Asking for the source's own size still fills the target, with an exact copy.
        if (C.ExpectW == 400 && C.ExpectH == 200) {
            EXPECT_TRUE(AllBytes(Target) == AllBytes(*B));
        }
    }
}

TEST(Resample, ChangesTheWorkBitmapWithItsAlphaAndFinishesOnce)
{
    auto B = MakePicture(64, 48, ie24RGB);
    B->GetAlphaChannel()->Fill(255);
    // The left half, columns 0 to 31, becomes transparent. After halving, the border lies at
    // column 16, so columns 2 and 29 are too far from it for the filter to mix the two values.
    B->GetAlphaChannel()->FillRect(0, 0, 31, 47, 0);
    TRig R(B.get());
    // The height follows from the width: 32 * 48 / 64 = 24. The caption still shows the -1 as
    // given.
    R.P.Resample(32, -1, rfTriangle);
    ASSERT_EQ(B->GetWidth(), 32);
    ASSERT_EQ(B->GetHeight(), 24);
    EXPECT_EQ(B->GetAlphaChannel()->GetWidth(), 32);
    EXPECT_EQ(B->GetAlpha(2, 10), 0);
    EXPECT_EQ(B->GetAlpha(29, 10), 255);
    EXPECT_EQ(R.P.GetUndoCaption(0), "Resample 32, -1");
    EXPECT_EQ(R.Log, (std::vector<std::string>{"100", "finish"}));
}

// ---------------------------------------------------------------------------
// ImageResize

TEST(ImageResize, CentresBetweenBackgroundBands)
{
    TIEBitmap B(100, 100, ie24RGB);
    B.Fill(clWhite);
    TRig R(&B);
    R.P.SetBackground(clBlue);
    // Centred content starts at (200 - 100) / 2 = 50 and covers columns 50 to 149, so the checks
    // sit on both sides of each border. An alpha fill of 255 must not create an alpha channel.
    R.P.ImageResize(200, 100, 1, 1, 255);
    ASSERT_EQ(B.GetWidth(), 200);
    EXPECT_TRUE(Pixel(B, 49, 50) == MakeRGB(0, 0, 255));
    EXPECT_TRUE(Pixel(B, 50, 50) == MakeRGB(255, 255, 255));
    EXPECT_TRUE(Pixel(B, 149, 50) == MakeRGB(255, 255, 255));
    EXPECT_TRUE(Pixel(B, 150, 50) == MakeRGB(0, 0, 255));
    EXPECT_EQ(R.P.GetUndoCaption(0), "ImageResize 200,100");
    EXPECT_FALSE(B.HasAlphaChannel());
}

TEST(ImageResize, AlphaFillMarksTheNewArea)
{
    TIEBitmap B(10, 10, ie24RGB);
    TRig R(&B);
    // Alignment 2, 0 means right and top, so the old picture covers columns 10 to 19 and rows 0 to
    // 9. Column 0 and row 10 are new and take the fill value 40, while the old area counts as
    // opaque.
    R.P.ImageResize(20, 12, 2, 0, 40);
    ASSERT_TRUE(B.HasAlphaChannel());
    EXPECT_EQ(B.GetAlpha(0, 0), 40);
    EXPECT_EQ(B.GetAlpha(10, 0), 255);
    EXPECT_EQ(B.GetAlpha(19, 9), 255);
    EXPECT_EQ(B.GetAlpha(19, 10), 40);
}

// Alignments against ImageMagick's -gravity ... -extent, growing and
// shrinking, in several formats. (Centred content sits at (new - old) div 2;
// ImageMagick rounds the other way when an odd difference meets an even
// new size, so the sizes here keep both sides odd.)
TEST(ImageResize, MatchesImageMagickExtent)
{
    REQUIRE_PEER_TOOL("convert");
    // The table is indexed by vertical and then horizontal alignment, whereas ImageResize takes
    // the horizontal one first.
    const char* Gravity[3][3] = {{"NorthWest", "North", "NorthEast"},
                                 {"West", "Center", "East"},
                                 {"SouthWest", "South", "SouthEast"}};
    for (const TIEPixelFormat F : {ie24RGB, ie8g, ieRGB48}) {
        // The sizes grow both sides of the 37 x 23 picture, shrink both, and widen one while
        // lowering the other. Centred offsets come out whole, for example (61 - 37) / 2 = 12 and
        // (21 - 37) / 2 = -8.
        for (const auto& [NW, NH] : {std::pair{61, 41}, {21, 15}, {51, 11}}) {
            for (uint8_t V = 0; V < 3; ++V) {
                for (uint8_t H = 0; H < 3; ++H) {
                    SCOPED_TRACE(std::string(FormatName(F)) + " " + Gravity[V][H] + " " + std::to_string(NW));
                    auto B = MakePicture(37, 23, F);
                    // The peer must run before ImageResize, which changes B in place.
                    const TPeerResult E = RunPeer(*B, std::string("-background black -gravity ") + Gravity[V][H] +
                                                          " -extent " + std::to_string(NW) + "x" + std::to_string(NH));
                    ASSERT_TRUE(E.Ok);
                    TRig R(B.get());
                    R.P.SetBackground(clBlack);
                    R.P.ImageResize(NW, NH, H, V);
                    ASSERT_EQ(B->GetWidth(), NW);
                    ASSERT_EQ(B->GetHeight(), NH);
                    EXPECT_TRUE(PeerSamples(*B) == E.Samples);
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Crop and CropTransparency

TEST(Crop, MatchesImageMagickInEveryFormat)
{
    REQUIRE_PEER_TOOL("convert");
    const TIEPixelFormat Formats[] = {ie1g, ie8p, ie8g, ie16g, ie24RGB, ie32f, ieCMYK, ieRGB48, ieCIELab, ie32RGB};
    for (const TIEPixelFormat F : Formats) {
        for (const TStorage S : {TStorage::Block, TStorage::File}) {
            SCOPED_TRACE(std::string(FormatName(F)) + StorageName(S));
            auto B = MakePicture(37, 33, F, S);
            // ImageMagick takes a size and an offset, Crop takes inclusive corners: 3 + 10 - 1 =
            // 12 and 10 + 20 - 1 = 29. The left offset of 3 is not a multiple of 8, so 1-bit rows
            // must be shifted by bits and not just copied by bytes.
            const TPeerResult E = RunPeer(*B, "-crop 10x20+3+10 +repage");
            ASSERT_TRUE(E.Ok);
            TRig R(B.get());
            R.P.Crop(3, 10, 12, 29);
            ASSERT_EQ(B->GetWidth(), 10);
            ASSERT_EQ(B->GetHeight(), 20);
            EXPECT_EQ(B->GetPixelFormat(), F);
            EXPECT_TRUE(PeerSamples(*B) == E.Samples);
            EXPECT_EQ(R.P.GetUndoCaption(0), "Crop 3, 10, 12, 29");
        }
    }
}

TEST(Crop, CornersInAnyOrderAndBeyondTheBitmap)
{
    // L, T, W, H are the part that must remain. In the second case columns -5 to 9 are cut to 0 to
    // 9, and rows 20 to 50 to 20 to 39.
    struct TCase {
        int32_t X1, Y1, X2, Y2;
        int32_t L, T, W, H;
    } Cases[] = {
        {19, 29, 10, 10, 10, 10, 10, 20},  // corners swapped
        {-5, 20, 9, 50, 0, 20, 10, 20},    // partly outside
        {30, 5, 30, 5, 30, 5, 1, 1},       // one pixel
    };
    for (const TCase& C : Cases) {
        auto B = MakePicture(40, 40, ie24RGB);
        // Marks the pixel that becomes the top left corner, so its alpha value must be found at
        // (0, 0) after the crop.
        B->SetAlpha(C.L, C.T, 9);
        auto Original = MakePicture(40, 40, ie24RGB);
        TRig R(B.get());
        R.P.Crop(C.X1, C.Y1, C.X2, C.Y2);
        ASSERT_EQ(B->GetWidth(), C.W);
        ASSERT_EQ(B->GetHeight(), C.H);
        EXPECT_TRUE(Pixel(*B, 0, 0) == Pixel(*Original, C.L, C.T));
        EXPECT_TRUE(Pixel(*B, C.W - 1, C.H - 1) == Pixel(*Original, C.L + C.W - 1, C.T + C.H - 1));
        EXPECT_EQ(B->GetAlpha(0, 0), 9);
        EXPECT_EQ(B->GetAlphaChannel()->GetWidth(), C.W);
    }
}

TEST(CropTransparency, CropsToTheOpaquePartWithoutUndo)
{
    auto B = MakePicture(30, 20, ie24RGB);
    auto Original = MakePicture(30, 20, ie24RGB);
    B->GetAlphaChannel()->Fill(0);
    // An alpha of 1 already counts as part of the picture. The two marks span the bounds, which
    // gives 21 - 4 + 1 = 18 columns and 15 - 6 + 1 = 10 rows.
    B->SetAlpha(4, 6, 1);
    B->SetAlpha(21, 15, 255);
    TRect Bounds;
    GetOpaqueBounds(B.get(), Bounds);
    EXPECT_EQ(Bounds, (TRect{4, 6, 21, 15}));
    TRig R(B.get());
    R.P.CropTransparency();
    ASSERT_EQ(B->GetWidth(), 18);
    ASSERT_EQ(B->GetHeight(), 10);
    EXPECT_TRUE(Pixel(*B, 0, 0) == Pixel(*Original, 4, 6));
    // The rig turns AutoUndo on, yet this crop must record nothing and must leave the setting on
    // for later operations.
    EXPECT_EQ(R.P.UndoCount(), 0);
    EXPECT_TRUE(R.P.AutoUndo);
    EXPECT_EQ(R.Log, (std::vector<std::string>{"100", "finish"}));
}

TEST(CropTransparency, WhollyTransparentPictureStays)
{
    auto B = MakePicture(30, 20, ie24RGB);
    B->GetAlphaChannel()->Fill(0);
    TRect Bounds;
    GetOpaqueBounds(B.get(), Bounds);
    // With no visible pixel the bounds come back inverted, left and top at the picture's size and
    // right and bottom at -1. CropTransparency must then leave the size alone and send no events.
    EXPECT_EQ(Bounds, (TRect{30, 20, -1, -1}));
    TRig R(B.get());
    R.P.CropTransparency();
    EXPECT_EQ(B->GetWidth(), 30);
    EXPECT_EQ(B->GetHeight(), 20);
    EXPECT_TRUE(R.Log.empty());
}

}  // namespace
