// Soft drop shadows made from the alpha channel: the object's shape is kept
// aside, the alpha channel is blurred and moved by the offsets (the shadow),
// and each pixel is then combined from the object and the shadow: where the
// object is, its edge pixels are laid over the shadowed background; around
// it, the pixel takes the shadow colour and the shadow's alpha, weakened by
// the intensity.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "core/bitmap/iebitmap_access_scope.h"
#include "core/util/bit_helpers.h"
#include "platform/system/rounding.h"
#include "processing/filters/filters.h"
#include "processing/filters/row_access.h"

namespace {

double ClampRadius(double Radius)
{
    // NaN and anything below 0 count as 0.
    return Radius > 0 ? std::min(Radius, double(IEGaussMaxHalfWidth)) : 0.0;
}

// 3 at intensity 0, 1 at intensity 100: the shadow's alpha is divided by it.
double IntensityDivisor(int32_t Intensity)
{
    return 3.0 - std::clamp(Intensity, 0, 100) / 100.0 * 2.0;
}

// A copy of columns X1..X2 of rows Y1..Y2 (inclusive, inside the channel)
// of an alpha channel: the object's shape before the blur, only where the
// combination will read it, in the same kind of storage.
std::unique_ptr<TIEBitmap> CopyOfPlane(TIEBitmap* Alpha, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    auto Copy = std::make_unique<TIEBitmap>();
    Copy->MinFileSize = Alpha->MinFileSize;
    if (!Copy->Allocate(X2 - X1 + 1, Y2 - Y1 + 1, ie8g))
        return nullptr;
    TAccessModeScope ReadOnly(Alpha, ieaRead);
    TAccessModeScope WriteOnly(Copy.get(), ieaWrite);
    const size_t Bytes = size_t(X2 - X1 + 1);
    for (int32_t y = Y1; y <= Y2; ++y)
        std::copy_n(Alpha->GetScanline(y) + X1, Bytes, Copy->GetScanline(y - Y1));
    return Copy;
}

// Combines the picture with the shadow over columns X1..X2 and rows Y1..Y2
// (inclusive, inside the bitmap). Shape holds the object's alpha before the
// blur over exactly that area (its pixel (0, 0) is the bitmap's (X1, Y1)),
// the bitmap's alpha channel the shadow. Divisor is the intensity's (1 keeps
// the shadow alpha as it is); ie1g pictures take no intensity.
void Combine(TIEBitmap* Bitmap, TIEBitmap* Shape, TRGB Color, double Divisor, int32_t X1, int32_t Y1, int32_t X2,
             int32_t Y2)
{
    const TIEPixelFormat Format = Bitmap->GetPixelFormat();
    if (Format != ie24RGB && Format != ie1g)
        return;
    TIEBitmap* Alpha = Bitmap->GetAlphaChannel();
    const uint8_t ColorBytes[3] = {Color.b, Color.g, Color.r};
    for (int32_t y = Y1; y <= Y2; ++y) {
        TRowView ShapeRow(Shape, y - Y1, ieaRead);
        TRowView AlphaRow(Alpha, y, ieaRead | ieaWrite);
        TRowView PixelRow(Bitmap, y, ieaRead | ieaWrite);
        const uint8_t* O = ShapeRow.Data();
        uint8_t* A = AlphaRow.Data();
        uint8_t* P = PixelRow.Data();
        for (int32_t x = X1; x <= X2; ++x) {
            const int32_t o = O[x - X1];
            const int32_t s = A[x];
            if (o != 0 || o == s) {
                // The object is here.
                if (Format == ie24RGB && o > 0 && o < 255) {
                    const double v = s / 255.0;
                    const double c = o / 255.0;
                    uint8_t* Pixel = P + size_t(x) * 3;
                    for (size_t k = 0; k < 3; ++k) {
                        const double Shadowed = std::trunc(ColorBytes[k] * v + (1 - v) * Pixel[k]);
                        Pixel[k] = uint8_t(Trunc(c * Pixel[k] + (1 - c) * Shadowed));
                    }
                    A[x] = uint8_t(Trunc((c + v * (1 - c)) * 255));
                } else {
                    A[x] = uint8_t(o);
                }
                continue;
            }
            // Only the shadow is here.
            if (Format == ie24RGB) {
                uint8_t* Pixel = P + size_t(x) * 3;
                Pixel[0] = Color.b;
                Pixel[1] = Color.g;
                Pixel[2] = Color.r;
            } else {
                PutBitAt(P, x, false);
            }
            if (Divisor != 1.0)
                A[x] = uint8_t(Trunc(s / Divisor));
        }
        PixelRow.Release();
        AlphaRow.Release();
        ShapeRow.Release();
    }
}

// Clamps the inclusive rectangle into a W x H bitmap (64-bit on the way,
// so that widened rectangles cannot overflow); false when nothing is left.
bool ClampRect(int64_t X1, int64_t Y1, int64_t X2, int64_t Y2, int32_t W, int32_t H, int32_t R[4])
{
    X1 = std::max<int64_t>(X1, 0);
    Y1 = std::max<int64_t>(Y1, 0);
    X2 = std::min<int64_t>(X2, W - 1);
    Y2 = std::min<int64_t>(Y2, H - 1);
    if (X1 > X2 || Y1 > Y2)
        return false;
    R[0] = int32_t(X1);
    R[1] = int32_t(Y1);
    R[2] = int32_t(X2);
    R[3] = int32_t(Y2);
    return true;
}

}  // namespace

