// The processing component's colour operations: grey, reduction to N
// colours (ImageMagick counts them), fill, clear; in memory and in a
// temporary file, with and without a selection, with their undo entries.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap_test_support.h"
#include "peer_tools.h"
#include "processing/colour/colour_routines.h"
#include "processing/component/proc_test_views.h"
#include "processing/component/vevuzizproc.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

// A photo-like picture: smooth ramps, a wave and noise, far more than 1024
// colours.
void PaintPhoto(TIEBitmap& B)
{
    // The fixed seed makes the noise the same on every run, so the colour counts below are
    // repeatable.
    uint32_t Seed = 99;
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y) {
        TRGB* Row = reinterpret_cast<TRGB*>(B.GetScanline(Y));
        for (int32_t X = 0; X < B.GetWidth(); ++X) {
            Seed = Seed * 1664525u + 1013904223u;
            // The max keeps a picture one pixel wide from dividing by zero; otherwise red runs
            // from 0 in the first column to exactly 255 in the last.
            Row[X].r = uint8_t(X * 255 / std::max(1, B.GetWidth() - 1));
            // The wave stays between 8 and 248, so the conversion to a byte never wraps.
            Row[X].g = uint8_t(128 + 120 * std::sin(X * 0.11 + Y * 0.07));
            // Just the top four bits of Seed are added, 0 to 15; with the ramp below 200 the sum
            // is at most 214 and fits a byte.
            Row[X].b = uint8_t(Y * 200 / std::max(1, B.GetHeight()) + (Seed >> 28));
        }
    }
}

// The distinct colours of the picture, packed as red, green, blue from the high byte down. Pixels
// are read through GetPixelAsRGB, so palette and grey pictures are counted by the colour shown,
// not by the stored value.
std::set<uint32_t> Colours(TIEBitmap& B)
{
    std::set<uint32_t> S;
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y)
        for (int32_t X = 0; X < B.GetWidth(); ++X)
            S.insert(TRGBToPacked(B.GetPixelAsRGB(X, Y)));
    return S;
}

// ImageMagick's count of the picture's colours; -1 when it could not be
// asked.
int32_t IdentifyColourCount(TIEBitmap& B)
{
    const std::string File = ProcessScratchFile("colours.ppm");
    if (!peer::WritePnm(B, File))
        return -1;
    const std::string Out = peer::RunCapture("identify -format %k " + File);
    // Removed before the answer is looked at, so a failed identify leaves no file behind.
    std::remove(File.c_str());
    // No output gives -1, which cannot equal a real count, so the comparison in the caller fails
    // rather than passing unnoticed.
    return Out.empty() ? -1 : std::stoi(Out);
}

// Records the progress values in order and counts the finish events. The handlers keep this
// object's address, so it must stay where it is for as long as the processor may fire them.
struct TEvents {
    std::vector<int32_t> Progress;
    int32_t Finished = 0;
    void Hook(TVevuzIzProc& P)
    {
        P.OnProgress = [this](TObject*, int32_t Percent) { Progress.push_back(Percent); };
        P.OnFinishWork = [this](TObject*) { ++Finished; };
    }
};

// The expected grey, worked out apart from the code under test. The weights add up to 100, so
// white stays 255, and the division cuts the fraction off: red 240, green 128, blue 16 give 5040 +
// 9088 + 128 = 14256, hence 142.
uint8_t GreyOfDefaultWeights(TRGB C)
{
    return uint8_t((C.r * 21 + C.g * 71 + C.b * 8) / 100);
}

}  // namespace

// ---------------------------------------------------------------------------
// ConvertToGray

TEST(ConvertToGray, EveryPixelTakesTheWeightedGreyInMemoryAndInAFile)
{
    for (TStorage S : {TStorage::Block, TStorage::File}) {
        TIEBitmap B;
        AllocateIn(B, S, 37, 21, ie24RGB);
        PaintPhoto(B);
        TIEBitmap Before;
        Before.Assign(&B);
        TVevuzIzProc P(nullptr);
        P.AttachBitmap(&B);
        TEvents E;
        E.Hook(P);
        P.ConvertToGray();
        ASSERT_EQ(B.GetPixelFormat(), ie24RGB);
        for (int32_t Y = 0; Y < 21; ++Y)
            for (int32_t X = 0; X < 37; ++X) {
                const uint8_t V = GreyOfDefaultWeights(Before.GetPixelRGB(X, Y));
                const TRGB Got = B.GetPixelRGB(X, Y);
                ASSERT_TRUE(Got.r == V && Got.g == V && Got.b == V) << X << "," << Y << " " << StorageName(S);
            }
        EXPECT_EQ(E.Finished, 1);
        ASSERT_FALSE(E.Progress.empty());
        EXPECT_EQ(E.Progress.back(), 100);
        EXPECT_LE(*std::max_element(E.Progress.begin(), E.Progress.end()), 100);
    }
}

