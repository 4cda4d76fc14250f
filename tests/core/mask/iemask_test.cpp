// The selection mask: storage and layout, the bounding box and the full
// flag through every kind of write, runs and polygons, moves, copies of
// bitmaps through the mask, and drawing for display.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "tests/core/bitmap/iebitmap_test_support.h"

namespace {

struct TBox {
    int32_t X1, Y1, X2, Y2;
    friend bool operator==(const TBox&, const TBox&) = default;
};

TBox BoxOf(const TIEMask& M)
{
    return {M.X1, M.Y1, M.X2, M.Y2};
}

const TBox EmptyBox{IEMaskEmptyBox, IEMaskEmptyBox, 0, 0};

// The mask as rows of '#' (nonzero) and '.'.
std::vector<std::string> Picture(const TIEMask& M)
{
    std::vector<std::string> Rows;
    for (int32_t Y = 0; Y < M.GetHeight(); ++Y) {
        std::string Row;
        for (int32_t X = 0; X < M.GetWidth(); ++X)
            Row += M.GetPixel(X, Y) ? '#' : '.';
        Rows.push_back(Row);
    }
    return Rows;
}

int32_t CountSet(const TIEMask& M)
{
    int32_t N = 0;
    for (int32_t Y = 0; Y < M.GetHeight(); ++Y)
        for (int32_t X = 0; X < M.GetWidth(); ++X)
            N += M.GetPixel(X, Y) != 0;
    return N;
}

// A full-value pixel of each depth.
int32_t SetValue(int32_t Depth)
{
    return Depth == 1 ? 1 : 255;
}

class MaskDepth : public ::testing::TestWithParam<int32_t> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Depths, MaskDepth, ::testing::Values(1, 8),
                         [](const auto& Info) { return std::to_string(Info.param) + "bit"; });

// ---------------------------------------------------------------------------
// Storage

TEST(MaskStorage, NewAndAllocatedMasksAreEmptyAndNotFull)
{
    TIEMask M;
    EXPECT_EQ(M.GetWidth(), 0);
    EXPECT_EQ(M.GetBits(), nullptr);
    EXPECT_TRUE(M.IsEmpty());
    EXPECT_FALSE(M.Full);
    EXPECT_EQ(M.GetPixel(0, 0), 0);

    M.Allocate(33, 5, 1);
    EXPECT_EQ(M.GetRowLen(), 8);
    EXPECT_TRUE(M.IsEmpty());
    EXPECT_FALSE(M.Full);
    EXPECT_EQ(CountSet(M), 0);
    M.Allocate(3, 2, 8);
    EXPECT_EQ(M.GetRowLen(), 4);
}

TEST(MaskStorage, RowsAreStoredBottomUp)
{
    TIEMask M;
    M.Allocate(4, 3, 8);
    M.SetPixel(1, 0, 7);
    M.SetPixel(2, 2, 9);
    // Row 0 is the last row of the block, row Height - 1 the first.
    EXPECT_EQ(M.GetBits()[2 * 4 + 1], 7);
    EXPECT_EQ(M.GetBits()[2], 9);
    EXPECT_EQ(M.GetScanline(0), M.GetBits() + 8);

    TIEMask Bits;
    Bits.Allocate(10, 2, 1);
    Bits.SetPixel(0, 1, 1);
    Bits.SetPixel(9, 1, 1);
    EXPECT_EQ(Bits.GetBits()[0], 0x80);  // most significant bit first
    EXPECT_EQ(Bits.GetBits()[1], 0x40);
}

TEST_P(MaskDepth, ResizeKeepsTopRowsAndLeftPartAndClampsTheBox)
{
    const int32_t V = SetValue(GetParam());
    TIEMask M;
    M.Allocate(40, 10, GetParam());
    M.SetPixel(0, 0, V);
    M.SetPixel(5, 3, V);
    M.SetPixel(38, 9, V);
    M.Resize(20, 6);
    EXPECT_EQ(M.GetWidth(), 20);
    EXPECT_EQ(M.GetHeight(), 6);
    EXPECT_EQ(M.GetPixel(0, 0), V);
    EXPECT_EQ(M.GetPixel(5, 3), V);
    EXPECT_EQ(CountSet(M), 2);
    EXPECT_EQ(BoxOf(M), (TBox{0, 0, 19, 5}));

    // Growing adds clear pixels and cannot keep a full mask full.
    M.Fill(255);
    M.Resize(24, 8);
    EXPECT_FALSE(M.Full);
    EXPECT_EQ(M.GetPixel(22, 7), 0);
    EXPECT_EQ(M.GetPixel(19, 5), V);
    M.Fill(255);
    M.Resize(10, 8);
    EXPECT_TRUE(M.Full);

    // Pixels cut off by a shrink do not come back from the row padding.
    TIEMask P;
    P.Allocate(20, 2, GetParam());
    P.DrawSpan(V, 0, 1, 19);
    P.Resize(13, 2);
    P.Resize(20, 2);
    EXPECT_EQ(CountSet(P), 13);
    P.Fill(255);
    P.Resize(22, 2);
    EXPECT_EQ(CountSet(P), 40);

    // A box that lay wholly in the cut part is gone.
    TIEMask N;
    N.Allocate(30, 30, GetParam());
    N.SetPixel(25, 25, V);
    N.Resize(10, 10);
    EXPECT_TRUE(N.IsEmpty());
}

