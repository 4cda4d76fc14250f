// Canvas resizing, region moves and alpha-rectangle merging.

#include "core/bitmap/canvas_resize.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "core/bitmap/copy_rect_clip.h"
#include "core/bitmap/iebitmap_access_scope.h"

namespace {

// One plane of a canvas change: the picture with its background, or the
// alpha channel with its fill.
struct TCanvasPlane {
    TIEBitmap* Bitmap;
    double Fill;
};

// Before shrinking: the part that stays is moved to the top-left corner.
void MoveKeptPartToOrigin(const TCanvasPlane& P, int32_t W0, int32_t H0, int32_t NewWidth, int32_t NewHeight,
                          uint8_t HorizontalAlign, uint8_t VerticalAlign)
{
    if (NewWidth < W0 && (HorizontalAlign == 1 || HorizontalAlign == 2)) {
        const int32_t D = HorizontalAlign == 1 ? (W0 - NewWidth) / 2 : W0 - NewWidth;
        MoveBitmapRegion(P.Bitmap, D, 0, D + NewWidth - 1, H0 - 1, 0, 0, P.Fill, true);
    }
    if (NewHeight < H0 && (VerticalAlign == 1 || VerticalAlign == 2)) {
        const int32_t D = VerticalAlign == 1 ? (H0 - NewHeight) / 2 : H0 - NewHeight;
        MoveBitmapRegion(P.Bitmap, 0, D, W0 - 1, D + NewHeight - 1, 0, 0, P.Fill, true);
    }
}

// After enlarging: the new area is filled and the old content moved to
// where the alignment puts it.
void PlaceOldContent(const TCanvasPlane& P, int32_t W0, int32_t H0, uint8_t HorizontalAlign, uint8_t VerticalAlign)
{
    TIEBitmap* B = P.Bitmap;
    const int32_t W = B->GetWidth(), H = B->GetHeight();
    if (W0 < W) {
        B->FillRect(W0, 0, W - 1, H - 1, P.Fill);
        if (HorizontalAlign == 1 || HorizontalAlign == 2) {
            const int32_t D = HorizontalAlign == 1 ? (W - W0) / 2 : W - W0;
            MoveBitmapRegion(B, 0, 0, W0 - 1, H0 - 1, D, 0, P.Fill, true);
        }
    }
    if (H0 < H) {
        B->FillRect(0, H0, W - 1, H - 1, P.Fill);
        if (VerticalAlign == 1 || VerticalAlign == 2) {
            const int32_t D = VerticalAlign == 1 ? (H - H0) / 2 : H - H0;
            MoveBitmapRegion(B, 0, 0, W - 1, H0 - 1, 0, D, P.Fill, true);
        }
    }
}

}  // namespace

void ResizeBitmapCanvas(TIEBitmap* Bitmap, int32_t NewWidth, int32_t NewHeight, double Background, int32_t AlphaFill,
                        uint8_t HorizontalAlign, uint8_t VerticalAlign)
{
    if (!Bitmap)
        return;
    const int32_t W0 = Bitmap->GetWidth(), H0 = Bitmap->GetHeight();
    auto Planes = [&] {
        std::vector<TCanvasPlane> List{{Bitmap, Background}};
        if (Bitmap->HasAlphaChannel() && Bitmap->GetAlphaChannel())
            List.push_back({Bitmap->GetAlphaChannel(), double(AlphaFill)});
        return List;
    };
    for (const TCanvasPlane& P : Planes())
        MoveKeptPartToOrigin(P, W0, H0, NewWidth, NewHeight, HorizontalAlign, VerticalAlign);
    // The alpha channel follows the picture's size.
    Bitmap->SetWidth(NewWidth);
    Bitmap->SetHeight(NewHeight);
    if (Bitmap->IsEmpty())
        return;
    for (const TCanvasPlane& P : Planes())
        if (!P.Bitmap->IsEmpty())
            PlaceOldContent(P, W0, H0, HorizontalAlign, VerticalAlign);
}

void MoveBitmapRegion(TIEBitmap* Bitmap, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t DestX, int32_t DestY,
                      double Fill, bool FillSource)
{
    if (!Bitmap || Bitmap->IsEmpty())
        return;
    // A rectangle spanning most of the 32-bit range is wider than int32:
    // CopyRectTo clips to the picture anyway, so the largest int32 stands in.
    const int32_t W = int32_t(std::min<int64_t>(int64_t(X2) - X1 + 1, INT32_MAX));
    const int32_t H = int32_t(std::min<int64_t>(int64_t(Y2) - Y1 + 1, INT32_MAX));
    if (W < 1 || H < 1)
        return;
    // Through a copy, so source and destination may overlap. The copy never
    // needs to be larger than the picture: CopyRectTo clips to it.
    TIEBitmap Moved;
    if (!Moved.Allocate(std::min(W, Bitmap->GetWidth()), std::min(H, Bitmap->GetHeight()), Bitmap->GetPixelFormat()))
        return;
    Bitmap->CopyRectTo(&Moved, X1, Y1, 0, 0, W, H);
    if (FillSource)
        Bitmap->FillRect(X1, Y1, X2, Y2, Fill);
    Moved.CopyRectTo(Bitmap, 0, 0, DestX, DestY, W, H);
}

void MergeBitmapAlphaRect(TIEBitmap* Source, TIEBitmap* Dest, int32_t SrcX, int32_t SrcY, int32_t DestX,
                          int32_t DestY, int32_t Width, int32_t Height)
{
    if (!Source || !Dest)
        return;
    TIEBitmap* From = Source->GetAlphaChannel();
    TIEBitmap* To = Dest->GetAlphaChannel();
    if (!From || !To || From->GetPixelFormat() != ie8g || To->GetPixelFormat() != ie8g)
        return;
    TClippedCopy C;
    if (!ClipCopyRect(From, To, SrcX, SrcY, DestX, DestY, Width, Height, C))
        return;
    // Within one alpha channel the source row is taken aside first, and rows
    // go in the order that never changes a row before it is read.
    const bool Self = From == To;
    const bool Upward = Self && C.DestY > C.SrcY;
    std::vector<uint8_t> Scratch(Self ? size_t(C.Width) : 0);
    TAccessModeScope ReadOnly(From, Self ? From->AccessMode : ieaRead);
    for (int64_t Step = 0; Step < C.Height; ++Step) {
        const int64_t I = Upward ? C.Height - 1 - Step : Step;
        const uint8_t* S = From->GetScanline(int32_t(C.SrcY + I)) + C.SrcX;
        if (Self) {
            std::memcpy(Scratch.data(), S, Scratch.size());
            S = Scratch.data();
        }
        uint8_t* D = To->GetScanline(int32_t(C.DestY + I)) + C.DestX;
        for (int64_t X = 0; X < C.Width; ++X)
            D[X] = std::max(D[X], S[X]);
    }
}
