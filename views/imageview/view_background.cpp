// The background painter: styles, the chessboard, the crop shadow, the soft
// shadow, the gradient and the wallpaper.

#include "views/imageview/view_background.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "processing/filters/filters.h"

namespace {

// The 3-D edge's thickness the cropped style frames the picture with.
constexpr int32_t EdgeWidth = 2;
constexpr int32_t EdgeHeight = 2;

// The three channels are equal, so the byte order of the colour makes no difference. The
// photo-like style fills the area with this grey and keeps the caller's colour for the chessboard.
constexpr TColor PhotoLikeGrey = 0xB0B0B0;

// ColorToRGB comes first because a system colour is an index, not channel values, and inverting
// the index would give nonsense. The mask clears the top byte that ~ sets, so 0x0000FF becomes
// 0xFFFF00 and not a negative value.
TColor Inverse(TColor C)
{
    return ~ColorToRGB(C) & 0xFFFFFF;
}

// Puts the brush back to bsSolid afterwards, so a hatch does not leak into the next fill on the
// same canvas. The brush colour is left changed.
void FillArea(TCanvas& Canvas, const TRect& Area, TColor Color, TBrushStyle Style)
{
    Canvas.Brush()->SetColor(Color);
    Canvas.Brush()->SetStyle(Style);
    Canvas.FillRect(Area);
    Canvas.Brush()->SetStyle(bsSolid);
}

// The pf24bit rows of a bitmap, or nothing.
bool Rows24(TBitmap* Bitmap)
{
    // Direct writers depend on this test, because they step three bytes per pixel. The null check
    // has to come first.
    return Bitmap != nullptr && !Bitmap->Empty() && Bitmap->PixelFormat() == pf24bit;
}

// The rows and columns a direct write may touch: the bitmap, cut to Limit.
TRect WritableArea(TBitmap* Target, const TRect* Limit)
{
    // Target must not be null. A 100 x 80 bitmap with Limit (90, 10, 150, 60) gives (90, 10, 100,
    // 60). A Limit wholly outside the bitmap gives an inverted rectangle, so callers must treat
    // Left >= Right or Top >= Bottom as empty.
    TRect R = Rect(0, 0, Target->Width(), Target->Height());
    if (Limit != nullptr) {
        R.Left = std::max(R.Left, Limit->Left);
        R.Top = std::max(R.Top, Limit->Top);
        R.Right = std::min(R.Right, Limit->Right);
        R.Bottom = std::min(R.Bottom, Limit->Bottom);
    }
    return R;
}

// A solid fill: written straight into the target's rows when there are
// some (no drawing session on the canvas), through the canvas otherwise.
void FillSolid(TCanvas& Canvas, TBitmap* Target, const TRect* Limit, const TRect& Area, TColor Color)
{
    if (!Rows24(Target)) {
        FillArea(Canvas, Area, Color, bsSolid);
        return;
    }
    const TRect W = WritableArea(Target, Limit);
    const int32_t X1 = std::max(Area.Left, W.Left), X2 = std::min(Area.Right, W.Right);
    const int32_t Y1 = std::max(Area.Top, W.Top), Y2 = std::min(Area.Bottom, W.Bottom);
    // This must come before the row buffer is sized: a negative X2 - X1 cast to size_t would ask
    // for a huge vector.
    if (X1 >= X2 || Y1 >= Y2)
        return;
    const TColor C = ColorToRGB(Color);
    // pf24bit rows store blue first, then green, then red.
    const uint8_t Pixel[3] = {GetBValue(C), GetGValue(C), GetRValue(C)};
    // The clipped row is built once and then copied to each line, so the pixel pattern is not
    // worked out again for every row.
    std::vector<uint8_t> Row(size_t(X2 - X1) * 3);
    for (size_t I = 0; I < Row.size(); I += 3)
        std::copy_n(Pixel, 3, &Row[I]);
    for (int32_t Y = Y1; Y < Y2; ++Y)
        std::copy(Row.begin(), Row.end(), Target->ScanLine(Y) + int64_t(X1) * 3);
}

// Widens to 64 bits before subtracting, so extreme coordinates cannot overflow. A side of 1 fails
// and a side of 2 passes; the callers use this to leave out the frame or shadow of a degenerate
// picture.
bool ImageAtLeast2x2(const TRect& R)
{
    return int64_t(R.Right) - R.Left > 1 && int64_t(R.Bottom) - R.Top > 1;
}

// Multiplies one pixel, in the target's rows when it lies inside, through
// the canvas otherwise, by Num / Den per channel (truncated).
void DarkenPixel(TCanvas& Canvas, TBitmap* Target, const TRect& Writable, int32_t X, int32_t Y, int32_t Num,
                 int32_t Den)
{
    // A non-null Target must already be pf24bit; PaintCropShadow passes null otherwise. A pixel
    // inside the bitmap but outside Writable is left alone and does not fall through to the
    // canvas, which would bypass the limit.
    if (Target != nullptr && X >= 0 && Y >= 0 && X < Target->Width() && Y < Target->Height()) {
        if (!PtInRect(Writable, Point(X, Y)))
            return;
        uint8_t* P = Target->ScanLine(Y) + int64_t(X) * 3;
        // The product is at most 255 * 65536, which fits in 32 bits, so multiplying before
        // dividing loses nothing but the final fraction.
        for (int C = 0; C < 3; ++C)
            P[C] = uint8_t(int32_t(P[C]) * Num / Den);
        return;
    }
    const TColor Old = Canvas.Pixels(X, Y);
    // A negative value means the canvas could not read the pixel, for example because it is
    // clipped away, so there is nothing to darken.
    if (Old < 0)
        return;
    Canvas.SetPixels(X, Y,
                     RGB(uint8_t(GetRValue(Old) * Num / Den), uint8_t(GetGValue(Old) * Num / Den),
                         uint8_t(GetBValue(Old) * Num / Den)));
}

// Blends each channel linearly by row and paints one row at a time. From 0 to 255 over four rows,
// a channel takes 0, 85, 170 and 255. A single row gets the top colour, which also avoids dividing
// by H - 1 = 0.
void PaintGradient(TCanvas& Canvas, TBitmap* Target, const TRect& Area, TColor Top, TColor Bottom,
                   const TRect* Limit)
{
    const int64_t H = int64_t(Area.Bottom) - Area.Top;
    if (H <= 0 || Area.Right <= Area.Left)
        return;
    const TColor A = ColorToRGB(Top), B = ColorToRGB(Bottom);
    const int32_t From[3] = {GetRValue(A), GetGValue(A), GetBValue(A)};
    const int32_t To[3] = {GetRValue(B), GetGValue(B), GetBValue(B)};
    for (int64_t R = 0; R < H; ++R) {
        uint8_t C[3];
        // The first row is the top colour and the last the bottom colour.
        for (int K = 0; K < 3; ++K)
            C[K] = uint8_t(From[K] + (H > 1 ? (To[K] - From[K]) * R / (H - 1) : 0));
        const int32_t Y = int32_t(Area.Top + R);
        if (Rows24(Target) && Y >= 0 && Y < Target->Height()) {
            const TRect Writable = WritableArea(Target, Limit);
            // Rows of the bitmap outside the limit are skipped here; falling through to the canvas
            // fill below would paint them regardless of it.
            if (Y < Writable.Top || Y >= Writable.Bottom)
                continue;
            const int32_t X1 = std::max(Area.Left, Writable.Left), X2 = std::min(Area.Right, Writable.Right);
            uint8_t* P = Target->ScanLine(Y);
            // C holds red, green, blue while the row wants the reverse. When the columns do not
            // overlap, X1 >= X2 and the loop simply does not run.
            for (int32_t X = X1; X < X2; ++X) {
                P[int64_t(X) * 3] = C[2];
                P[int64_t(X) * 3 + 1] = C[1];
                P[int64_t(X) * 3 + 2] = C[0];
            }
            continue;
        }
        FillArea(Canvas, Rect(Area.Left, Y, Area.Right, Y + 1), RGB(C[0], C[1], C[2]), bsSolid);
    }
}

void PaintWallPaper(TCanvas& Canvas, TIEWallPaperStyle Style, TGraphic* WallPaper, int32_t X, int32_t Y,
                    int32_t Width, int32_t Height)
{
    if (WallPaper == nullptr || WallPaper->Empty())
        return;
    const int32_t W = WallPaper->Width(), H = WallPaper->Height();
    switch (Style) {
    case iewoNormal:
        Canvas.Draw(X, Y, *WallPaper);
        break;
    case iewoStretch:
        Canvas.StretchDraw(Rect(X, Y, X + Width, Y + Height), *WallPaper);
        break;
    case iewoTile:
        // A zero step would keep the tile loops from ever ending.
        if (W <= 0 || H <= 0)
            break;
        // 64-bit counters keep the last step from overflowing. Tiles are drawn whole, so a
        // 30-pixel tile over a width of 100 starts at 0, 30, 60 and 90, and the last one extends
        // to 120 unless the canvas clips it.
        for (int64_t TY = Y; TY < int64_t(Y) + Height; TY += H)
            for (int64_t TX = X; TX < int64_t(X) + Width; TX += W)
                Canvas.Draw(int32_t(TX), int32_t(TY), *WallPaper);
        break;
    }
}

}  // namespace