// ---------------------------------------------------------------------------
// Pixels, box and full flag

TEST_P(MaskDepth, SetPixelGrowsTheBoxAndIgnoresOutsidePixels)
{
    const int32_t V = SetValue(GetParam());
    TIEMask M;
    M.Allocate(20, 10, GetParam());
    M.SetPixel(7, 4, V);
    EXPECT_EQ(BoxOf(M), (TBox{7, 4, 7, 4}));
    M.SetPixel(2, 8, V);
    EXPECT_EQ(BoxOf(M), (TBox{2, 4, 7, 8}));
    M.SetPixel(-1, 0, V);
    M.SetPixel(20, 0, V);
    M.SetPixel(0, 10, V);
    EXPECT_EQ(BoxOf(M), (TBox{2, 4, 7, 8}));
    EXPECT_EQ(M.GetPixel(-1, 0), 0);
    EXPECT_EQ(M.GetPixel(20, 0), 0);
    EXPECT_TRUE(M.IsPointInside(7, 4));
    EXPECT_FALSE(M.IsPointInside(7, 5));

    // Clearing a pixel does not shrink the box; SyncBoundingBox does.
    M.SetPixel(2, 8, 0);
    EXPECT_EQ(BoxOf(M), (TBox{2, 4, 7, 8}));
    M.SyncBoundingBox();
    EXPECT_EQ(BoxOf(M), (TBox{7, 4, 7, 4}));
    M.SetPixel(7, 4, 0);
    M.SyncBoundingBox();
    EXPECT_EQ(BoxOf(M), EmptyBox);
}

TEST_P(MaskDepth, FillAndClear)
{
    TIEMask M;
    M.Allocate(13, 3, GetParam());
    M.Fill(255);
    EXPECT_TRUE(M.Full);
    EXPECT_TRUE(M.IsEmpty());  // the box is not touched
    EXPECT_EQ(CountSet(M), 13 * 3);
    M.Clear();
    EXPECT_FALSE(M.Full);
    EXPECT_TRUE(M.IsEmpty());
    EXPECT_EQ(CountSet(M), 0);
    M.Fill(254);
    EXPECT_FALSE(M.Full);
}

// A full mask stays full through a write only when the written pixels end up
// set; SyncFull tells the truth afterwards.
TEST(MaskFull, WritesKeepOrDropTheFullFlag)
{
    struct TCase {
        const char* Name;
        int32_t Depth;
        bool Span;  // DrawSpan, else SetPixel
        int32_t Value;
        bool StaysFull;
    } Cases[] = {
        {"8bit pixel 255", 8, false, 255, true},  {"8bit pixel 254", 8, false, 254, false},
        {"1bit pixel 1", 1, false, 1, true},      {"1bit pixel 7", 1, false, 7, true},
        {"1bit pixel 0", 1, false, 0, false},     {"8bit span 255", 8, true, 255, true},
        {"8bit span 0", 8, true, 0, false},       {"1bit span 1", 1, true, 1, true},
        {"1bit span 2 clears", 1, true, 2, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TIEMask M;
        M.Allocate(19, 4, C.Depth);
        M.Fill(255);
        if (C.Span)
            EXPECT_EQ(M.DrawSpan(C.Value, 3, 2, 5), 3);
        else
            M.SetPixel(3, 2, C.Value);
        EXPECT_EQ(M.Full, C.StaysFull);
        M.SyncFull();
        EXPECT_EQ(M.Full, C.StaysFull);
    }
}

TEST(MaskFull, SetPixelsNeverMakeAMaskFull)
{
    TIEMask M;
    M.Allocate(2, 1, 8);
    M.SetPixel(0, 0, 255);
    M.SetPixel(1, 0, 255);
    EXPECT_FALSE(M.Full);
    M.SyncFull();
    EXPECT_TRUE(M.Full);
}

// Only the pixels inside the width count, whatever the row padding holds;
// widths that end inside a byte, on a byte and on the row's end.
TEST(MaskFull, SyncFullLooksAtPixelsOnly)
{
    for (int32_t Depth : {1, 8})
        for (int32_t W : {1, 13, 16, 32, 64}) {
            SCOPED_TRACE(std::to_string(Depth) + " bit, width " + std::to_string(W));
            TIEMask M;
            M.Allocate(W, 3, Depth);
            for (int32_t Y = 0; Y < 3; ++Y)
                M.DrawSpan(SetValue(Depth), 0, Y, W - 1);
            M.SyncFull();
            EXPECT_TRUE(M.Full);
            M.SetPixel(W - 1, 2, 0);
            M.SyncFull();
            EXPECT_FALSE(M.Full);
        }
    TIEMask NoRows;
    NoRows.SyncFull();
    EXPECT_TRUE(NoRows.Full);
}

TEST_P(MaskDepth, DrawSpanClampsToTheMask)
{
    struct TCase {
        int32_t X1, Y, X2;
        int32_t Written;
        int32_t Row;  // the row written
    } Cases[] = {
        {2, 1, 5, 4, 1},      {-5, 1, 3, 4, 1},   {8, 1, 100, 2, 1}, {-10, 1, 100, 10, 1},
        {3, -4, 3, 1, 0},     {3, 99, 4, 2, 5},   {6, 1, 5, 0, 1},   {20, 1, 30, 0, 1},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::to_string(C.X1) + "," + std::to_string(C.Y) + "," + std::to_string(C.X2));
        TIEMask M;
        M.Allocate(10, 6, GetParam());
        EXPECT_EQ(M.DrawSpan(SetValue(GetParam()), C.X1, C.Y, C.X2), C.Written);
        EXPECT_EQ(CountSet(M), C.Written);
        int32_t InRow = 0;
        for (int32_t X = 0; X < 10; ++X)
            InRow += M.GetPixel(X, C.Row) != 0;
        EXPECT_EQ(InRow, C.Written);
        EXPECT_TRUE(M.IsEmpty());  // runs leave the box alone
    }
}