int32_t IEShadowMargin(double Radius, int32_t OffsetX, int32_t OffsetY, int64_t MaxOffset)
{
    const int64_t Larger = std::max(OffsetX < 0 ? -int64_t(OffsetX) : int64_t(OffsetX),
                                    OffsetY < 0 ? -int64_t(OffsetY) : int64_t(OffsetY));
    const int64_t Offset = std::min(Larger, std::max<int64_t>(MaxOffset, 0));
    const int64_t Margin = 2 * Offset + Trunc(ClampRadius(Radius) * 5);
    return int32_t(std::clamp<int64_t>(Margin, 1, INT32_MAX));
}

void AddSoftShadow(TIEBitmap* Bitmap, int32_t OffsetX, int32_t OffsetY, TObject* Sender,
                   const TIEProgressEvent& OnProgress, TRGB Color, bool Enlarge, int32_t Intensity, double Radius)
{
    if (Bitmap == nullptr || Bitmap->IsEmpty() || Bitmap->IsAlphaChannel)
        return;
    Radius = ClampRadius(Radius);
    // A shadow farther away than the picture is wide or high lies wholly
    // beside it: a larger offset only grows the canvas.
    const int64_t Side = std::max(Bitmap->GetWidth(), Bitmap->GetHeight());
    OffsetX = int32_t(std::clamp<int64_t>(OffsetX, -Side, Side));
    OffsetY = int32_t(std::clamp<int64_t>(OffsetY, -Side, Side));
    Bitmap->GetAlphaChannel()->Full = false;
    if (Enlarge) {
        const int64_t Margin = IEShadowMargin(Radius, OffsetX, OffsetY, Side);
        const int64_t W = Bitmap->GetWidth() + Margin, H = Bitmap->GetHeight() + Margin;
        if (W > INT32_MAX || H > INT32_MAX)
            return;
        Bitmap->ResizeCanvas(int32_t(W), int32_t(H), 0, 0, 1, 1);
        if (Bitmap->GetWidth() != W || Bitmap->GetHeight() != H)
            return;
    }
    TIEBitmap* Alpha = Bitmap->GetAlphaChannel();
    Alpha->Full = false;
    const int32_t W = Bitmap->GetWidth(), H = Bitmap->GetHeight();
    std::unique_ptr<TIEBitmap> Shape = CopyOfPlane(Alpha, 0, 0, W - 1, H - 1);
    if (!Shape)
        return;
    GaussianBlur(Alpha, Radius, Sender, OnProgress);
    if (OffsetX != 0 || OffsetY != 0)
        Alpha->MoveRegion(0, 0, W - 1, H - 1, OffsetX, OffsetY, 0, true);
    Combine(Bitmap, Shape.get(), Color, IntensityDivisor(Intensity), 0, 0, W - 1, H - 1);
}

int32_t SoftShadowRect(TIEBitmap* Bitmap, int32_t OffsetX, int32_t OffsetY, double Radius, int32_t Intensity,
                       TRGB Color, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    Radius = ClampRadius(Radius);
    const bool Gaussian = Radius > 0;
    const int32_t Margin = IEShadowMargin(Gaussian ? Radius : 2.0, OffsetX, OffsetY, INT32_MAX);
    if (Bitmap == nullptr || Bitmap->IsEmpty() || Bitmap->IsAlphaChannel)
        return Margin;
    const int32_t W = Bitmap->GetWidth(), H = Bitmap->GetHeight();
    const int64_t Half = Margin / 2;
    TIEBitmap* Alpha = Bitmap->GetAlphaChannel();
    Alpha->Full = false;
    // Only the area that the combination reads is kept aside: the rest of
    // a large buffer is neither copied nor allocated for each shadow.
    int32_t Area[4];
    const bool HasArea =
        ClampRect(int64_t(x1) - Margin, int64_t(y1) - Margin, int64_t(x2) + Margin, int64_t(y2) + Margin, W, H, Area);
    std::unique_ptr<TIEBitmap> Shape;
    if (HasArea) {
        Shape = CopyOfPlane(Alpha, Area[0], Area[1], Area[2], Area[3]);
        if (!Shape)
            return Margin;
    }
    int32_t Blur[4];
    if (ClampRect(int64_t(x1) - Half, int64_t(y1) - Half, int64_t(x2) + Half, int64_t(y2) + Half, W, H, Blur)) {
        if (Gaussian)
            GaussianBlurRect8(Alpha, Blur[0], Blur[1], Blur[2], Blur[3], Radius);
        else
            Convolve3x3(Alpha, PresetFilters3x3().size() > size_t(IEPresetFilterBlur)
                                   ? PresetFilters3x3()[size_t(IEPresetFilterBlur)]
                                   : TIEFilter3x3{{1, 1, 1, 1, 1, 1, 1, 1, 1}, 9},
                        Blur[0], Blur[1], Blur[2], Blur[3]);
        if (OffsetX != 0 || OffsetY != 0) {
            const int64_t DestX = std::clamp<int64_t>(int64_t(Blur[0]) + OffsetX, -int64_t(W), W);
            const int64_t DestY = std::clamp<int64_t>(int64_t(Blur[1]) + OffsetY, -int64_t(H), H);
            Alpha->MoveRegion(Blur[0], Blur[1], Blur[2], Blur[3], int32_t(DestX), int32_t(DestY), 0, true);
        }
    }
    if (HasArea)
        Combine(Bitmap, Shape.get(), Color,
                Bitmap->GetPixelFormat() == ie24RGB ? IntensityDivisor(Intensity) : 1.0, Area[0], Area[1], Area[2],
                Area[3]);
    return Margin;
}