void PaintChessboard(TCanvas& Canvas, TBitmap* TargetBitmap, TBrushStyle ChessBrush, int32_t ChessSize,
                     const TRect& Area, TColor Color, const TRect* Limit)
{
    if (Area.Right <= Area.Left || Area.Bottom <= Area.Top)
        return;
    // Size is both a divisor and a loop step below, so zero or negative cell sizes are raised to
    // 1.
    const int64_t Size = std::max(ChessSize, 1);
    const TColor First = ColorToRGB(Color), Second = Inverse(Color);
    // Only a solid brush can be reproduced by copying plain pixels; hatched cells have to go
    // through the canvas.
    if (Rows24(TargetBitmap) && ChessBrush == bsSolid) {
        // Written straight into the rows, clipped to the bitmap on both axes.
        const TRect Writable = WritableArea(TargetBitmap, Limit);
        const int64_t X1 = std::max(Area.Left, Writable.Left), X2 = std::min(Area.Right, Writable.Right);
        const int64_t Y1 = std::max(Area.Top, Writable.Top), Y2 = std::min(Area.Bottom, Writable.Bottom);
        if (X1 >= X2 || Y1 >= Y2)
            return;
        const uint8_t Pix[2][3] = {{GetBValue(First), GetGValue(First), GetRValue(First)},
                                   {GetBValue(Second), GetGValue(Second), GetRValue(Second)}};
        // One row of each band kind, copied into every row of its band.
        std::vector<uint8_t> Band[2];
        for (int K = 0; K < 2; ++K) {
            Band[K].resize(size_t((X2 - X1) * 3));
            for (int64_t X = X1; X < X2; ++X) {
                // Cells are counted from Area.Left, not from the clipped X1, so clipping never
                // shifts the pattern. With 8-pixel cells and X1 ten pixels into the area, the
                // first pixel written belongs to cell 1. Adding K swaps the colours between the
                // two band kinds.
                const int Which = int(((X - Area.Left) / Size + K) & 1);
                std::copy_n(Pix[Which], 3, &Band[K][size_t((X - X1) * 3)]);
            }
        }
        for (int64_t Y = Y1; Y < Y2; ++Y) {
            // Rows are likewise counted from Area.Top, so a partial repaint lines up with what is
            // already there.
            const int K = int(((Y - Area.Top) / Size) & 1);
            std::copy(Band[K].begin(), Band[K].end(), TargetBitmap->ScanLine(int32_t(Y)) + X1 * 3);
        }
        return;
    }
    Canvas.Brush()->SetStyle(ChessBrush);
    for (int64_t Y = Area.Top, Row = 0; Y < Area.Bottom; Y += Size, ++Row)
        for (int64_t X = Area.Left, Col = 0; X < Area.Right; X += Size, ++Col) {
            Canvas.Brush()->SetColor(((Row + Col) & 1) ? First : Second);
            // Cells at the right and bottom are cut to the area: a width of 20 with 8-pixel cells
            // gives widths 8, 8 and 4.
            Canvas.FillRect(Rect(int32_t(X), int32_t(Y), int32_t(std::min<int64_t>(X + Size, Area.Right)),
                                 int32_t(std::min<int64_t>(Y + Size, Area.Bottom))));
        }
    Canvas.Brush()->SetStyle(bsSolid);
}