TEST(MaskSpan, WideOneBitRunsKeepTheNeighbouringBits)
{
    TIEMask M;
    M.Allocate(40, 1, 1);
    M.DrawSpan(1, 0, 0, 39);
    M.DrawSpan(0, 3, 0, 34);
    EXPECT_EQ(Picture(M)[0], "###................................#####");
    M.DrawSpan(1, 9, 0, 9);
    EXPECT_EQ(M.GetPixel(9, 0), 1);
    EXPECT_EQ(CountSet(M), 9);
}

TEST(MaskOtherDepth, StoresNothingAndCountsAsFull)
{
    TIEMask M;
    M.Allocate(8, 4, 4);
    M.SetPixel(1, 1, 1);
    EXPECT_EQ(M.GetPixel(1, 1), 0);
    EXPECT_EQ(M.DrawSpan(1, 0, 0, 7), 0);
    EXPECT_TRUE(M.IsEmpty());
    M.SyncFull();
    EXPECT_TRUE(M.Full);
}

// ---------------------------------------------------------------------------
// Polygons

TEST_P(MaskDepth, SquareFillsUpToButNotIncludingItsRightAndBottomEdges)
{
    TIEMask M;
    M.Allocate(30, 30, GetParam());
    const TPoint Square[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
    M.DrawPolygon(SetValue(GetParam()), Square, 4);
    EXPECT_EQ(BoxOf(M), (TBox{10, 10, 19, 19}));
    EXPECT_EQ(CountSet(M), 100);
    EXPECT_NE(M.GetPixel(10, 10), 0);
    EXPECT_NE(M.GetPixel(19, 19), 0);
    EXPECT_EQ(M.GetPixel(20, 15), 0);
    EXPECT_EQ(M.GetPixel(15, 20), 0);
}

TEST(MaskPolygon, TriangleAndSelfCrossingShapes)
{
    TIEMask M;
    M.Allocate(9, 5, 1);
    const TPoint Triangle[] = {{0, 0}, {8, 0}, {4, 4}};
    M.DrawPolygon(1, Triangle, 3);
    EXPECT_EQ(Picture(M), (std::vector<std::string>{
                              "########.",
                              ".######..",
                              "..####...",
                              "...##....",
                              ".........",
                          }));

    // A bow tie crosses itself: the even-odd rule fills both wings.
    TIEMask Bow;
    Bow.Allocate(8, 4, 8);
    const TPoint Tie[] = {{0, 0}, {8, 4}, {8, 0}, {0, 4}};
    Bow.DrawPolygon(200, Tie, 4);
    EXPECT_EQ(Picture(Bow), (std::vector<std::string>{
                                "........",
                                "##....##",
                                "########",
                                "##....##",
                            }));
    EXPECT_EQ(Bow.GetPixel(0, 1), 200);
}

// A polygon that reaches beyond the mask gives, inside the mask, exactly the
// pixels it gives when drawn wholly inside a larger mask: edges that start
// above the first row enter in the state their steps would have reached.
TEST(MaskPolygon, ClippingDoesNotChangeThePixelsInside)
{
    const std::vector<std::vector<TPoint>> Shapes = {
        {{-7, -13}, {23, 2}, {5, 31}},
        {{3, -40}, {11, 25}, {-9, 7}, {27, 19}, {14, -3}},
        {{-20, -20}, {40, -19}, {39, 45}, {-21, 44}},
        {{1, 1}, {22, 3}, {2, 26}, {25, 24}},
        // Edges that cross the first row exactly half-way between pixels.
        {{0, -2}, {1, 2}, {12, 2}, {12, -2}},
        {{5, -3}, {2, 3}, {15, 3}, {18, -3}},
    };
    const int32_t Shift = 50;
    for (size_t S = 0; S < Shapes.size(); ++S) {
        SCOPED_TRACE("shape " + std::to_string(S));
        TIEMask Small, Large;
        Small.Allocate(20, 20, 1);
        Large.Allocate(150, 150, 1);
        std::vector<TPoint> Moved;
        for (const TPoint& P : Shapes[S])
            Moved.push_back({P.X + Shift, P.Y + Shift});
        Small.DrawPolygon(1, Shapes[S].data(), int32_t(Shapes[S].size()));
        Large.DrawPolygon(1, Moved.data(), int32_t(Moved.size()));
        for (int32_t Y = 0; Y < 20; ++Y)
            for (int32_t X = 0; X < 20; ++X)
                ASSERT_EQ(Small.GetPixel(X, Y), Large.GetPixel(X + Shift, Y + Shift)) << X << "," << Y;
        EXPECT_GT(CountSet(Small), 0);
    }
}

TEST(MaskPolygon, RowsAboveAndBelowTheMaskAreNotPiledOntoItsEdges)
{
    TIEMask M;
    M.Allocate(20, 5, 1);
    // A triangle whose wide part lies above the mask.
    const TPoint Triangle[] = {{0, -20}, {20, -20}, {10, 4}};
    M.DrawPolygon(1, Triangle, 3);
    int32_t Row0 = 0;
    for (int32_t X = 0; X < 20; ++X)
        Row0 += M.GetPixel(X, 0);
    EXPECT_LT(Row0, 20);
    EXPECT_GT(Row0, 0);
}

TEST(MaskPolygon, SeparatedPolygonsAreAllFilledAndFullIsRecomputed)
{
    TIEMask M;
    M.Allocate(30, 30, 1);
    const TPoint Two[] = {{0, 0},  {5, 0},  {5, 5},  {0, 5}, {IEPolygonSeparator, 0},
                          {10, 10}, {15, 10}, {15, 15}, {10, 15}};
    M.DrawPolygons(1, Two, 9);
    EXPECT_EQ(CountSet(M), 50);
    EXPECT_NE(M.GetPixel(0, 0), 0);
    EXPECT_NE(M.GetPixel(14, 14), 0);
    EXPECT_EQ(BoxOf(M), (TBox{0, 0, 14, 14}));
    EXPECT_FALSE(M.Full);

    const TPoint Everything[] = {{-1, -1}, {31, -1}, {31, 31}, {-1, 31}};
    M.DrawPolygons(1, Everything, 4);
    EXPECT_TRUE(M.Full);
    EXPECT_EQ(BoxOf(M), (TBox{0, 0, 29, 29}));
}

TEST(MaskPolygon, PolygonsThatWriteNothingLeaveTheBoxAsItWas)
{
    TIEMask M;
    M.Allocate(30, 30, 1);
    const TPoint Square[] = {{2, 2}, {6, 2}, {6, 6}, {2, 6}, {IEPolygonSeparator, 0}};
    M.DrawPolygons(1, Square, 5);  // an empty run after the separator
    EXPECT_EQ(BoxOf(M), (TBox{2, 2, 5, 5}));
    const TPoint Outside[] = {{40, 40}, {50, 40}, {50, 50}};
    M.DrawPolygon(1, Outside, 3);
    EXPECT_EQ(BoxOf(M), (TBox{2, 2, 5, 5}));
    const TPoint Flat[] = {{8, 8}, {20, 8}};
    M.DrawPolygon(1, Flat, 2);
    EXPECT_EQ(BoxOf(M), (TBox{2, 2, 5, 5}));
    EXPECT_EQ(CountSet(M), 16);
}

TEST(MaskPolygon, ValueZeroClearsInsideTheShape)
{
    TIEMask M;
    M.Allocate(10, 10, 8);
    M.Fill(255);
    M.SyncBoundingBox();
    const TPoint Hole[] = {{2, 2}, {4, 2}, {4, 4}, {2, 4}};
    M.DrawPolygons(0, Hole, 4);
    EXPECT_EQ(CountSet(M), 96);
    EXPECT_EQ(M.GetPixel(3, 3), 0);
    EXPECT_FALSE(M.Full);
    EXPECT_EQ(BoxOf(M), (TBox{0, 0, 9, 9}));
}

// ---------------------------------------------------------------------------
// Moves

TEST_P(MaskDepth, OffsetMovesContentAndBox)
{
    struct TCase {
        int32_t DX, DY;
        bool Crop;
        int32_t WantDX, WantDY;
        TBox Box;
        int32_t Count;
    } Cases[] = {
        // A 3 x 2 block at (4, 3)..(6, 4) in a 12 x 8 mask.
        {2, 1, false, 2, 1, {6, 4, 8, 5}, 6},
        {-3, -2, false, -3, -2, {1, 1, 3, 2}, 6},
        {20, 0, false, 5, 0, {9, 3, 11, 4}, 6},    // reduced to stay inside
        {-20, -20, false, -4, -3, {0, 0, 2, 1}, 6},
        {7, 0, true, 7, 0, {11, 3, 11, 4}, 2},     // two columns cut off
        {0, -4, true, 0, -4, {4, 0, 6, 0}, 3},     // one row cut off
        {30, 0, true, 30, 0, EmptyBox, 0},         // everything leaves
        {INT32_MIN, 0, true, INT32_MIN, 0, EmptyBox, 0},
        {INT32_MAX, INT32_MIN, false, 5, -3, {9, 0, 11, 1}, 6},
    };
    const int32_t V = SetValue(GetParam());
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::to_string(C.DX) + "," + std::to_string(C.DY) + (C.Crop ? " crop" : ""));
        TIEMask M;
        M.Allocate(12, 8, GetParam());
        for (int32_t Y = 3; Y <= 4; ++Y)
            M.DrawSpan(V, 4, Y, 6);
        int32_t DX = C.DX, DY = C.DY;
        M.Offset(DX, DY, C.Crop);  // the empty box is recomputed first
        EXPECT_EQ(DX, C.WantDX);
        EXPECT_EQ(DY, C.WantDY);
        EXPECT_EQ(BoxOf(M), C.Box);
        EXPECT_EQ(CountSet(M), C.Count);
        if (C.Count > 0) {
            EXPECT_EQ(M.GetPixel(C.Box.X1, C.Box.Y1), V);
            EXPECT_EQ(M.GetPixel(C.Box.X2, C.Box.Y2), V);
        }
    }
}