TEST(ConvertToGray, APalettePictureIsConvertedAndItsUndoEntryKeepsThePalette)
{
    TIEBitmap B(6, 4, ie8p);
    B.SetPaletteEntry(0, 0x102030);
    B.SetPaletteEntry(1, 0xF08010);
    // The indices form a chequerboard, so pixel (1, 0) has entry 1.
    for (int32_t Y = 0; Y < 4; ++Y)
        for (int32_t X = 0; X < 6; ++X)
            B.SetPixel8(X, Y, uint8_t((X + Y) % 2));
    TVevuzIzProc P(nullptr);
    P.AttachBitmap(&B);
    P.AutoUndo = true;
    P.ConvertToGray();
    // The operation works on 24-bit pixels, so the palette picture is converted first and stays
    // converted.
    ASSERT_EQ(B.GetPixelFormat(), ie24RGB);
    // TRGB lists blue, green, red, while the packed palette entry has red in its high byte:
    // 0xF08010 is red 0xF0, green 0x80, blue 0x10, whose grey is 142.
    EXPECT_EQ(B.GetPixelRGB(1, 0).r, GreyOfDefaultWeights(TRGB{0x10, 0x80, 0xF0}));
    EXPECT_EQ(P.GetUndoCaption(0), "ConvertToGray");
    P.Undo();
    EXPECT_EQ(B.GetPixelFormat(), ie8p);
    EXPECT_EQ(TRGBToPacked(B.GetPixelAsRGB(1, 0)), 0xF08010u);

    // Without automatic conversion the picture is refused: nothing happens.
    TVevuzIzProc Strict(nullptr);
    // This part relies on the undo above: B must be ie8p again for the refusal to have a cause.
    Strict.AttachBitmap(&B);
    Strict.AutoUndo = true;
    Strict.AutoConvertFormat = false;
    TEvents E;
    E.Hook(Strict);
    Strict.ConvertToGray();
    EXPECT_EQ(B.GetPixelFormat(), ie8p);
    EXPECT_EQ(Strict.UndoCount(), 0);
    EXPECT_EQ(E.Finished, 0);
    EXPECT_TRUE(E.Progress.empty());
}

TEST(ConvertToGray, ARectangularSelectionGreysOnlyItsRectangle)
{
    TLinkedTestView View;
    View.Own.Allocate(16, 12, ie24RGB);
    PaintPhoto(View.Own);
    TIEBitmap Before;
    Before.Assign(&View.Own);
    View.Mask.Allocate(16, 12, 1);
    for (int32_t Y = 3; Y <= 7; ++Y)
        for (int32_t X = 5; X <= 10; ++X)
            View.Mask.SetPixel(X, Y, 1);
    View.Selected = true;
    TVevuzIzProc P(nullptr);
    P.SetAttachedVevuzIz(&View);
    P.ConvertToGray();
    for (int32_t Y = 0; Y < 12; ++Y)
        for (int32_t X = 0; X < 16; ++X) {
            const TRGB Old = Before.GetPixelRGB(X, Y), Got = View.Own.GetPixelRGB(X, Y);
            // The same inclusive limits as the loops that set the mask: columns 5 to 10 and rows 3
            // to 7, 30 of the 192 pixels.
            const bool Inside = X >= 5 && X <= 10 && Y >= 3 && Y <= 7;
            const uint8_t V = GreyOfDefaultWeights(Old);
            if (Inside) {
                EXPECT_TRUE(Got.r == V && Got.g == V && Got.b == V) << X << "," << Y;
            } else {
                EXPECT_TRUE(Got == Old) << X << "," << Y;
            }
        }
    // The view is told once for the whole operation, not once for each row.
    EXPECT_EQ(View.ImageChanges, 1);
}

TEST(ConvertToGray, ProgressNeverPassesOneHundredOnAOneRowPicture)
{
    TIEBitmap B(9, 1, ie24RGB);
    PaintPhoto(B);
    TVevuzIzProc P(nullptr);
    P.AttachBitmap(&B);
    TEvents E;
    E.Hook(P);
    P.ConvertToGray();
    // The single row already reports 100, and finishing the work reports 100 again, which is where
    // the second value comes from.
    EXPECT_EQ(E.Progress, (std::vector<int32_t>{100, 100}));
}

