// Pan and zoom: a rectangle of the source picture, moving from a start to
// an end rectangle, drawn stretched over the frame.

#include <algorithm>
#include <cmath>

#include "core/bitmap/iebitmap.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "processing/transitions/transition_engine.h"
#include "views/imageview/vevuzizview.h"

namespace {

// The filter of pan-and-zoom frames: plain sampling keeps a frame cheap.
constexpr TResampleFilter PanZoomFilter = rfNone;

int32_t Interpolate(int32_t Start, int32_t End, int32_t S)
{
    return int32_t(std::trunc(Start - S * ((double(Start) - End) / 1024.0)));
}

}  // namespace

void TIETransitionEffects::DrawPanZoom(int32_t S)
{
    if (SourceBitmap == nullptr || SourceBitmap->GetWidth() <= 0 || SourceBitmap->GetHeight() <= 0)
        return;
    const int32_t W = FrameWidth, H = FrameHeight;
    const TRect Wanted{Interpolate(PanZoomStart.Left, PanZoomEnd.Left, S),
                       Interpolate(PanZoomStart.Top, PanZoomEnd.Top, S),
                       Interpolate(PanZoomStart.Right, PanZoomEnd.Right, S),
                       Interpolate(PanZoomStart.Bottom, PanZoomEnd.Bottom, S)};
    // The source rectangle is cut to the picture on every side; what is
    // left of it may be nothing at all, and then nothing is drawn.
    TRect Src{std::max(Wanted.Left, 0), std::max(Wanted.Top, 0),
              std::min(Wanted.Right, SourceBitmap->GetWidth()), std::min(Wanted.Bottom, SourceBitmap->GetHeight())};
    if (Src.Width() <= 0 || Src.Height() <= 0)
        return;
    const bool Clipped = Src.Left != Wanted.Left || Src.Top != Wanted.Top || Src.Right != Wanted.Right ||
                         Src.Bottom != Wanted.Bottom;
    const int32_t w = Src.Width(), h = Src.Height();
    int32_t DX = 0, DY = 0, DW = W, DH = H;
    if (Clipped) {
        // What remains keeps its shape, centred, over the view's background.
        const double Scale = double(w) / W > double(h) / H ? double(W) / w : double(H) / h;
        DW = int32_t(std::nearbyint(w * Scale));
        DH = int32_t(std::nearbyint(h * Scale));
        DX = int32_t(std::trunc(W / 2.0 - DW / 2.0));
        DY = int32_t(std::trunc(H / 2.0 - DH / 2.0));
        TCanvas& C = *FFrameBitmap->Canvas();
        if (auto* ImageView = dynamic_cast<TVevuzIzView*>(FView)) {
            ImageView->PaintBackgroundTo(C);
        } else {
            C.Brush()->SetStyle(bsSolid);
            C.Brush()->SetColor(FView != nullptr ? FView->Background() : clBlack);
            C.FillRect(TRect{0, 0, W, H});
        }
    }
    SourceBitmap->DrawToTBitmap(FFrameBitmap.get(), DX, DY, DW, DH, Src.Left, Src.Top, w, h, 255, PanZoomFilter);
}