TEST(MaskOffset, BoxAtTheRightEdgeCannotMoveRight)
{
    TIEMask M;
    M.Allocate(10, 10, 1);
    M.SetPixel(9, 5, 1);
    M.SetPixel(7, 6, 1);
    const std::vector<std::string> Before = Picture(M);
    int32_t DX = 5, DY = 0;
    M.Offset(DX, DY, false);
    EXPECT_EQ(DX, 0);
    EXPECT_EQ(Picture(M), Before);
    EXPECT_EQ(BoxOf(M), (TBox{7, 5, 9, 6}));

    TIEMask Empty;
    Empty.Allocate(10, 10, 8);
    DX = 3;
    Empty.Offset(DX, DY, true);
    EXPECT_TRUE(Empty.IsEmpty());
}

TEST(MaskOffset, EightBitValuesTravelUnchanged)
{
    TIEMask M;
    M.Allocate(6, 6, 8);
    M.SetPixel(1, 1, 10);
    M.SetPixel(2, 1, 20);
    M.SetPixel(1, 2, 30);
    int32_t DX = 3, DY = 2;
    M.Offset(DX, DY, false);
    EXPECT_EQ(M.GetPixel(4, 3), 10);
    EXPECT_EQ(M.GetPixel(5, 3), 20);
    EXPECT_EQ(M.GetPixel(4, 4), 30);
    EXPECT_EQ(CountSet(M), 3);
}