// ---------------------------------------------------------------------------
// ConvertTo and ConvertToPalette

TEST(ConvertTo, LeavesAtMostNColoursAsImageMagickCounts)
{
    REQUIRE_PEER_TOOL("identify");
    for (int32_t N : {3, 16, 100, 256, 1000}) {
        for (TStorage S : {TStorage::Block, TStorage::File}) {
            TIEBitmap B;
            AllocateIn(B, S, 64, 48, ie24RGB);
            PaintPhoto(B);
            // A precondition for every N: with no more than N colours in the picture, the limit
            // would hold without any reduction.
            ASSERT_GT(Colours(B).size(), 1024u);
            TVevuzIzProc P(nullptr);
            P.AttachBitmap(&B);
            P.AutoUndo = true;
            P.ConvertTo(N);
            ASSERT_EQ(B.GetPixelFormat(), ie24RGB);
            const size_t Count = Colours(B).size();
            EXPECT_LE(Count, size_t(N)) << N << " " << StorageName(S);
            // The floor catches a reduction that throws away far too much: for N = 3 it is 1, for
            // 16 it is 8, for 100 it is 50, and for 256 and 1000 alike it is 128.
            EXPECT_GE(Count, std::min<size_t>(size_t(N), 256) / 2) << N;
            EXPECT_EQ(IdentifyColourCount(B), int32_t(Count)) << N;
            EXPECT_EQ(P.GetUndoCaption(0), "ConvertTo " + std::to_string(N));
        }
    }
}

TEST(ConvertTo, TwoColoursByThresholdOrByDither)
{
    // A horizontal ramp: the threshold cuts each row once, the dither
    // alternates all along.
    auto Ramp = [](TIEBitmap& B) {
        B.Allocate(64, 8, ie24RGB);
        for (int32_t Y = 0; Y < 8; ++Y)
            for (int32_t X = 0; X < 64; ++X) {
                const uint8_t V = uint8_t(X * 4);
                *B.PixelRGBPtr(X, Y) = TRGB{V, V, V};
            }
    };
    // Counts the neighbouring pixels of one row that differ. A threshold leaves one change, from
    // black to white; a dither leaves many of the 63 possible.
    auto Changes = [](TIEBitmap& B, int32_t Y) {
        int32_t N = 0;
        for (int32_t X = 1; X < B.GetWidth(); ++X)
            N += B.GetPixelAsRGB(X, Y).r != B.GetPixelAsRGB(X - 1, Y).r;
        return N;
    };
    struct TCase {
        int32_t NColors;
        bool Threshold;
        bool Dithered;
    } Cases[] = {{2, true, false}, {2, false, true}, {0, true, false}, {1, false, true}, {-5, true, false}};
    // Every count of two or less, zero and negative ones included, ends in a one-bit picture; the
    // flag alone chooses between threshold and dither.
    for (const TCase& C : Cases) {
        TIEBitmap B;
        Ramp(B);
        TVevuzIzProc P(nullptr);
        P.AttachBitmap(&B);
        P.ConvertTo(C.NColors, C.Threshold);
        ASSERT_EQ(B.GetPixelFormat(), ie1g) << C.NColors;
        EXPECT_EQ(B.GetPixelAsRGB(0, 3).r, 0);
        // The ramp ends at 63 * 4 = 252, so 255 shows that the pixel was really turned white.
        EXPECT_EQ(B.GetPixelAsRGB(63, 3).r, 255);
        if (C.Dithered) {
            EXPECT_GT(Changes(B, 3), 10) << C.NColors;
        } else {
            EXPECT_EQ(Changes(B, 3), 1) << C.NColors;
        }
    }
}

TEST(ConvertTo, BeyondTheLimitThePixelsStayButTheOperationIsRecorded)
{
    TIEBitmap B(20, 10, ie24RGB);
    PaintPhoto(B);
    const std::set<uint32_t> Before = Colours(B);
    TVevuzIzProc P(nullptr);
    P.AttachBitmap(&B);
    P.AutoUndo = true;
    TEvents E;
    E.Hook(P);
    // The picture has 200 pixels, hence at most 200 colours, well under the 2000 asked for.
    P.ConvertTo(2000);
    EXPECT_EQ(Colours(B), Before);
    EXPECT_EQ(P.GetUndoCaption(0), "ConvertTo 2000");
    EXPECT_EQ(E.Finished, 1);
    EXPECT_EQ(E.Progress, (std::vector<int32_t>{100}));
}