// Darkens a six-pixel band to the right of and below the picture, starting six pixels in from the
// top and left so that the shadow looks offset. It multiplies what is already there, so the
// background must be painted first and a second call would darken it again.
void PaintCropShadow(TCanvas& Canvas, TBitmap* TargetBitmap, const TRect& ImageRect, const TRect* Limit)
{
    // A null target makes DarkenPixel read and write through the canvas.
    if (!Rows24(TargetBitmap))
        TargetBitmap = nullptr;
    const TRect Writable = TargetBitmap != nullptr ? WritableArea(TargetBitmap, Limit) : TRect{};
    // Factor e^(-0.1 - l^2/6), l = (6 - i) / 2, for the distance i from the
    // edge, kept as an exact fraction of 1 << 16 so every pixel truncates
    // the same way.
    constexpr int32_t Den = 1 << 16;
    int32_t Num[6];
    for (int I = 0; I < 6; ++I) {
        // Index 0 touches the picture and is darkest. There L = 3 and the factor is about 0.20, so
        // 200 becomes 40; at index 5 L = 0.5 and the factor is about 0.87, so 200 becomes 173.
        const double L = (6 - I) / 2.0;
        Num[I] = int32_t(std::exp(-0.1 - L * L / 6.0) * Den);
    }
    const int64_t L0 = ImageRect.Left, T0 = ImageRect.Top, R0 = ImageRect.Right, B0 = ImageRect.Bottom;
    for (int I = 0; I < 6; ++I) {
        // Column right + i: rows top + 6 .. bottom + i; row bottom + i:
        // columns left + 6 .. right + i - 1, so the corner is split on its
        // diagonal and no pixel is darkened twice.
        for (int64_t Y = T0 + 6; Y <= B0 + I; ++Y)
            DarkenPixel(Canvas, TargetBitmap, Writable, int32_t(R0 + I), int32_t(Y), Num[I], Den);
        // Pixel (right + 1, bottom + 3) is past the end of column 1, which stops at bottom + 1,
        // and so belongs to row 3. Pixel (right + 3, bottom + 1) belongs to column 3, because row
        // 1 stops at right.
        for (int64_t X = L0 + 6; X <= R0 + I - 1; ++X)
            DarkenPixel(Canvas, TargetBitmap, Writable, int32_t(X), int32_t(B0 + I), Num[I], Den);
    }
}