// ---------------------------------------------------------------------------
// Copies through the mask

namespace {

// A bitmap of format F whose pixel bytes follow a pattern (Seed) and, for
// ie8p, with a palette.
void MakePatterned(TIEBitmap& B, TIEPixelFormat F, int32_t W, int32_t H, uint32_t Seed,
                   TStorage S = TStorage::Block)
{
    ASSERT_TRUE(AllocateIn(B, S, W, H, F));
    FillPattern(B, Seed);
}

// Bytes of pixel X of a row in format F (bits of ie1g are compared apart).
int32_t PixelSize(TIEPixelFormat F)
{
    return F == ie1g ? 0 : BitCountOf(F) / 8;
}

bool SamePixel(TIEBitmap& A, int32_t AX, int32_t AY, TIEBitmap& B, int32_t BX, int32_t BY)
{
    const TIEPixelFormat F = A.GetPixelFormat();
    if (F == ie1g) {
        const bool VA = (A.GetScanline(AY)[AX / 8] >> (7 - AX % 8)) & 1;
        const bool VB = (B.GetScanline(BY)[BX / 8] >> (7 - BX % 8)) & 1;
        return VA == VB;
    }
    const int32_t N = PixelSize(F);
    // Taken aside: in a temporary file the next GetScanline releases the row.
    const uint8_t* RowA = A.GetScanline(AY);
    std::vector<uint8_t> PA(RowA + AX * N, RowA + (AX + 1) * N);
    return std::memcmp(PA.data(), B.GetScanline(BY) + BX * N, size_t(N)) == 0;
}

}  // namespace

