// Drawing the selection mask for display: inverted over a canvas, as an
// animated outline, or by shading what lies outside it. All three work on a
// copy of the visible part stretched to the destination size (the display
// cache), kept between calls while that size stays the same.

#include <algorithm>
#include <cmath>

#include "core/convert/pixel_helpers.h"
#include "core/mask/iemask.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/system/exceptions.h"
#include "platform/system/rounding.h"

namespace {

// Source position of destination index I: nearest neighbour with 14-bit
// fixed-point steps.
int64_t SourceIndex(int64_t Origin, int64_t I, int64_t SrcSize, int64_t DstSize)
{
    return Origin + int64_t((__int128(I) * SrcSize * 16384 / DstSize) >> 14);
}

// The destination indices whose source position lies in First..Last (the
// positions grow with the index).
void RangeOf(const std::vector<int64_t>& Source, int64_t First, int64_t Last, int32_t& From, int32_t& To)
{
    From = 0;
    To = -1;
    const auto Begin = std::lower_bound(Source.begin(), Source.end(), First);
    const auto End = std::upper_bound(Begin, Source.end(), Last);
    if (Begin == End)
        return;
    From = int32_t(Begin - Source.begin());
    To = int32_t(End - Source.begin()) - 1;
}

}  // namespace

void TIEMask::StretchToCache(int32_t XSrc, int32_t YSrc, int32_t SrcWidth, int32_t SrcHeight, int32_t DstWidth,
                             int32_t DstHeight, TCacheRange& Cols, TCacheRange& Rows)
{
    if (DstWidth != CacheWidth || DstHeight != CacheHeight) {
        const uint64_t Size = uint64_t(DstWidth) * uint64_t(DstHeight);
        try {
            std::vector<uint8_t>(size_t(Size), 0).swap(Cache);
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
        CacheWidth = DstWidth;
        CacheHeight = DstHeight;
    } else {
        std::fill(Cache.begin(), Cache.end(), 0);
    }
    CacheSourceX.resize(size_t(DstWidth));
    CacheSourceY.resize(size_t(DstHeight));
    for (int32_t I = 0; I < DstWidth; ++I)
        CacheSourceX[size_t(I)] = SourceIndex(XSrc, I, SrcWidth, DstWidth);
    for (int32_t J = 0; J < DstHeight; ++J)
        CacheSourceY[size_t(J)] = SourceIndex(YSrc, J, SrcHeight, DstHeight);

    // Only the part that shows the box can hold set pixels.
    RangeOf(CacheSourceX, X1, X2, Cols.First, Cols.Last);
    RangeOf(CacheSourceY, Y1, Y2, Rows.First, Rows.Last);
    for (int32_t J = Rows.First; J <= Rows.Last; ++J) {
        const int32_t SY = int32_t(CacheSourceY[size_t(J)]);
        uint8_t* Line = Cache.data() + size_t(J) * size_t(DstWidth);
        for (int32_t I = Cols.First; I <= Cols.Last; ++I)
            Line[I] = uint8_t(GetPixel(int32_t(CacheSourceX[size_t(I)]), SY));
    }
}

void TIEMask::DrawInvert(TCanvas* Canvas, int32_t XDst, int32_t YDst, int32_t DstWidth, int32_t DstHeight,
                         int32_t XSrc, int32_t YSrc, int32_t SrcWidth, int32_t SrcHeight)
{
    if (!Canvas || BitsPerPixel != 1 || IsEmpty() || DstWidth < 1 || DstHeight < 1 || SrcWidth < 1 ||
        SrcHeight < 1)
        return;
    TCacheRange Cols, Rows;
    StretchToCache(XSrc, YSrc, SrcWidth, SrcHeight, DstWidth, DstHeight, Cols, Rows);
    if (Cols.Last < Cols.First || Rows.Last < Rows.First)
        return;
    // White where the mask is set: XOR with white inverts, with black keeps.
    TBitmap Pattern;
    Pattern.SetPixelFormat(pf24bit);
    Pattern.SetSize(Cols.Last - Cols.First + 1, Rows.Last - Rows.First + 1);
    for (int32_t J = Rows.First; J <= Rows.Last; ++J) {
        uint8_t* Line = Pattern.ScanLine(J - Rows.First);
        if (!Line)
            return;  // the platform bitmap could not be had
        for (int32_t I = Cols.First; I <= Cols.Last; ++I)
            if (CachePixel(I, J))
                std::fill_n(Line + int64_t(I - Cols.First) * 3, 3, uint8_t(255));
    }
    BitBlt(*Canvas, XDst + Cols.First, YDst + Rows.First, Pattern.Width(), Pattern.Height(), Pattern.Canvas(), 0, 0,
           SRCINVERT);
}

void TIEMask::DrawOutline(TCanvas* Canvas, int32_t XDst, int32_t YDst, int32_t DstWidth, int32_t DstHeight,
                          int32_t XSrc, int32_t YSrc, int32_t SrcWidth, int32_t SrcHeight, TColor Color1,
                          TColor Color2, int32_t Phase, TRect* BoxRect)
{
    if (!Canvas || DstWidth < 1 || DstHeight < 1 || SrcWidth < 1 || SrcHeight < 1 || IsEmpty())
        return;
    TCacheRange Cols, Rows;
    StretchToCache(XSrc, YSrc, SrcWidth, SrcHeight, DstWidth, DstHeight, Cols, Rows);
    if (BoxRect)
        *BoxRect = Cols.Last < Cols.First || Rows.Last < Rows.First
                       ? TRect{}
                       : Rect(XDst + Cols.First, YDst + Rows.First, XDst + Cols.Last, YDst + Rows.Last);
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetMode(pmCopy);

    // The first and last destination column (row) show a real edge of the
    // selection when the whole width (height) is visible or when they show
    // the box's own edge; a neighbour beyond such an edge counts as clear.
    auto RealEdge = [](int64_t Source, int32_t BoxFirst, int32_t BoxLast, bool WhollyVisible) {
        return WhollyVisible || Source <= BoxFirst || Source >= BoxLast;
    };
    const bool LeftReal = RealEdge(CacheSourceX.front(), X1, X2, SrcWidth == Width);
    const bool RightReal = RealEdge(CacheSourceX.back(), X1, X2, SrcWidth == Width);
    const bool TopReal = RealEdge(CacheSourceY.front(), Y1, Y2, SrcHeight == Height);
    const bool BottomReal = RealEdge(CacheSourceY.back(), Y1, Y2, SrcHeight == Height);
    auto ClearAt = [&](int32_t I, int32_t J) {
        const bool OutX = I < 0 || I >= DstWidth, OutY = J < 0 || J >= DstHeight;
        if (OutX || OutY)
            return (OutX && (I < 0 ? LeftReal : RightReal)) || (OutY && (J < 0 ? TopReal : BottomReal));
        return CachePixel(I, J) == 0;
    };

    for (int32_t J = Rows.First; J <= Rows.Last; ++J)
        for (int32_t I = Cols.First; I <= Cols.Last; ++I) {
            if (CachePixel(I, J) == 0)
                continue;
            bool Edge = false;
            for (int32_t DJ = -1; DJ <= 1 && !Edge; ++DJ)
                for (int32_t DI = -1; DI <= 1 && !Edge; ++DI)
                    Edge = (DI != 0 || DJ != 0) && ClearAt(I + DI, J + DJ);
            if (!Edge)
                continue;
            const int64_t X = int64_t(XDst) + I, Y = int64_t(YDst) + J;
            // Dashes of four pixels that travel as the caller advances Phase.
            Canvas->SetPixels(int32_t(X), int32_t(Y), (X + Y + Phase) % 8 < 4 ? Color2 : Color1);
        }
}

void TIEMask::ShadeUnselected(TBitmap* Bitmap, int32_t XDst, int32_t YDst, TColor Color, int32_t Opacity,
                              int32_t XSrc, int32_t YSrc, int32_t SrcWidth, int32_t SrcHeight, int32_t DstWidth,
                              int32_t DstHeight)
{
    if (!Bitmap || Bitmap->PixelFormat() != pf24bit || DstWidth < 1 || DstHeight < 1 || SrcWidth < 1 ||
        SrcHeight < 1 || IsEmpty())
        return;
    // A destination starting left of (above) the bitmap: start at 0 and skip
    // the matching source part, keeping the scale.
    if (XDst < 0) {
        const int64_t Skip = Trunc(-double(XDst) * SrcWidth / DstWidth);
        XSrc = int32_t(std::min<int64_t>(int64_t(XSrc) + Skip, IEMaskEmptyBox));
        SrcWidth = int32_t(SrcWidth - Skip);
        DstWidth += XDst;
        XDst = 0;
    }
    if (YDst < 0) {
        const int64_t Skip = Trunc(-double(YDst) * SrcHeight / DstHeight);
        YSrc = int32_t(std::min<int64_t>(int64_t(YSrc) + Skip, IEMaskEmptyBox));
        SrcHeight = int32_t(SrcHeight - Skip);
        DstHeight += YDst;
        YDst = 0;
    }
    if (DstWidth < 1 || DstHeight < 1 || SrcWidth < 1 || SrcHeight < 1)
        return;
    TCacheRange Cols, Rows;
    StretchToCache(XSrc, YSrc, SrcWidth, SrcHeight, DstWidth, DstHeight, Cols, Rows);

    const TRGB Shade = TColorToTRGB(Color);
    const double O = std::clamp(Opacity, 0, 255) / 255.0;
    auto Mix = [O](uint8_t Over, uint8_t Under) {
        return uint8_t(std::clamp(Round(O * Over + (1 - O) * Under), 0, 255));
    };
    const int32_t VisibleRows = int32_t(std::min<int64_t>(DstHeight, int64_t(Bitmap->Height()) - YDst));
    const int32_t VisibleCols = int32_t(std::min<int64_t>(DstWidth, int64_t(Bitmap->Width()) - XDst));
    for (int32_t J = 0; J < VisibleRows; ++J) {
        const int32_t Y = YDst + J;
        uint8_t* Line = Bitmap->ScanLine(Y);
        if (!Line)
            return;
        for (int32_t I = 0; I < VisibleCols; ++I) {
            if (CachePixel(I, J))
                continue;
            const int32_t X = XDst + I;
            uint8_t* P = Line + int64_t(X) * 3;  // blue, green, red
            if (Opacity == -1) {
                if ((X & 1) == (Y & 1))
                    std::fill_n(P, 3, uint8_t(97));
            } else {
                P[0] = Mix(Shade.b, P[0]);
                P[1] = Mix(Shade.g, P[1]);
                P[2] = Mix(Shade.r, P[2]);
            }
        }
    }
}