// The shadow's work plane runs 5 pixels left of and above the picture to 5
// right of and below it; the opaque rectangle starts at (5, 5) and covers
// the picture grown by 2 pixels to the right and below. Far from its edges
// every column of that rectangle blurs alike, so the plane keeps only a
// strip of the middle wide enough for the kernel's reach: the shadow costs
// its border, not the picture's area, and every value is what the blur of
// the whole plane gives.
class TShadowAxis {
public:
    // For Size 100 and Reach 8, Fill is 102 and Kept is 20, so 82 columns are dropped, FHalf is 10
    // and the length is 29 instead of 111. When Fill is no larger than Kept nothing is dropped and
    // Map returns its argument unchanged.
    TShadowAxis(int64_t Size, int32_t Reach)
    {
        const int64_t Fill = Size + 2, Kept = 2 * int64_t(Reach) + 4;
        FDrop = Fill > Kept ? Fill - Kept : 0;
        FHalf = (Fill - FDrop) / 2;
        FLength = Size + 11 - FDrop;
    }
    int64_t Length() const { return FLength; }
    // Four empty columns follow the opaque part, against five before it.
    int64_t FillEnd() const { return FLength - 4; }  // exclusive
    // The plane index of the whole plane's index I.
    int64_t Map(int64_t I) const
    {
        // Continuing that example, 0 to 14 map to themselves, 97 to 110 map to 15 to 28, and the
        // dropped middle, 15 to 96, reads column 14. That column lies farther than Reach from both
        // ends of the fill, so its blurred value stands for the whole middle.
        if (I < 5 + FHalf)
            return I;
        if (I >= 5 + FHalf + FDrop)
            return I - FDrop;
        return 5 + FHalf - 1;
    }

private:
    // FDrop is the number of middle columns left out, FHalf the number of filled columns kept
    // before the gap, and FLength the size of the shortened plane.
    int64_t FDrop = 0, FHalf = 0, FLength = 0;
};