// A 1-bit mask copies exactly the set pixels between bitmaps of one format,
// in every storage of the destination.
TEST(MaskCopy, OneBitMaskCopiesSetPixelsOfEachFormat)
{
    const TIEPixelFormat Formats[] = {ie1g, ie8p, ie8g, ie16g, ie24RGB, ie32f, ieCMYK, ieRGB48, ieCIELab};
    for (TIEPixelFormat F : Formats)
        for (TStorage S : {TStorage::Block, TStorage::File}) {
            SCOPED_TRACE(std::to_string(int(F)) + " " + StorageName(S));
            TIEMask M;
            M.Allocate(12, 6, 1);
            const TPoint Shape[] = {{2, 1}, {9, 1}, {5, 5}};
            M.DrawPolygon(1, Shape, 3);
            TIEBitmap Source, Dest, Original;
            MakePatterned(Source, F, 12, 6, 1);
            MakePatterned(Dest, F, 12, 6, 2, S);
            MakePatterned(Original, F, 12, 6, 2);
            M.CopyMaskedPixels(&Dest, &Source, false, false, false);
            for (int32_t Y = 0; Y < 6; ++Y)
                for (int32_t X = 0; X < 12; ++X)
                    ASSERT_TRUE(M.GetPixel(X, Y) ? SamePixel(Dest, X, Y, Source, X, Y)
                                                 : SamePixel(Dest, X, Y, Original, X, Y))
                        << X << "," << Y;
        }
}

TEST(MaskCopy, DifferentFormatsCopyNothing)
{
    TIEMask M;
    M.Allocate(4, 4, 1);
    M.Fill(255);
    M.SyncBoundingBox();
    TIEBitmap Source(4, 4, ie8g), Dest(4, 4, ie24RGB);
    Source.Fill(200);
    Dest.Fill(0);
    M.CopyMaskedPixels(&Dest, &Source, false, false, false);
    EXPECT_EQ(Dest.GetPixelRGB(1, 1), (TRGB{0, 0, 0}));
}

TEST(MaskCopy, EightBitMaskBlendsByTheMaskValue)
{
    TIEMask M;
    M.Allocate(4, 1, 8);
    M.SetPixel(0, 0, 128);
    M.SetPixel(1, 0, 255);
    M.SetPixel(2, 0, 64);
    TIEBitmap Source(4, 1, ie24RGB), Dest(4, 1, ie24RGB);
    Source.Fill(0xC8C8C8);  // 200 in every channel
    Dest.Fill(0x0A0A0A);    // 10
    M.CopyMaskedPixels(&Dest, &Source, false, false, false);
    EXPECT_EQ(Dest.GetPixelRGB(0, 0), (TRGB{105, 105, 105}));  // 10 + 190 * 128 / 256
    EXPECT_EQ(Dest.GetPixelRGB(1, 0), (TRGB{199, 199, 199}));  // 255 / 256 of the way
    EXPECT_EQ(Dest.GetPixelRGB(2, 0), (TRGB{57, 57, 57}));
    EXPECT_EQ(Dest.GetPixelRGB(3, 0), (TRGB{10, 10, 10}));

    // Toward a darker source the result rounds down too.
    TIEBitmap Grey(2, 1, ie8g), Onto(2, 1, ie8g);
    Grey.Fill(0);
    Onto.Fill(101);
    M.CopyMaskedPixels(&Onto, &Grey, false, false, false);
    EXPECT_EQ(Onto.GetPixel8(0, 0), 50);  // 101 + floor(-101 * 128 / 256)
}

TEST(MaskCopy, BoxSizedBitmapsAndClippingToSmallBitmaps)
{
    TIEMask M;
    M.Allocate(20, 20, 1);
    const TPoint Square[] = {{5, 6}, {9, 6}, {9, 9}, {5, 9}};  // box (5, 6)-(8, 8)
    M.DrawPolygon(1, Square, 4);
    TIEBitmap BoxSource(4, 3, ie8g), Dest(20, 20, ie8g);
    BoxSource.Fill(0);
    BoxSource.SetPixel8(0, 0, 77);
    BoxSource.SetPixel8(3, 2, 88);
    Dest.Fill(1);
    M.CopyMaskedPixels(&Dest, &BoxSource, false, true, false);
    EXPECT_EQ(Dest.GetPixel8(5, 6), 77);
    EXPECT_EQ(Dest.GetPixel8(8, 8), 88);
    EXPECT_EQ(Dest.GetPixel8(9, 8), 1);

    TIEBitmap Picture(20, 20, ie8g), BoxDest(4, 3, ie8g);
    Picture.Fill(5);
    Picture.SetPixel8(8, 8, 99);
    BoxDest.Fill(0);
    M.CopyMaskedPixels(&BoxDest, &Picture, false, false, true);
    EXPECT_EQ(BoxDest.GetPixel8(3, 2), 99);
    EXPECT_EQ(BoxDest.GetPixel8(0, 0), 5);

    // Bitmaps smaller than the box are read and written only inside.
    TIEBitmap Tiny(2, 2, ie8g), Small(7, 7, ie8g);
    Tiny.Fill(9);
    Small.Fill(0);
    M.CopyMaskedPixels(&Small, &Tiny, true, true, false);
    EXPECT_EQ(Small.GetPixel8(5, 6), 9);
    EXPECT_EQ(Small.GetPixel8(6, 6), 9);
    EXPECT_EQ(Small.GetPixel8(6, 5), 0);
}

