// Drawing a PNG picture stretched into a rectangle of a canvas: plainly,
// with its one transparent colour left out, or blended by its alpha.

#include <algorithm>

#include "controls/png/png_bitmap_copy.h"
#include "controls/png/pngimage.h"
#include "platform/graphics/canvas.h"

namespace {

// Source colour and alpha of picture pixel (x, y) for the blend.
struct TBlendSource {
    const TChunkIHDR& H;
    const TChunktRNS* Trns;

    void At(uint32_t x, uint32_t y, uint8_t& b, uint8_t& g, uint8_t& r, uint8_t& a) const
    {
        const uint8_t* Row = H.StoredRow(int32_t(y));
        if (H.BitCount == 24) {
            b = Row[3 * x], g = Row[3 * x + 1], r = Row[3 * x + 2];
            a = H.AlphaRow(int32_t(y))[x];
            return;
        }
        uint8_t s;
        switch (H.BitCount) {
        case 1: s = (Row[x >> 3] >> (7 - (x & 7))) & 1; break;
        case 4: s = (Row[x >> 1] >> (x & 1 ? 0 : 4)) & 15; break;
        default: s = Row[x]; break;
        }
        const TPngQuad& q = H.Colors[s];
        b = q.Blue, g = q.Green, r = q.Red;
        if (H.ColorType == 4)
            a = H.AlphaRow(int32_t(y))[x];
        else
            a = Trns ? Trns->PaletteValues[s] : 255;
    }
};

} // namespace

void TPNGObject::Draw(TCanvas& Canvas, const TRect& Rect)
{
    const auto* H = dynamic_cast<const TChunkIHDR*>(Chunks.Item(0));
    if (!H || H->ImageData.empty())
        return;
    const TPNGTransparencyMode Mode = TransparencyMode();
    if (Mode != ptmPartial) {
        TBitmap Plain;
        PngStoredToBitmap(*H, Plain);
        if (Mode == ptmBit) {
            Plain.SetTransparentColor(TransparentColor());
            Plain.SetTransparent(true);
        }
        Canvas.StretchDraw(Rect, Plain);
        return;
    }

    // Partial transparency: the canvas under Rect is read, each pixel blended
    // with the picture's pixel that lands there, and put back.
    const int32_t Left = std::min(Rect.Left, Rect.Right), Top = std::min(Rect.Top, Rect.Bottom);
    const int32_t W = std::abs(Rect.Right - Rect.Left), Hgt = std::abs(Rect.Bottom - Rect.Top);
    if (W == 0 || Hgt == 0)
        return;
    TBitmap Under;
    Under.SetPixelFormat(pf24bit);
    Under.SetSize(W, Hgt);
    if (!Under.ScanLine(0))
        throw EPNGOutMemory();
    BitBlt(*Under.Canvas(), 0, 0, W, Hgt, &Canvas, Left, Top, SRCCOPY);
    const TBlendSource Source{*H, Chunks.FirstChunkOfClass<TChunktRNS>()};
    for (int32_t y = 0; y < Hgt; ++y) {
        uint8_t* d = Under.ScanLine(y);
        const uint32_t sy = uint32_t(int64_t(y) * H->Height / Hgt);
        for (int32_t x = 0; x < W; ++x, d += 3) {
            uint8_t b, g, r, a;
            Source.At(uint32_t(int64_t(x) * H->Width / W), sy, b, g, r, a);
            if (a == 0)
                continue;
            if (a == 255) {
                d[0] = b, d[1] = g, d[2] = r;
                continue;
            }
            d[0] = uint8_t((b * a + (255 - a) * d[0] + 255) >> 8);
            d[1] = uint8_t((g * a + (255 - a) * d[1] + 255) >> 8);
            d[2] = uint8_t((r * a + (255 - a) * d[2] + 255) >> 8);
        }
    }
    BitBlt(Canvas, Left, Top, W, Hgt, Under.Canvas(), 0, 0, SRCCOPY);
}
