// Bitmaps drawn with one colour left out (placed, stretched or tiled) and
// turned upside down.

#include <algorithm>
#include <cstring>
#include <vector>

#include "controls/common/RzGrafx.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

namespace {

// SourceRect of Bitmap stretched to the destination's size W x H, and a
// one-bit mask of it that is 1 (white) where the copy has TransparentColor.
struct TMaskedCopy {
    int32_t W = 0, H = 0;
    TBitmap Work;
    TBitmap Mask;
};

// False, with nothing made, when there is nothing to draw.
bool MakeMaskedCopy(TMaskedCopy& Copy, TBitmap& Bitmap, const TRect& DestRect, const TRect& SourceRect,
                    TColor TransparentColor)
{
    const int32_t W = DestRect.Right - DestRect.Left;
    const int32_t H = DestRect.Bottom - DestRect.Top;
    if (W <= 0 || H <= 0 || Bitmap.Empty())
        return false;
    Copy.W = W;
    Copy.H = H;
    Copy.Work.SetPixelFormat(pf24bit);
    Copy.Work.SetSize(W, H);
    StretchBlt(*Copy.Work.Canvas(), 0, 0, W, H, Bitmap.Canvas(), SourceRect.Left, SourceRect.Top,
               SourceRect.Right - SourceRect.Left, SourceRect.Bottom - SourceRect.Top, SRCCOPY);

    Copy.Mask.SetPixelFormat(pf1bit);
    Copy.Mask.SetSize(W, H);
    Copy.Work.Canvas()->Brush()->SetColor(TransparentColor);
    BitBlt(*Copy.Mask.Canvas(), 0, 0, W, H, Copy.Work.Canvas(), 0, 0, SRCCOPY);
    return true;
}

}  // namespace

void PaintTransparentBitmap(TCanvas& Canvas, TBitmap& Bitmap, const TRect& DestRect, const TRect& SourceRect,
                            TColor TransparentColor)
{
    TMaskedCopy Copy;
    if (!MakeMaskedCopy(Copy, Bitmap, DestRect, SourceRect, TransparentColor))
        return;
    const int32_t W = Copy.W, H = Copy.H;

    // The left-out pixels of the copy become black, so that OR-ing the copy
    // onto the destination leaves the destination there.
    if (ColorToRGB(TransparentColor) != clBlack) {
        TCanvas& Work = *Copy.Work.Canvas();
        Work.Brush()->SetColor(clBlack);
        Work.Font()->SetColor(clWhite);
        BitBlt(Work, 0, 0, W, H, Copy.Mask.Canvas(), 0, 0, SRCAND);
    }

    // Mask: black where the copy shows, white where the destination stays.
    const TColor SavedBrush = Canvas.Brush()->Color();
    const TColor SavedFont = Canvas.Font()->Color();
    Canvas.Brush()->SetColor(clWhite);
    Canvas.Font()->SetColor(clBlack);
    BitBlt(Canvas, DestRect.Left, DestRect.Top, W, H, Copy.Mask.Canvas(), 0, 0, SRCAND);
    BitBlt(Canvas, DestRect.Left, DestRect.Top, W, H, Copy.Work.Canvas(), 0, 0, SRCPAINT);
    Canvas.Brush()->SetColor(SavedBrush);
    Canvas.Font()->SetColor(SavedFont);
}

void PaintTransparentMasked(TCanvas& Canvas, TBitmap& Bitmap, const TRect& DestRect, const TRect& SourceRect,
                            TColor TransparentColor)
{
    TMaskedCopy Copy;
    if (!MakeMaskedCopy(Copy, Bitmap, DestRect, SourceRect, TransparentColor))
        return;
    TransparentStretchBlt(Canvas, DestRect.Left, DestRect.Top, Copy.W, Copy.H, *Copy.Work.Canvas(), 0, 0, Copy.W,
                          Copy.H, *Copy.Mask.Canvas(), 0, 0);
}

void PaintTransparentTiled(TCanvas& Canvas, TBitmap& Bitmap, const TRect& Rect, TColor TransparentColor)
{
    const int32_t BW = Bitmap.Width(), BH = Bitmap.Height();
    if (BW <= 0 || BH <= 0)
        return;
    for (int32_t y = Rect.Top; y < Rect.Bottom; y += BH) {
        for (int32_t x = Rect.Left; x < Rect.Right; x += BW) {
            const int32_t W = std::min(BW, Rect.Right - x);
            const int32_t H = std::min(BH, Rect.Bottom - y);
            PaintTransparentBitmap(Canvas, Bitmap, ::Rect(x, y, x + W, y + H), ::Rect(0, 0, W, H),
                                   TransparentColor);
        }
    }
}

void PaintTransparentStretched(TCanvas& Canvas, TBitmap& Bitmap, const TRect& Rect, TColor TransparentColor)
{
    PaintTransparentBitmap(Canvas, Bitmap, Rect, ::Rect(0, 0, Bitmap.Width(), Bitmap.Height()),
                           TransparentColor);
}

void FlipBitmapVertically(TBitmap& Bitmap)
{
    const int32_t H = Bitmap.Height();
    if (Bitmap.Empty())
        return;
    TBitmap Flipped;
    Flipped.Assign(Bitmap);
    const size_t Bytes = static_cast<size_t>(Bitmap.BytesPerLine());
    for (int32_t y = 0; y < H; ++y)
        std::memcpy(Flipped.ScanLine(H - 1 - y), Bitmap.ScanLine(y), Bytes);
    Bitmap.Assign(Flipped);
}