TEST(MaskCopy, AlphaIsLimitedByTheMask)
{
    for (int32_t Depth : {1, 8}) {
        SCOPED_TRACE(Depth);
        TIEMask M;
        M.Allocate(3, 1, Depth);
        M.SetPixel(0, 0, Depth == 1 ? 1 : 100);
        M.SetPixel(1, 0, Depth == 1 ? 1 : 255);
        M.SyncBoundingBox();
        M.X2 = 2;  // the clear pixel inside the box gets alpha 0
        TIEBitmap Source(3, 1, ie24RGB), Dest(3, 1, ie24RGB);
        Source.Fill(0);
        Dest.Fill(0);
        Source.SetAlpha(1, 0, 180);
        M.CopyMaskedPixels(&Dest, &Source, true, false, false);
        ASSERT_TRUE(Dest.HasAlphaChannel());
        EXPECT_EQ(Dest.GetAlpha(0, 0), Depth == 1 ? 255 : 100);
        EXPECT_EQ(Dest.GetAlpha(1, 0), 180);
        EXPECT_EQ(Dest.GetAlpha(2, 0), 0);
        EXPECT_FALSE(Dest.GetAlphaChannel()->Full);
    }

    // Without an alpha channel the source counts as opaque.
    TIEMask M;
    M.Allocate(2, 1, 8);
    M.SetPixel(0, 0, 100);
    TIEBitmap Source(2, 1, ie8g), Dest(2, 1, ie8g);
    M.CopyMaskedPixels(&Dest, &Source, true, false, false);
    EXPECT_FALSE(Source.HasAlphaChannel());
    EXPECT_EQ(Dest.GetAlpha(0, 0), 100);
}

// ---------------------------------------------------------------------------
// Drawing

namespace {

// A pf24bit platform bitmap of one colour.
void MakeCanvasBitmap(TBitmap& B, int32_t W, int32_t H, uint8_t Value)
{
    B.SetPixelFormat(pf24bit);
    B.SetSize(W, H);
    for (int32_t Y = 0; Y < H; ++Y)
        std::memset(B.ScanLine(Y), Value, size_t(W) * 3);
}

TRGB PixelOf(TBitmap& B, int32_t X, int32_t Y)
{
    const uint8_t* P = B.ScanLine(Y) + X * 3;
    return TRGB{P[0], P[1], P[2]};
}

}  // namespace

TEST(MaskDraw, InvertFlipsTheSelectedPixelsScaled)
{
    TIEMask M;
    M.Allocate(4, 4, 1);
    M.SetPixel(1, 0, 1);
    M.SetPixel(2, 3, 1);
    TBitmap Target;
    MakeCanvasBitmap(Target, 10, 10, 255);
    // The whole mask twice its size at (1, 1).
    M.DrawInvert(Target.Canvas(), 1, 1, 8, 8, 0, 0, 4, 4);
    int32_t Black = 0;
    for (int32_t Y = 0; Y < 10; ++Y)
        for (int32_t X = 0; X < 10; ++X)
            Black += PixelOf(Target, X, Y) == TRGB{0, 0, 0};
    EXPECT_EQ(Black, 8);
    EXPECT_EQ(PixelOf(Target, 3, 1), (TRGB{0, 0, 0}));
    EXPECT_EQ(PixelOf(Target, 4, 2), (TRGB{0, 0, 0}));
    EXPECT_EQ(PixelOf(Target, 5, 7), (TRGB{0, 0, 0}));
    EXPECT_EQ(PixelOf(Target, 6, 8), (TRGB{0, 0, 0}));
    EXPECT_EQ(PixelOf(Target, 2, 1), (TRGB{255, 255, 255}));

    // Drawing again restores the picture; 8-bit masks draw nothing.
    M.DrawInvert(Target.Canvas(), 1, 1, 8, 8, 0, 0, 4, 4);
    EXPECT_EQ(PixelOf(Target, 3, 1), (TRGB{255, 255, 255}));
    TIEMask Eight;
    Eight.Allocate(4, 4, 8);
    Eight.SetPixel(0, 0, 255);
    Eight.DrawInvert(Target.Canvas(), 0, 0, 4, 4, 0, 0, 4, 4);
    EXPECT_EQ(PixelOf(Target, 0, 0), (TRGB{255, 255, 255}));
}