// Blurs an opaque rectangle in a small 8-bit plane, then uses the result to darken the target
// around the picture. It needs direct rows and has no canvas path. The background must already be
// painted, since the pixels are scaled in place.
void PaintSoftShadow(TBitmap* TargetBitmap, const TRect& ImageRect, const TRect* Limit)
{
    if (!Rows24(TargetBitmap))
        return;
    const int64_t W = int64_t(ImageRect.Right) - ImageRect.Left, H = int64_t(ImageRect.Bottom) - ImageRect.Top;
    if (W <= 0 || H <= 0 || W + 11 > INT32_MAX || H + 11 > INT32_MAX)
        return;
    constexpr double Radius = 2.5;
    // Must come from the same radius as the blur below; a shorter reach would let the edges affect
    // the middle column that Map repeats.
    const int32_t Reach = IEGaussKernel(Radius).Half;
    const TShadowAxis AX(W, Reach), AY(H, Reach);
    const int64_t OX = int64_t(ImageRect.Left) - 5, OY = int64_t(ImageRect.Top) - 5;
    const TRect Writable = WritableArea(TargetBitmap, Limit);
    // Tested before the plane is allocated, so a repaint that misses the shadow does not pay for
    // the blur.
    if (Writable.Right <= Writable.Left || Writable.Bottom <= Writable.Top || OX + W + 11 <= Writable.Left ||
        OY + H + 11 <= Writable.Top || OX >= Writable.Right || OY >= Writable.Bottom)
        return;
    TIEBitmap Plane;
    // If the plane cannot be allocated the picture just goes without its shadow.
    if (!Plane.Allocate(int32_t(AX.Length()), int32_t(AY.Length()), ie8g))
        return;
    Plane.Fill(0);
    // FillEnd is exclusive, hence the - 1 for the last filled column and row.
    Plane.FillRect(5, 5, int32_t(AX.FillEnd() - 1), int32_t(AY.FillEnd() - 1), 255);
    GaussianBlur(&Plane, Radius, nullptr, nullptr);
    for (int64_t PY = 0; PY < H + 11; ++PY) {
        const int64_t Y = OY + PY;
        if (Y < Writable.Top || Y >= Writable.Bottom)
            continue;
        const bool InsideRows = Y >= ImageRect.Top && Y < ImageRect.Bottom;
        const uint8_t* S = Plane.GetScanline(int32_t(AY.Map(PY)));
        uint8_t* D = TargetBitmap->ScanLine(int32_t(Y));
        for (int64_t PX = 0; PX < W + 11; ++PX) {
            const int64_t X = OX + PX;
            if (X < Writable.Left || X >= Writable.Right)
                continue;
            if (InsideRows && X >= ImageRect.Left && X < ImageRect.Right) {
                // Lands on the picture's last column, and the loop's ++PX then moves past it. For
                // a picture 100 wide, Right - OX is 105, so PX becomes 104 and the next pass
                // starts at 105, the first column to its right.
                PX = ImageRect.Right - OX - 1;  // jump over the picture
                continue;
            }
            // The blurred value is the shadow's opacity: 0 leaves the pixel unchanged and 255
            // turns it black. At 128, Keep is 127 and a channel of 200 becomes 99.
            const int32_t Keep = 255 - S[AX.Map(PX)];
            uint8_t* P = D + X * 3;
            for (int C = 0; C < 3; ++C)
                P[C] = uint8_t(int32_t(P[C]) * Keep / 255);
        }
    }
}