TEST(ConvertToPalette, ThePaletteHoldsEveryColourLeft)
{
    TIEBitmap B(50, 30, ie24RGB);
    PaintPhoto(B);
    TVevuzIzProc P(nullptr);
    P.AttachBitmap(&B);
    P.AutoUndo = true;
    std::vector<TRGB> Palette(16, TRGB{1, 2, 3});
    P.ConvertToPalette(16, Palette.data());
    std::set<uint32_t> InPalette;
    for (const TRGB& C : Palette)
        InPalette.insert(TRGBToPacked(C));
    const std::set<uint32_t> Left = Colours(B);
    EXPECT_LE(Left.size(), 16u);
    // The check goes one way: each colour in the picture must be in the palette, but the palette
    // may hold entries the picture does not use.
    for (uint32_t C : Left)
        EXPECT_TRUE(InPalette.count(C)) << std::hex << C;
    EXPECT_EQ(P.GetUndoCaption(0), "ConvertToPalette");

    TIEBitmap Two(50, 30, ie24RGB);
    PaintPhoto(Two);
    P.AttachBitmap(&Two);
    // The value 9 is a marker that is neither black nor white, so the checks below prove that both
    // entries were written.
    std::vector<TRGB> BlackWhite(2, TRGB{9, 9, 9});
    P.ConvertToPalette(2, BlackWhite.data());
    EXPECT_EQ(Two.GetPixelFormat(), ie1g);
    EXPECT_TRUE(BlackWhite[0] == (TRGB{0, 0, 0}));
    EXPECT_TRUE(BlackWhite[1] == (TRGB{255, 255, 255}));
}

TEST(ConvertToPalette, NoColoursDoesNothingAtAll)
{
    TIEBitmap B(8, 8, ie8g);
    FillPattern(B, 1);
    TVevuzIzProc P(nullptr);
    P.AttachBitmap(&B);
    P.AutoUndo = true;
    TEvents E;
    E.Hook(P);
    std::vector<TRGB> Palette(2, TRGB{9, 9, 9});
    P.ConvertToPalette(0, Palette.data());
    // The unchanged format shows that the call gave up before converting the picture to 24-bit.
    EXPECT_EQ(B.GetPixelFormat(), ie8g);
    EXPECT_EQ(FirstRowOffPattern(B, 1), -1);
    EXPECT_EQ(P.UndoCount(), 0);
    EXPECT_EQ(E.Finished, 0);
    EXPECT_TRUE(Palette[0] == (TRGB{9, 9, 9}));
}

TEST(QuantizeColors, OnlyTwentyFourBitPicturesAndAtLeastOneColour)
{
    TIEBitmap Grey(10, 10, ie8g);
    FillPattern(Grey, 3);
    // QuantizeColors does not convert by itself: a grey picture is left as it is, so a caller must
    // bring it to 24-bit first.
    QuantizeColors(&Grey, 4, nullptr, nullptr, {});
    EXPECT_EQ(FirstRowOffPattern(Grey, 3), -1);
    TIEBitmap Colour(10, 10, ie24RGB);
    PaintPhoto(Colour);
    const std::set<uint32_t> Before = Colours(Colour);
    QuantizeColors(&Colour, 0, nullptr, nullptr, {});
    QuantizeColors(&Colour, -3, nullptr, nullptr, {});
    EXPECT_EQ(Colours(Colour), Before);
    // A picture with fewer colours than asked keeps them all.
    TIEBitmap Few(10, 10, ie24RGB);
    // Three blues (0, 50, 100) times two reds (0, 90) make six colours.
    for (int32_t Y = 0; Y < 10; ++Y)
        for (int32_t X = 0; X < 10; ++X)
            *Few.PixelRGBPtr(X, Y) = TRGB{uint8_t(X % 3 * 50), 7, uint8_t(Y % 2 * 90)};
    const std::set<uint32_t> FewBefore = Colours(Few);
    std::vector<int32_t> Progress;
    QuantizeColors(&Few, 1024, nullptr, nullptr, [&](TObject*, int32_t P) { Progress.push_back(P); });
    EXPECT_EQ(Colours(Few), FewBefore);
    // One report for each of the ten rows.
    EXPECT_EQ(Progress.size(), 10u);
    EXPECT_LE(Progress.back(), 100);
}

// ---------------------------------------------------------------------------
// Fill and Clear