TEST(MaskDraw, OutlineDrawsTheBorderOfTheSelectionInDashes)
{
    TIEMask M;
    M.Allocate(20, 20, 1);
    const TPoint Square[] = {{4, 4}, {14, 4}, {14, 12}, {4, 12}};  // (4, 4)-(13, 11)
    M.DrawPolygon(1, Square, 4);
    TBitmap Target;
    MakeCanvasBitmap(Target, 20, 20, 128);
    TRect Box;
    M.DrawOutline(Target.Canvas(), 0, 0, 20, 20, 0, 0, 20, 20, clRed, clBlue, 0, &Box);
    EXPECT_EQ(Box, Rect(4, 4, 13, 11));
    for (int32_t Y = 0; Y < 20; ++Y)
        for (int32_t X = 0; X < 20; ++X) {
            const bool Border = M.GetPixel(X, Y) && (X == 4 || X == 13 || Y == 4 || Y == 11);
            const TRGB P = PixelOf(Target, X, Y);
            if (!Border) {
                ASSERT_EQ(P, (TRGB{128, 128, 128})) << X << "," << Y;
                continue;
            }
            // Color2 (blue) where (x + y + phase) mod 8 < 4, else Color1 (red).
            const TRGB Want = (X + Y) % 8 < 4 ? TRGB{255, 0, 0} : TRGB{0, 0, 255};
            ASSERT_EQ(P, Want) << X << "," << Y;
        }
}

TEST(MaskDraw, OutlineAtTheViewEdgeFollowsTheRealEdgeOnly)
{
    TIEMask M;
    M.Allocate(40, 10, 1);
    const TPoint Wide[] = {{0, 2}, {40, 2}, {40, 8}, {0, 8}};  // rows 2..7, every column
    M.DrawPolygon(1, Wide, 4);
    TBitmap Target;
    MakeCanvasBitmap(Target, 10, 10, 0);
    // Only columns 10..19 are visible: the left and right view edges are not
    // edges of the selection, so only the top and bottom rows are drawn.
    M.DrawOutline(Target.Canvas(), 0, 0, 10, 10, 10, 0, 10, 10, clWhite, clWhite, 0);
    for (int32_t Y = 0; Y < 10; ++Y)
        for (int32_t X = 0; X < 10; ++X)
            ASSERT_EQ(PixelOf(Target, X, Y) == (TRGB{255, 255, 255}), Y == 2 || Y == 7) << X << "," << Y;

    // Wholly visible, the mask's own edges are the selection's edges.
    MakeCanvasBitmap(Target, 40, 10, 0);
    M.DrawOutline(Target.Canvas(), 0, 0, 40, 10, 0, 0, 40, 10, clWhite, clWhite, 0);
    EXPECT_EQ(PixelOf(Target, 0, 4), (TRGB{255, 255, 255}));
    EXPECT_EQ(PixelOf(Target, 39, 4), (TRGB{255, 255, 255}));
    EXPECT_EQ(PixelOf(Target, 5, 4), (TRGB{0, 0, 0}));
}

TEST(MaskDraw, ShadeUnselectedBlendsOrCheckersTheOutside)
{
    TIEMask M;
    M.Allocate(8, 8, 1);
    const TPoint Square[] = {{2, 2}, {6, 2}, {6, 6}, {2, 6}};
    M.DrawPolygon(1, Square, 4);

    TBitmap Target;
    MakeCanvasBitmap(Target, 8, 8, 100);
    M.ShadeUnselected(&Target, 0, 0, clWhite, 51, 0, 0, 8, 8, 8, 8);
    EXPECT_EQ(PixelOf(Target, 0, 0), (TRGB{131, 131, 131}));  // Round(0.2 * 255 + 0.8 * 100)
    EXPECT_EQ(PixelOf(Target, 3, 3), (TRGB{100, 100, 100}));

    MakeCanvasBitmap(Target, 8, 8, 100);
    M.ShadeUnselected(&Target, 0, 0, clWhite, -1, 0, 0, 8, 8, 8, 8);
    EXPECT_EQ(PixelOf(Target, 0, 0), (TRGB{97, 97, 97}));
    EXPECT_EQ(PixelOf(Target, 1, 0), (TRGB{100, 100, 100}));
    EXPECT_EQ(PixelOf(Target, 1, 1), (TRGB{97, 97, 97}));
    EXPECT_EQ(PixelOf(Target, 2, 2), (TRGB{100, 100, 100}));

    // A destination that starts left of the bitmap keeps its scale: the
    // mask drawn twice its size at (-4, 0) shows source columns 2.. at 0..
    MakeCanvasBitmap(Target, 8, 8, 100);
    M.ShadeUnselected(&Target, -4, 0, clBlack, 255, 0, 0, 8, 8, 16, 16);
    EXPECT_EQ(PixelOf(Target, 0, 4), (TRGB{100, 100, 100}));  // source (2, 2)
    EXPECT_EQ(PixelOf(Target, 7, 4), (TRGB{100, 100, 100}));  // source (5, 2)
    EXPECT_EQ(PixelOf(Target, 0, 3), (TRGB{0, 0, 0}));        // source (2, 1)
}
