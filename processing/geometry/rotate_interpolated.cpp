// Rotation by inverse mapping with bilinear or bicubic sampling.
//
// Every target pixel maps back to a point of the source around the two
// centres; the source is treated as lying on a field of background, so the
// edges of the rotated picture blend into the background instead of being
// cut. Samples are cut toward zero to whole values. The bicubic kernel
// overshoots beside edges: a sum above 255 is held at 255 and one below 0
// at 0 (taking its absolute value instead would light a seam along the dark
// side of every edge).

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/bitmap/iebitmap_access_scope.h"
#include "platform/system/rounding.h"
#include "processing/geometry/geometry_routines.h"
#include "processing/geometry/geometry_support.h"

using namespace geometry;

namespace {

// Cut toward zero. The weights sum to one only up to rounding, so a sample
// that is a whole value in exact arithmetic (any sample of a flat area) may
// come out a hair below it; the tolerance keeps it from dropping a level.
inline uint8_t ToByte(double V)
{
    return uint8_t(std::clamp(std::trunc(V + 1e-7), 0.0, 255.0));
}

// Pixel (X, Y) of the source, the background outside it.
template <int C>
inline const uint8_t* At(const TRowsView& From, int32_t W, int32_t H, int64_t X, int64_t Y, const uint8_t* Bg)
{
    if (X < 0 || Y < 0 || X >= W || Y >= H)
        return Bg;
    return From[int32_t(Y)] + X * C;
}

template <int C>
void SampleBilinear(const TRowsView& From, int32_t W, int32_t H, double FX, double FY, const uint8_t* Bg,
                    uint8_t* Out)
{
    const double X0 = std::floor(FX), Y0 = std::floor(FY);
    const double U = FX - X0, V = FY - Y0;
    const int64_t X = int64_t(X0), Y = int64_t(Y0);
    const uint8_t* P00 = At<C>(From, W, H, X, Y, Bg);
    const uint8_t* P10 = At<C>(From, W, H, X + 1, Y, Bg);
    const uint8_t* P01 = At<C>(From, W, H, X, Y + 1, Bg);
    const uint8_t* P11 = At<C>(From, W, H, X + 1, Y + 1, Bg);
    for (int I = 0; I < C; ++I) {
        // Differences keep a flat area exactly flat.
        const double Top = P00[I] + (P10[I] - P00[I]) * U;
        const double Bottom = P01[I] + (P11[I] - P01[I]) * U;
        Out[I] = ToByte(Top + (Bottom - Top) * V);
    }
}

// Cubic convolution with parameter -1, for the neighbours at -1, 0, +1, +2.
inline void CubicWeights(double U, double* Wt)
{
    Wt[0] = -U * (1 - U) * (1 - U);
    Wt[1] = 1 - 2 * U * U + U * U * U;
    Wt[2] = U * (1 + U - U * U);
    Wt[3] = U * U * (U - 1);
}

template <int C>
void SampleBicubic(const TRowsView& From, int32_t W, int32_t H, double FX, double FY, const uint8_t* Bg,
                   uint8_t* Out)
{
    const double X0 = std::floor(FX), Y0 = std::floor(FY);
    double WX[4], WY[4];
    CubicWeights(FX - X0, WX);
    CubicWeights(FY - Y0, WY);
    const int64_t X = int64_t(X0) - 1, Y = int64_t(Y0) - 1;
    double Sum[C] = {};
    const bool Inside = X >= 0 && Y >= 0 && X + 3 < W && Y + 3 < H;
    for (int J = 0; J < 4; ++J) {
        double Row[C] = {};
        for (int I = 0; I < 4; ++I) {
            const uint8_t* P = Inside ? From[int32_t(Y + J)] + (X + I) * C : At<C>(From, W, H, X + I, Y + J, Bg);
            for (int K = 0; K < C; ++K)
                Row[K] += WX[I] * P[K];
        }
        for (int K = 0; K < C; ++K)
            Sum[K] += WY[J] * Row[K];
    }
    for (int K = 0; K < C; ++K)
        Out[K] = ToByte(Sum[K]);
}

template <int C, bool Bicubic>
void SampleRows(const TRowsView& From, int32_t W, int32_t H, TIEBitmap* Target, double Cos, double Sin,
                const uint8_t* Bg, TProgressReporter& Progress)
{
    const int32_t TW = Target->GetWidth(), TH = Target->GetHeight();
    const double Sx = (W - 1) / 2.0, Sy = (H - 1) / 2.0, Tx = (TW - 1) / 2.0, Ty = (TH - 1) / 2.0;
    for (int32_t J = 0; J < TH; ++J) {
        uint8_t* Out = Target->GetScanline(J);
        const double Y = J - Ty;
        for (int32_t I = 0; I < TW; ++I) {
            const double X = I - Tx;
            const double FX = Sx + X * Cos - Y * Sin;
            const double FY = Sy + X * Sin + Y * Cos;
            if constexpr (Bicubic)
                SampleBicubic<C>(From, W, H, FX, FY, Bg, Out + int64_t(I) * C);
            else
                SampleBilinear<C>(From, W, H, FX, FY, Bg, Out + int64_t(I) * C);
        }
        Progress.Step(J, TH);
    }
}

template <int C>
bool RotateSampled(TIEBitmap* Bitmap, double Angle, uint8_t Mode, const uint8_t* Bg, TObject* Sender,
                   const TIEProgressEvent& OnProgress)
{
    if (!std::isfinite(Angle))
        return false;
    const int32_t W = Bitmap->GetWidth(), H = Bitmap->GetHeight();
    int32_t TW, TH;
    InterpolatedRotatedSize(W, H, Angle, TW, TH);
    const double Rad = Angle * std::numbers::pi / 180.0;
    try {
        std::unique_ptr<TIEBitmap> Result = NewBitmapLike(Bitmap);
        if (!AllocateLike(*Result, Bitmap, TW, TH, Bitmap->GetPixelFormat()))
            return false;
        {
            TRowsView From(Bitmap, ieaRead);
            TAccessModeScope WriteOnly(Result.get(), ieaWrite);
            TProgressReporter Progress(Sender, OnProgress);
            if (Mode <= 1)
                SampleRows<C, false>(From, W, H, Result.get(), std::cos(Rad), std::sin(Rad), Bg, Progress);
            else
                SampleRows<C, true>(From, W, H, Result.get(), std::cos(Rad), std::sin(Rad), Bg, Progress);
        }
        return ReplacePixels(Bitmap, Result.get());
    } catch (...) {
        return false;
    }
}

}  // namespace