// Paints the style first and the wallpaper last, so the wallpaper lies over whatever the style
// drew. Limit reaches the painters that write into the bitmap's rows; hatches, lines, edges and
// wallpaper go through the canvas without it.
void PaintBackgroundArea(bool Designing, TCanvas& Canvas, TBitmap* TargetBitmap, TIEWallPaperStyle WallPaperStyle,
                         TGraphic* WallPaper, TColor GradientEnd, TBrushStyle ChessBrush, int32_t ChessSize,
                         const TRect& ImageRect, int32_t AreaWidth, int32_t AreaHeight, int32_t AreaX,
                         int32_t AreaY, TColor Color, TIEBackgroundStyle Style, const TRect* Limit)
{
    // The far edges are added in 64 bits and clamped, so a very large width or height cannot wrap
    // round into an inverted area.
    const TRect Area = Rect(AreaX, AreaY, int32_t(std::clamp<int64_t>(int64_t(AreaX) + AreaWidth, INT32_MIN, INT32_MAX)),
                            int32_t(std::clamp<int64_t>(int64_t(AreaY) + AreaHeight, INT32_MIN, INT32_MAX)));
    // At design time the styles that frame or shadow the picture are reduced to a plain fill in
    // Color.
    if (Designing && (Style == iebsCropped || Style == iebsCropShadow || Style == iebsSoftShadow))
        FillSolid(Canvas, TargetBitmap, Limit, Area, Color);
    else
        switch (Style) {
        case iebsSolid:
            FillSolid(Canvas, TargetBitmap, Limit, Area, Color);
            break;
        // Hatch patterns come from the canvas brush, so these styles use the canvas even when the
        // rows could be written directly.
        case iebsHorizontal:
            FillArea(Canvas, Area, Color, bsHorizontal);
            break;
        case iebsVertical:
            FillArea(Canvas, Area, Color, bsVertical);
            break;
        case iebsFDiagonal:
            FillArea(Canvas, Area, Color, bsFDiagonal);
            break;
        case iebsBDiagonal:
            FillArea(Canvas, Area, Color, bsBDiagonal);
            break;
        case iebsCross:
            FillArea(Canvas, Area, Color, bsCross);
            break;
        case iebsDiagCross:
            FillArea(Canvas, Area, Color, bsDiagCross);
            break;
        case iebsChessboard:
            PaintChessboard(Canvas, TargetBitmap, ChessBrush, ChessSize, Area, Color, Limit);
            break;
        case iebsDiagonals:
            FillSolid(Canvas, TargetBitmap, Limit, Area, Color);
            // Every pen property is set because the canvas may arrive with whatever an earlier
            // drawing left in it.
            Canvas.Pen()->SetColor(Inverse(Color));
            Canvas.Pen()->SetStyle(psSolid);
            Canvas.Pen()->SetMode(pmCopy);
            Canvas.Pen()->SetWidth(1);
            Canvas.MoveTo(Area.Left, Area.Top);
            Canvas.LineTo(Area.Right, Area.Bottom);
            Canvas.MoveTo(Area.Right, Area.Top);
            Canvas.LineTo(Area.Left, Area.Bottom);
            break;
        case iebsCropped:
            // This style ignores Color and uses the system's button face.
            FillSolid(Canvas, TargetBitmap, Limit, Area, clBtnFace);
            if (ImageAtLeast2x2(ImageRect)) {
                TRect Edge = ImageRect;
                // Growing a copy by the edge's thickness puts the sunken frame around the picture
                // rather than over its outer pixels.
                InflateRect(Edge, EdgeWidth, EdgeHeight);
                DrawEdge(Canvas, Edge, EDGE_SUNKEN, BF_RECT);
            }
            break;
        case iebsCropShadow:
            FillSolid(Canvas, TargetBitmap, Limit, Area, Color);
            if (ImageAtLeast2x2(ImageRect))
                PaintCropShadow(Canvas, TargetBitmap, ImageRect, Limit);
            break;
        case iebsGradient:
            PaintGradient(Canvas, TargetBitmap, Area, Color, GradientEnd, Limit);
            break;
        case iebsSoftShadow:
            // Without direct rows this style paints nothing, not even its fill; the wallpaper step
            // below still runs.
            if (!Rows24(TargetBitmap))
                break;
            FillSolid(Canvas, TargetBitmap, Limit, Area, Color);
            if (ImageAtLeast2x2(ImageRect))
                PaintSoftShadow(TargetBitmap, ImageRect, Limit);
            break;
        case iebsPhotoLike:
            FillSolid(Canvas, TargetBitmap, Limit, Area, PhotoLikeGrey);
            Canvas.Pen()->SetColor(clBlack);
            Canvas.Pen()->SetStyle(psSolid);
            Canvas.Pen()->SetMode(pmCopy);
            Canvas.Pen()->SetWidth(1);
            // A clear brush makes Rectangle draw just the outline and leave the interior alone.
            Canvas.Brush()->SetStyle(bsClear);
            // Rectangle excludes its right and bottom coordinates, so the + 1 puts the line on the
            // first pixel past the picture. For columns 10 to 19 (Right = 20), the lines fall on 9
            // and 20.
            Canvas.Rectangle(ImageRect.Left - 1, ImageRect.Top - 1, ImageRect.Right + 1, ImageRect.Bottom + 1);
            Canvas.Brush()->SetStyle(bsSolid);
            PaintChessboard(Canvas, TargetBitmap, ChessBrush, ChessSize, ImageRect, Color, Limit);
            break;
        }
    if (Style == iebsPhotoLike)
        PaintWallPaper(Canvas, WallPaperStyle, WallPaper, AreaX, AreaY, ImageRect.Width(), ImageRect.Height());
    else
        PaintWallPaper(Canvas, WallPaperStyle, WallPaper, AreaX, AreaY, AreaWidth, AreaHeight);
}
