// Canvas operations of the bitmap: resizing the canvas around the content
// with every alignment, moving regions, and merging alpha rectangles.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "tests/core/bitmap/iebitmap_test_support.h"

namespace {

// Pixel (X, Y) of a format as comparable bytes (one bit for ie1g).
std::vector<uint8_t> PixelBytesAt(TIEBitmap& B, int32_t X, int32_t Y)
{
    const uint8_t* Row = B.GetScanline(Y);
    if (B.GetPixelFormat() == ie1g)
        return {uint8_t((Row[X / 8] >> (7 - X % 8)) & 1)};
    const int32_t N = B.GetBitCount() / 8;
    return std::vector<uint8_t>(Row + X * N, Row + (X + 1) * N);
}

// Where the old column (row) 0 lands: alignment 0 keeps it, 1 centres the
// content, 2 puts it against the right (bottom) edge; a shrink cuts the same
// way.
int32_t ContentOffset(int32_t Old, int32_t New, uint8_t Align)
{
    switch (Align) {
    case 1:
        return New >= Old ? (New - Old) / 2 : -((Old - New) / 2);
    case 2:
        return New - Old;
    default:
        return 0;
    }
}

struct TSizeCase {
    int32_t W0, H0, W, H;
};

const TSizeCase SizeCases[] = {
    {10, 10, 20, 10}, {10, 10, 6, 10}, {10, 10, 10, 17}, {10, 10, 10, 3},
    {10, 10, 15, 4},  {9, 7, 4, 12},   {7, 5, 7, 5},     {11, 9, 2, 1},
};

struct TFormatCase {
    TIEPixelFormat Format;
    double Background;
    std::vector<uint8_t> BackgroundPixel;
};

const TFormatCase FormatCases[] = {
    {ie8g, 77, {77}},
    {ie24RGB, 0x123456, {0x12, 0x34, 0x56}},  // a TColor: red in the low byte
    {ie1g, 1, {1}},
    {ieRGB48, 0xFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
};

}  // namespace

// Every size change with every pair of alignments: each new pixel is the old
// pixel the alignment puts there, or the background.
TEST(ResizeCanvas, ContentLandsWhereTheAlignmentsSay)
{
    for (const TFormatCase& F : FormatCases)
        for (const TSizeCase& S : SizeCases)
            for (uint8_t HA = 0; HA <= 2; ++HA)
                for (uint8_t VA = 0; VA <= 2; ++VA) {
                    SCOPED_TRACE("format " + std::to_string(int(F.Format)) + ", " + std::to_string(S.W0) + "x" +
                                 std::to_string(S.H0) + " to " + std::to_string(S.W) + "x" + std::to_string(S.H) +
                                 ", align " + std::to_string(HA) + "/" + std::to_string(VA));
                    TIEBitmap B(S.W0, S.H0, F.Format), Old;
                    FillPattern(B, 3);
                    Old.Assign(&B);
                    B.ResizeCanvas(S.W, S.H, F.Background, 0, HA, VA);
                    ASSERT_EQ(B.GetWidth(), S.W);
                    ASSERT_EQ(B.GetHeight(), S.H);
                    ASSERT_EQ(B.GetPixelFormat(), F.Format);
                    const int32_t DX = ContentOffset(S.W0, S.W, HA), DY = ContentOffset(S.H0, S.H, VA);
                    for (int32_t Y = 0; Y < S.H; ++Y)
                        for (int32_t X = 0; X < S.W; ++X) {
                            const int32_t OX = X - DX, OY = Y - DY;
                            const bool Kept = OX >= 0 && OY >= 0 && OX < S.W0 && OY < S.H0;
                            ASSERT_EQ(PixelBytesAt(B, X, Y), Kept ? PixelBytesAt(Old, OX, OY) : F.BackgroundPixel)
                                << X << "," << Y;
                        }
                    EXPECT_FALSE(B.HasAlphaChannel());
                }
}

TEST(ResizeCanvas, ExamplesOfTheCentreAndRightAlignments)
{
    TIEBitmap B(10, 10, ie8g);
    for (int32_t X = 0; X < 10; ++X)
        B.FillRect(X, 0, X, 9, 100 + X);
    B.ResizeCanvas(20, 10, 0, 255, 1, 0);
    for (int32_t X = 0; X < 20; ++X)
        EXPECT_EQ(B.GetPixel8(X, 3), X >= 5 && X <= 14 ? 100 + X - 5 : 0) << X;

    TIEBitmap C(10, 10, ie8g);
    for (int32_t X = 0; X < 10; ++X)
        C.FillRect(X, 0, X, 9, 100 + X);
    C.ResizeCanvas(6, 10, 0, 255, 2, 0);
    for (int32_t X = 0; X < 6; ++X)
        EXPECT_EQ(C.GetPixel8(X, 3), 104 + X) << X;
}

// The alpha channel travels with the content and its new area takes
// AlphaFill, not the background; in memory and in a temporary file.
TEST(ResizeCanvas, AlphaChannelFollowsWithItsOwnFill)
{
    for (TStorage Storage : {TStorage::Block, TStorage::File})
        for (uint8_t Align = 0; Align <= 2; ++Align) {
            SCOPED_TRACE(std::string(StorageName(Storage)) + " align " + std::to_string(Align));
            TIEBitmap B;
            ASSERT_TRUE(AllocateIn(B, Storage, 6, 4, ie24RGB));
            B.Fill(0);
            TIEBitmap* Alpha = B.GetAlphaChannel();
            for (int32_t Y = 0; Y < 4; ++Y)
                for (int32_t X = 0; X < 6; ++X)
                    Alpha->SetPixel8(X, Y, uint8_t(10 * X + Y + 1));
            B.ResizeCanvas(11, 7, 0xFFFFFF, 33, Align, Align);
            ASSERT_TRUE(B.HasAlphaChannel());
            ASSERT_EQ(B.GetAlphaChannel()->GetWidth(), 11);
            ASSERT_EQ(B.GetAlphaChannel()->GetHeight(), 7);
            const int32_t DX = ContentOffset(6, 11, Align), DY = ContentOffset(4, 7, Align);
            for (int32_t Y = 0; Y < 7; ++Y)
                for (int32_t X = 0; X < 11; ++X) {
                    const int32_t OX = X - DX, OY = Y - DY;
                    const bool Kept = OX >= 0 && OY >= 0 && OX < 6 && OY < 4;
                    ASSERT_EQ(B.GetAlpha(X, Y), Kept ? 10 * OX + OY + 1 : 33) << X << "," << Y;
                    ASSERT_EQ(B.GetPixelRGB(X, Y), Kept ? (TRGB{0, 0, 0}) : (TRGB{255, 255, 255}));
                }
            // Cropping moves the alpha the same way.
            // The bottom-right 3 x 2 stays: new (2, 1) is (10, 6) above, which
            // only the right/bottom alignment filled with the old (5, 3).
            B.ResizeCanvas(3, 2, 0, 0, 2, 2);
            EXPECT_EQ(B.GetAlphaChannel()->GetWidth(), 3);
            EXPECT_EQ(B.GetAlpha(2, 1), Align == 2 ? 54 : 33);
            EXPECT_EQ(B.GetAlpha(0, 1), Align == 2 ? 34 : 33);
        }
}

// ---------------------------------------------------------------------------
// MoveRegion

namespace {

// A 10 x 10 ie8g picture whose pixel (x, y) is 10 y + x + 1.
void Numbered(TIEBitmap& B)
{
    B.Allocate(10, 10, ie8g);
    for (int32_t Y = 0; Y < 10; ++Y)
        for (int32_t X = 0; X < 10; ++X)
            B.SetPixel8(X, Y, uint8_t(10 * Y + X + 1));
}

uint8_t NumberAt(int32_t X, int32_t Y)
{
    return uint8_t(10 * Y + X + 1);
}

}  // namespace

TEST(MoveRegion, MovesThroughACopyAndFillsTheUncoveredSource)
{
    struct TCase {
        int32_t X1, Y1, X2, Y2, DestX, DestY;
        bool FillSource;
    } Cases[] = {
        {0, 0, 4, 4, 2, 2, true},   {0, 0, 4, 4, 2, 2, false}, {3, 3, 7, 7, 1, 1, true},
        {2, 0, 9, 9, 0, 0, true},   {0, 0, 4, 4, 7, 8, true},  {5, 5, 9, 9, -2, -3, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::to_string(C.X1) + "," + std::to_string(C.Y1) + " to " + std::to_string(C.DestX) + "," +
                     std::to_string(C.DestY) + (C.FillSource ? " fill" : ""));
        TIEBitmap B;
        Numbered(B);
        B.MoveRegion(C.X1, C.Y1, C.X2, C.Y2, C.DestX, C.DestY, 0, C.FillSource);
        for (int32_t Y = 0; Y < 10; ++Y)
            for (int32_t X = 0; X < 10; ++X) {
                // The pixel the move brings here, if any: the destination
                // rectangle, clipped as a rectangle copy clips it.
                int32_t SX = X - C.DestX + C.X1, SY = Y - C.DestY + C.Y1;
                const bool Moved = SX >= C.X1 && SX <= C.X2 && SY >= C.Y1 && SY <= C.Y2;
                const bool InSource = X >= C.X1 && X <= C.X2 && Y >= C.Y1 && Y <= C.Y2;
                const uint8_t Want = Moved ? NumberAt(SX, SY) : InSource && C.FillSource ? 0 : NumberAt(X, Y);
                ASSERT_EQ(B.GetPixel8(X, Y), Want) << X << "," << Y;
            }
    }
}

TEST(MoveRegion, ARectangleWiderThanInt32StillMoves)
{
    // Right edges at the top of the int32 range: the span X2 - X1 + 1 no
    // longer fits 32 bits, and the part inside the picture must still move.
    TIEBitmap B;
    Numbered(B);
    B.MoveRegion(-1, 0, INT32_MAX, INT32_MAX, 1, 0, 0, true);
    for (int32_t Y = 0; Y < 10; ++Y) {
        ASSERT_EQ(B.GetPixel8(0, Y), 0);
        for (int32_t X = 1; X < 10; ++X)
            ASSERT_EQ(B.GetPixel8(X, Y), NumberAt(X - 1, Y)) << X << "," << Y;
    }
}

TEST(MoveRegion, AlphaStaysAndColourFillsReadAsColours)
{
    TIEBitmap B(4, 1, ie24RGB);
    B.Fill(0x0000FF);  // red
    B.SetPixelRGB(0, 0, 0x00FF00);
    B.SetAlpha(0, 0, 9);
    B.MoveRegion(0, 0, 0, 0, 3, 0, 0xFF0000, true);  // fill with blue
    EXPECT_EQ(B.GetPixelRGB(3, 0), (TRGB{0, 255, 0}));
    EXPECT_EQ(B.GetPixelRGB(0, 0), (TRGB{255, 0, 0}));
    EXPECT_EQ(B.GetAlpha(0, 0), 9);
    EXPECT_EQ(B.GetAlpha(3, 0), 255);
}

// ---------------------------------------------------------------------------
// MergeAlphaRectTo

TEST(MergeAlphaRect, KeepsTheLargerAlpha)
{
    TIEBitmap Source(2, 1, ie24RGB), Dest(2, 1, ie24RGB);
    Source.SetAlpha(0, 0, 100);
    Source.SetAlpha(1, 0, 200);
    Dest.SetAlpha(0, 0, 200);
    Dest.SetAlpha(1, 0, 100);
    Source.MergeAlphaRectTo(&Dest, 0, 0, 0, 0, 2, 1);
    EXPECT_EQ(Dest.GetAlpha(0, 0), 200);
    EXPECT_EQ(Dest.GetAlpha(1, 0), 200);
    EXPECT_EQ(Source.GetAlpha(0, 0), 100);

    // A source without alpha is opaque (its alpha channel is created).
    TIEBitmap Opaque(2, 1, ie8g);
    Opaque.MergeAlphaRectTo(&Dest, 0, 0, 1, 0, 5, 5);
    EXPECT_TRUE(Opaque.HasAlphaChannel());
    EXPECT_EQ(Dest.GetAlpha(0, 0), 200);
    EXPECT_EQ(Dest.GetAlpha(1, 0), 255);
}

// Onto an all-zero alpha a merge is a copy, so it must touch exactly the
// pixels a rectangle copy touches.
TEST(MergeAlphaRect, ClipsExactlyAsARectangleCopy)
{
    struct TCase {
        int32_t SrcX, SrcY, DestX, DestY, W, H;
    } Cases[] = {
        {0, 0, 0, 0, 8, 6},   {2, 1, 3, 2, 4, 3},      {0, 0, -3, -2, 8, 6}, {-3, -2, 1, 1, 4, 4},
        {5, 4, 0, 0, 100, 100}, {0, 0, 7, 5, 9, 9},    {0, 0, 8, 0, 3, 3},   {7, 5, 0, 0, 0, 3},
        {1, 1, 1, 1, -2, 4},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::to_string(C.SrcX) + "," + std::to_string(C.SrcY) + " -> " + std::to_string(C.DestX) + "," +
                     std::to_string(C.DestY) + " " + std::to_string(C.W) + "x" + std::to_string(C.H));
        TIEBitmap Source(8, 6, ie24RGB), Dest(8, 6, ie24RGB);
        TIEBitmap* SA = Source.GetAlphaChannel();
        for (int32_t Y = 0; Y < 6; ++Y)
            for (int32_t X = 0; X < 8; ++X)
                SA->SetPixel8(X, Y, uint8_t(1 + X + 8 * Y));
        Dest.GetAlphaChannel()->Fill(0);
        TIEBitmap Expected(8, 6, ie8g);
        Expected.Fill(0);
        SA->CopyRectTo(&Expected, C.SrcX, C.SrcY, C.DestX, C.DestY, C.W, C.H);

        Source.MergeAlphaRectTo(&Dest, C.SrcX, C.SrcY, C.DestX, C.DestY, C.W, C.H);
        for (int32_t Y = 0; Y < 6; ++Y)
            for (int32_t X = 0; X < 8; ++X)
                ASSERT_EQ(Dest.GetAlpha(X, Y), Expected.GetPixel8(X, Y)) << X << "," << Y;
    }
}

TEST(MergeAlphaRect, WithinOneBitmapReadsBeforeItWrites)
{
    TIEBitmap B(6, 6, ie8g);
    TIEBitmap* A = B.GetAlphaChannel();
    A->Fill(0);
    for (int32_t I = 0; I < 6; ++I)
        A->SetPixel8(I, I, uint8_t(100 - 10 * I));
    // Overlapping down and to the right by one: each diagonal value lands one
    // step further along, and nothing is carried twice.
    B.MergeAlphaRectTo(&B, 0, 0, 1, 1, 5, 5);
    EXPECT_EQ(A->GetPixel8(0, 0), 100);
    for (int32_t I = 1; I < 6; ++I)
        EXPECT_EQ(A->GetPixel8(I, I), 110 - 10 * I);
    EXPECT_EQ(A->GetPixel8(2, 1), 0);
    EXPECT_EQ(A->GetPixel8(3, 1), 0);
}