void InterpolatedRotatedSize(int32_t Width, int32_t Height, double Angle, int32_t& OutWidth, int32_t& OutHeight)
{
    const double Rad = Angle * std::numbers::pi / 180.0;
    const double S = std::fabs(std::sin(Rad)), C = std::fabs(std::cos(Rad));
    // The picture with a border of three background pixels, rotated, and the
    // border taken off again.
    OutWidth = std::max(1, Round(S * (Height + 5.0) + C * (Width + 5.0)) - 6);
    OutHeight = std::max(1, Round(C * (Height + 5.0) + S * (Width + 5.0)) - 6);
}

bool RotateInterpolated(TIEBitmap* Bitmap, double Angle, uint8_t Mode, TRGB Background, TObject* Sender,
                        const TIEProgressEvent& OnProgress)
{
    if (!Bitmap || Bitmap->IsEmpty() || Bitmap->GetPixelFormat() != ie24RGB)
        return false;
    const uint8_t Bg[3] = {Background.b, Background.g, Background.r};
    return RotateSampled<3>(Bitmap, Angle, Mode, Bg, Sender, OnProgress);
}

bool RotateInterpolated8(TIEBitmap* Bitmap, double Angle, uint8_t Mode, uint8_t Background)
{
    if (!Bitmap || Bitmap->IsEmpty() || Bitmap->GetPixelFormat() != ie8g)
        return false;
    const uint8_t Bg[1] = {Background};
    return RotateSampled<1>(Bitmap, Angle, Mode, Bg, nullptr, {});
}
