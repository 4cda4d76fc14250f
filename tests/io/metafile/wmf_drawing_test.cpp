// What a WMF draws, against pictures known by how the test wrote the file:
// bitmaps at their destination rectangles, pens and text in the picture's
// own proportions, clip regions, hatches and pattern brushes. Each early in
// a small file and late in a large one, where the drawing is cut into many
// pieces and what a shape uses was made tens of thousands of records before.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "io/component/vevuzizio.h"
#include "platform/system/streams.h"
#include "tests/io/metafile/wmf_pictures.h"

namespace wmf_drawing {
namespace {

using namespace wmf_pictures;

TEST(WmfDrawing, EachBitmapRecordDrawsItsBitmapAtItsRectangle)
{
    // A 32 x 32 unit picture at 24 units an inch: each unit is 4 pixels.
    // Each record draws the 4 x 3 bitmap (or a part of it) somewhere else;
    // every pixel of its rectangle is its source pixel's, nothing is drawn
    // around it.
    const Bytes Bits = Dib(4, 3, BitmapColour);
    constexpr int32_t SrcCopy0 = 0x0020, SrcCopy1 = 0x00CC;
    struct TPlaced {
        int32_t X, Y, W, H;           // in pixels
        int32_t SrcX, SrcY, SrcW, SrcH;  // from the top
    };
    const std::vector<TPlaced> Placed = {
        {4, 4, 32, 24, 0, 0, 4, 3},     // StretchDIB, 8 pixels a source pixel
        {64, 4, 48, 12, 0, 0, 4, 3},    // DIBStretchBlt, 12 across and 4 down
        {4, 64, 16, 12, 0, 0, 4, 3},    // DIBBitBlt, a unit a pixel
        {64, 64, 4, 3, 0, 0, 4, 3},     // SetDIBitsToDevice, a device pixel a source pixel
        {4, 96, 16, 16, 1, 0, 2, 2},    // StretchDIB of the top 2 x 2 from the second column
    };
    auto Records = [&](TWmf& W, bool Late) {
        W.Raw(StretchDib, {SrcCopy0, SrcCopy1, 0, 3, 4, 0, 0, 6, 8, 1, 1}, Bits);
        if (Late)
            Padding(W, LateRecords);
        W.Raw(DibStretchBlt, {SrcCopy0, SrcCopy1, 3, 4, 0, 0, 3, 12, 1, 16}, Bits);
        W.Raw(DibBitBlt, {SrcCopy0, SrcCopy1, 0, 0, 3, 4, 16, 1}, Bits);
        W.Raw(SetDiBitsToDevice, {0, 3, 0, 0, 0, 3, 4, 16, 16}, Bits);
        // The source's rectangle counts its rows from the bitmap's bottom:
        // rows 1 and 2 from the bottom are the top two.
        W.Raw(StretchDib, {SrcCopy0, SrcCopy1, 0, 2, 2, 1, 1, 4, 4, 24, 1}, Bits);
        // A destination given from right to left (the bitmap mirrored)
        // covers its pixels from its first corner on: a pixel further
        // right than the same rectangle given left to right.
        W.Raw(StretchDib, {SrcCopy0, SrcCopy1, 0, 3, 4, 0, 0, 3, -8, 26, 24}, Bits);
    };
    const TPlaced Mirrored{65, 104, 32, 12, 0, 0, 4, 3};
    for (const bool Late : {false, true}) {
        SCOPED_TRACE(Late ? "late, in a large file" : "early");
        TWmf W = Picture(32, 32);
        Records(W, Late);
        TVevuzIzIO IO(nullptr);
        ExpectPicture(Load(IO, W.Placed(24, 0, 0, 32, 32)), 128, 128, [&](int32_t X, int32_t Y) {
            for (const TPlaced& P : Placed)
                if (X >= P.X && X < P.X + P.W && Y >= P.Y && Y < P.Y + P.H)
                    return Drawn(BitmapColour(P.SrcX + (X - P.X) * P.SrcW / P.W, P.SrcY + (Y - P.Y) * P.SrcH / P.H));
            const TPlaced& M = Mirrored;
            if (X >= M.X && X < M.X + M.W && Y >= M.Y && Y < M.Y + M.H)
                return TPixel{true, {}, true};
            return TPixel{};
        });
    }
}

// The rows (or columns) of Line across which the picture is drawn at
// least half, between From and To.
std::vector<int32_t> Covered(TIEBitmap& B, bool Across, int32_t Line, int32_t From, int32_t To)
{
    std::vector<int32_t> Out;
    for (int32_t I = From; I < To; ++I)
        if ((Across ? B.GetAlpha(Line, I) : B.GetAlpha(I, Line)) >= 128)
            Out.push_back(I);
    return Out;
}

std::vector<int32_t> Span(int32_t From, int32_t To)
{
    std::vector<int32_t> Out;
    for (int32_t I = From; I < To; ++I)
        Out.push_back(I);
    return Out;
}

TEST(WmfDrawing, PensKeepTheirWidthInAPictureThatIsNotSquare)
{
    // A 640 x 400 picture: pens of 4 and 10 pixels, each drawing a
    // horizontal and a vertical line, are as wide across either.
    for (const bool Late : {false, true}) {
        SCOPED_TRACE(Late ? "late, in a large file" : "early");
        TWmf W = Picture(640, 400);
        Pen(W, 4, 0x0000FF);
        if (Late)
            Padding(W, LateRecords);
        W.Record(MoveTo, {100, 50}).Record(LineTo, {100, 590}).Record(MoveTo, {150, 100}).Record(LineTo, {350, 100});
        Pen(W, 10, 0xFF0000);
        W.Record(MoveTo, {200, 350}).Record(LineTo, {200, 590}).Record(MoveTo, {250, 300}).Record(LineTo, {390, 300});
        TVevuzIzIO IO(nullptr);
        TIEBitmap& B = Load(IO, W.File());
        ASSERT_EQ(B.GetWidth(), 640);
        ASSERT_EQ(B.GetHeight(), 400);
        EXPECT_EQ(Covered(B, true, 450, 80, 120), Span(98, 102));
        EXPECT_EQ(Covered(B, true, 450, 180, 220), Span(195, 205));
        EXPECT_EQ(Covered(B, false, 250, 80, 120), Span(98, 102));
        EXPECT_EQ(Covered(B, false, 350, 280, 320), Span(295, 305));
        EXPECT_EQ(B.GetPixelAsRGB(450, 100), Drawn(0x0000FF).Colour);
        EXPECT_EQ(B.GetPixelAsRGB(300, 350), Drawn(0xFF0000).Colour);
    }
}

// The box of what is drawn in B.
struct TBox {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};
TBox InkBox(TIEBitmap& B)
{
    TBox Box{B.GetWidth(), B.GetHeight(), -1, -1};
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y)
        for (int32_t X = 0; X < B.GetWidth(); ++X)
            if (B.GetAlpha(X, Y) >= 128) {
                Box.Left = std::min(Box.Left, X);
                Box.Top = std::min(Box.Top, Y);
                Box.Right = std::max(Box.Right, X + 1);
                Box.Bottom = std::max(Box.Bottom, Y + 1);
            }
    return Box;
}

TEST(WmfDrawing, TextKeepsItsProportionsInAPictureThatIsNotSquare)
{
    // The same 40-pixel text in a square and in a 640 x 400 picture covers
    // the same box.
    std::vector<TBox> Boxes;
    for (const auto& [Width, Height] : {std::pair{400, 400}, std::pair{640, 400}}) {
        TWmf W = Picture(Width, Height);
        Bytes Face(32, 0);
        const std::string Name = "Liberation Sans";
        std::copy(Name.begin(), Name.end(), Face.begin());
        const int32_t Font = W.NextObject();
        W.Raw(CreateFont, {-40, 0, 0, 0, 400, 0, 0, 0, 0}, Face).Record(SelectObject, {Font});
        W.Record(SetTextColor, {0, 0}).Record(SetBkMode, {Transparent});
        // TextOut: the count, the string, y, x.
        const std::string Words = "Hi there";
        Bytes Body;
        Put16(Body, int32_t(Words.size()));
        Body.insert(Body.end(), Words.begin(), Words.end());
        Put16(Body, 100);
        Put16(Body, 20);
        W.Raw(TextOut, {}, Body);
        TVevuzIzIO IO(nullptr);
        TIEBitmap& B = Load(IO, W.File());
        ASSERT_EQ(B.GetWidth(), Width);
        Boxes.push_back(InkBox(B));
    }
    const TBox& Square = Boxes[0];
    const TBox& Wide = Boxes[1];
    // Letters some 40 pixels high and several times as wide.
    EXPECT_GT(Square.Bottom - Square.Top, 25);
    EXPECT_GT(Square.Right - Square.Left, 100);
    EXPECT_NEAR(Wide.Left, Square.Left, 1);
    EXPECT_NEAR(Wide.Right, Square.Right, 2);
    EXPECT_NEAR(Wide.Top, Square.Top, 1);
    EXPECT_NEAR(Wide.Bottom, Square.Bottom, 1);
}

// Clip rectangles' words: bottom, right, top, left.
TWmf& Intersect(TWmf& W, int32_t L, int32_t T, int32_t R, int32_t B)
{
    return W.Record(IntersectClip, {B, R, T, L});
}
TWmf& Exclude(TWmf& W, int32_t L, int32_t T, int32_t R, int32_t B)
{
    return W.Record(ExcludeClip, {B, R, T, L});
}
// The whole 300 x 300 picture and more filled with Colour.
TWmf& Fill(TWmf& W, uint32_t RRGGBB)
{
    return SolidBrush(W, RRGGBB).Rectangle(-10, -10, 310, 310);
}
bool In(int32_t X, int32_t Y, int32_t L, int32_t T, int32_t R, int32_t B)
{
    return X >= L && X < R && Y >= T && Y < B;
}

TEST(WmfDrawing, ClipRegionsLeaveExactlyTheirPixels)
{
    constexpr uint32_t Red = 0xFF0000, Blue = 0x0000FF, Green = 0x00FF00;
    struct TCase {
        const char* Name;
        // The records, Pad records where the clip is made and the fill
        // that uses it still to come.
        std::function<void(TWmf&, int)> Records;
        std::function<TPixel(int32_t, int32_t)> Expected;
    };
    const TCase Cases[] = {
        {"IntersectClipRect",
         [](TWmf& W, int Pad) {
             Intersect(W, 100, 50, 200, 250);
             Padding(W, Pad);
             Fill(W, Red);
         },
         [](int32_t X, int32_t Y) { return In(X, Y, 100, 50, 200, 250) ? Drawn(Red) : TPixel{}; }},
        {"ExcludeClipRect",
         [](TWmf& W, int Pad) {
             Exclude(W, 100, 100, 200, 200);
             Padding(W, Pad);
             Fill(W, Red);
         },
         [](int32_t X, int32_t Y) { return In(X, Y, 100, 100, 200, 200) ? TPixel{} : Drawn(Red); }},
        {"a hole in a clip",
         [](TWmf& W, int Pad) {
             Intersect(W, 50, 50, 250, 250);
             Exclude(W, 100, 100, 200, 200);
             Padding(W, Pad);
             Fill(W, Red);
         },
         [](int32_t X, int32_t Y) {
             return In(X, Y, 50, 50, 250, 250) && !In(X, Y, 100, 100, 200, 200) ? Drawn(Red) : TPixel{};
         }},
        {"nested SaveDC and RestoreDC",
         [](TWmf& W, int Pad) {
             W.Record(SaveDc, {});
             Intersect(W, 0, 0, 200, 300);
             W.Record(SaveDc, {});
             Intersect(W, 100, 0, 300, 300);
             Padding(W, Pad);
             Fill(W, Red);
             // Each restore brings back the brush as well as the clip. With
             // no pen, a rectangle leaves out its right column and bottom
             // row: the blue one ends above row 149.
             W.Record(RestoreDc, {-1});
             SolidBrush(W, Blue).Rectangle(-10, -10, 310, 150);
             W.Record(RestoreDc, {-1});
             SolidBrush(W, Green).Rectangle(-10, 250, 310, 310);
         },
         [](int32_t X, int32_t Y) {
             if (Y >= 250)
                 return Drawn(Green);
             if (Y < 149 && X < 200)
                 return Drawn(Blue);
             return X >= 100 && X < 200 ? Drawn(Red) : TPixel{};
         }},
        {"SelectClipRgn",
         [](TWmf& W, int Pad) {
             const int32_t Rgn = W.NextObject();
             W.Raw(CreateRegion, {}, Region({{20, 80, {{30, 120}}}, {150, 260, {{50, 100}, {200, 280}}}}));
             W.Record(SelectClipRgn, {Rgn});
             Padding(W, Pad);
             Fill(W, Red);
         },
         [](int32_t X, int32_t Y) {
             return In(X, Y, 30, 20, 120, 80) || In(X, Y, 50, 150, 100, 260) || In(X, Y, 200, 150, 280, 260)
                        ? Drawn(Red)
                        : TPixel{};
         }},
        {"a region painted and filled under a clip",
         [](TWmf& W, int Pad) {
             const int32_t Rgn = W.NextObject();
             W.Raw(CreateRegion, {}, Region({{20, 80, {{30, 120}}}, {150, 260, {{50, 100}, {200, 280}}}}));
             Intersect(W, 0, 0, 250, 300);
             Padding(W, Pad);
             SolidBrush(W, Red).Record(PaintRgn, {Rgn});
             const int32_t Brush = W.NextObject();
             const uint32_t C = Ref(Green);
             W.Record(CreateBrush, {0, int32_t(C & 0xFFFF), int32_t(C >> 16), 0});
             Intersect(W, 0, 0, 300, 200);
             W.Record(FillRgn, {Rgn, Brush});
         },
         [](int32_t X, int32_t Y) {
             if (X >= 250)
                 return TPixel{};
             if (Y < 200 && (In(X, Y, 30, 20, 120, 80) || In(X, Y, 50, 150, 100, 260) || In(X, Y, 200, 150, 280, 260)))
                 return Drawn(Green);
             return In(X, Y, 50, 150, 100, 260) || In(X, Y, 200, 150, 280, 260) ? Drawn(Red) : TPixel{};
         }},
        {"clips that do not meet leave nothing",
         [](TWmf& W, int Pad) {
             W.Record(SaveDc, {});
             Intersect(W, 0, 0, 100, 100);
             Intersect(W, 200, 200, 300, 300);
             Padding(W, Pad);
             Fill(W, Red);
             W.Record(RestoreDc, {-1});
             Intersect(W, 0, 0, 150, 300);
             Fill(W, Green);
         },
         [](int32_t X, int32_t) { return X < 150 ? Drawn(Green) : TPixel{}; }},
    };
    for (const TCase& C : Cases)
        for (const bool Late : {false, true}) {
            SCOPED_TRACE(std::string(C.Name) + (Late ? ", late in a large file" : ", early"));
            TWmf W = Picture(300, 300);
            NullPen(W);
            C.Records(W, Late ? LateRecords : 0);
            TVevuzIzIO IO(nullptr);
            ExpectPicture(Load(IO, W.File()), 300, 300, C.Expected);
        }
}

TEST(WmfDrawing, HatchesAreDrawnInTheBrushColourOverTheBackgroundMode)
{
    // Six tiles a row, one a hatch: the top row with a transparent
    // background, the bottom one opaque in yellow. Hatches are laid from
    // the picture's corner, eight pixels a repeat, as in an EMF: the
    // horizontal line on the fourth row, the vertical on the fifth column.
    constexpr uint32_t Blue = 0x0000FF, Yellow = 0xFFFF00;
    const std::function<bool(int32_t, int32_t)> Lines[6] = {
        [](int32_t, int32_t Y) { return Y == 3; },
        [](int32_t X, int32_t) { return X == 4; },
        [](int32_t X, int32_t Y) { return X == Y; },
        [](int32_t X, int32_t Y) { return X + Y == 7; },
        [](int32_t X, int32_t Y) { return X == 4 || Y == 3; },
        [](int32_t X, int32_t Y) { return X == Y || X + Y == 7; },
    };
    for (const bool Late : {false, true}) {
        SCOPED_TRACE(Late ? "late, in a large file" : "early");
        TWmf W = Picture(384, 128);
        NullPen(W);
        std::vector<int32_t> Brushes;
        for (int32_t Style = 0; Style < 6; ++Style) {
            const uint32_t C = Ref(Blue);
            Brushes.push_back(W.NextObject());
            W.Record(CreateBrush, {2, int32_t(C & 0xFFFF), int32_t(C >> 16), Style});
        }
        if (Late)
            Padding(W, LateRecords);
        BkColor(W, Yellow);
        // Each tile a fill clipped to it.
        for (int32_t Row = 0; Row < 2; ++Row)
            for (int32_t Style = 0; Style < 6; ++Style) {
                W.Record(SaveDc, {});
                Intersect(W, Style * 64, Row * 64, Style * 64 + 64, Row * 64 + 64);
                W.Record(SetBkMode, {Row == 0 ? Transparent : Opaque});
                W.Record(SelectObject, {Brushes[size_t(Style)]}).Rectangle(-10, -10, 400, 140);
                W.Record(RestoreDc, {-1});
            }
        TVevuzIzIO IO(nullptr);
        ExpectPicture(Load(IO, W.File()), 384, 128, [&](int32_t X, int32_t Y) {
            if (Lines[X / 64](X % 8, Y % 8))
                return Drawn(Blue);
            return Y >= 64 ? Drawn(Yellow) : TPixel{};
        });
    }
}

TEST(WmfDrawing, APatternBrushRepeatsItsBitmapFromThePicturesCorner)
{
    // A 5 x 3 pattern filling a clipped part of a 64 x 64 picture: each
    // pixel is the pattern's at its place counted from the picture's
    // corner, not from the shape's.
    const Bytes Bits = Dib(5, 3, BitmapColour);
    for (const bool Late : {false, true}) {
        SCOPED_TRACE(Late ? "late, in a large file" : "early");
        TWmf W = Picture(64, 64);
        NullPen(W);
        const int32_t Brush = W.NextObject();
        W.Raw(DibCreatePatternBrush, {5, 0}, Bits).Record(SelectObject, {Brush});
        if (Late)
            Padding(W, LateRecords);
        Intersect(W, 3, 5, 60, 58).Rectangle(-10, -10, 80, 80);
        TVevuzIzIO IO(nullptr);
        ExpectPicture(Load(IO, W.File()), 64, 64, [&](int32_t X, int32_t Y) {
            return In(X, Y, 3, 5, 60, 58) ? Drawn(BitmapColour(X % 5, Y % 3)) : TPixel{};
        });
    }
}

}  // namespace
}  // namespace wmf_drawing