TEST(Fill, EachFormatTakesTheColourItsWay)
{
    struct TCase {
        TIEPixelFormat Format;
        TRGB Colour;  // blue, green, red
        TRGB Expected;
    } Cases[] = {
        {ie1g, {0, 0, 255}, {255, 255, 255}},      // red decides: set
        {ie1g, {255, 255, 0}, {0, 0, 0}},          // no red: cleared
        {ie8g, {90, 60, 30}, {56, 56, 56}},        // (30*21 + 60*71 + 90*8) div 100
        {ie24RGB, {90, 60, 30}, {90, 60, 30}},
        {ie32RGB, {90, 60, 30}, {90, 60, 30}},
        {ieRGB48, {90, 60, 30}, {90, 60, 30}},
    };
    for (const TCase& C : Cases)
        for (TStorage S : {TStorage::Block, TStorage::File}) {
            TIEBitmap B;
            AllocateIn(B, S, 19, 7, C.Format);
            FillPattern(B, 2);
            TVevuzIzProc P(nullptr);
            P.AttachBitmap(&B);
            P.AutoUndo = true;
            TEvents E;
            E.Hook(P);
            P.Fill(C.Colour);
            ASSERT_EQ(B.GetPixelFormat(), C.Format);
            for (int32_t Y = 0; Y < 7; ++Y)
                for (int32_t X = 0; X < 19; ++X)
                    ASSERT_TRUE(B.GetPixelAsRGB(X, Y) == C.Expected)
                        << int(C.Format) << " " << StorageName(S) << " " << X << "," << Y;
            char Caption[64];
            // The caption names red, green, blue, the reverse of the order in TRGB: {90, 60, 30}
            // is captioned Fill (30, 60, 90).
            std::snprintf(Caption, sizeof Caption, "Fill (%d, %d, %d)", C.Colour.r, C.Colour.g, C.Colour.b);
            EXPECT_EQ(P.GetUndoCaption(0), Caption);
            EXPECT_EQ(E.Finished, 1);
            ASSERT_FALSE(E.Progress.empty());
            EXPECT_LE(*std::max_element(E.Progress.begin(), E.Progress.end()), 100);
        }
}

TEST(Fill, ASelectionLimitsItToTheMask)
{
    TLinkedTestView View;
    View.Own.Allocate(12, 10, ie8g);
    FillPattern(View.Own, 6);
    TIEBitmap Before;
    Before.Assign(&View.Own);
    View.Mask.Allocate(12, 10, 1);
    // The box round the diagonal has 64 pixels, of which eight are set, so a fill of the whole box
    // would be found out.
    for (int32_t Y = 1; Y <= 8; ++Y)
        View.Mask.SetPixel(Y, Y, 1);  // a diagonal
    View.Selected = true;
    TVevuzIzProc P(nullptr);
    P.SetAttachedVevuzIz(&View);
    P.Fill(TRGB{0, 0, 200});
    // Only red is not zero, so the grey is 200 * 21 / 100 = 42.
    const uint8_t Grey = uint8_t(200 * 21 / 100);
    for (int32_t Y = 0; Y < 10; ++Y)
        for (int32_t X = 0; X < 12; ++X)
            EXPECT_EQ(View.Own.GetPixel8(X, Y), X == Y && X >= 1 && X <= 8 ? Grey : Before.GetPixel8(X, Y))
                << X << "," << Y;
}

TEST(Clear, FillsTheWholePictureWithTheBackground)
{
    TLinkedTestView View;
    View.Own.Allocate(10, 6, ie24RGB);
    PaintPhoto(View.Own);
    // A selection does not limit a clear.
    View.Mask.Allocate(10, 6, 1);
    View.Mask.SetPixel(2, 2, 1);
    View.Selected = true;
    TVevuzIzProc P(nullptr);
    P.SetAttachedVevuzIz(&View);
    P.AutoUndo = true;
    // The background keeps red in its low byte, unlike the packed colours of palette entries,
    // where red is the high byte.
    P.SetBackground(0x336699);  // red 0x99, green 0x66, blue 0x33
    P.Clear();
    for (int32_t Y = 0; Y < 6; ++Y)
        for (int32_t X = 0; X < 10; ++X)
            ASSERT_TRUE(View.Own.GetPixelRGB(X, Y) == (TRGB{0x33, 0x66, 0x99})) << X << "," << Y;
    EXPECT_EQ(P.GetUndoCaption(0), "Clear");
    EXPECT_EQ(View.ImageChanges, 1);
}
