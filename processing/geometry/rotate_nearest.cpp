// Nearest-neighbour rotations: the 1-bit and 8-bit family (sizes from sine
// and cosine cut to four decimals) and RotateInto for any format.
//
// The 1-bit and 8-bit family takes, for every target pixel, the source
// pixel nearest to the point it maps back to: the whole source coordinate
// (about the two centres) is rounded once. Cutting its two terms toward zero
// apart instead makes a band two pixels wide around each centre line map
// onto one source line: even a turn by one degree shows the middle column
// twice and loses the last one.
//
// RotateInto works from two tables over the target's columns (the source
// point of each column of the middle row, rounded) and two rounded offsets
// per target row, so that a row costs two additions per pixel.

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "core/bitmap/iebitmap_access_scope.h"
#include "core/util/bit_helpers.h"
#include "platform/system/rounding.h"
#include "processing/geometry/geometry_routines.h"
#include "processing/geometry/geometry_support.h"

using namespace geometry;

namespace {

// Source position of target pixel (i, j): (Ox + Cx i + Dx j, Oy + Cy i + Dy j).
struct TAffine {
    double Ox, Cx, Dx, Oy, Cy, Dy;
};

// The inverse mapping of a turn by A degrees between a source of SW x SH
// with centre (Sx, Sy) and a target centred on (Tx, Ty), for sine S and
// cosine C.
TAffine TurnMapping(double C, double S, double Sx, double Sy, double Tx, double Ty)
{
    TAffine M;
    M.Cx = C;
    M.Dx = -S;
    M.Ox = Sx - C * Tx + S * Ty;
    M.Cy = S;
    M.Dy = C;
    M.Oy = Sy - S * Tx - C * Ty;
    return M;
}

template <int N>
void MapRows(const TRowsView& From, int32_t SW, int32_t SH, TIEBitmap* Target, const TAffine& M,
             TProgressReporter& Progress)
{
    const int32_t TW = Target->GetWidth(), TH = Target->GetHeight();
    for (int32_t J = 0; J < TH; ++J) {
        uint8_t* Out = Target->GetScanline(J);
        const double X0 = M.Ox + M.Dx * J, Y0 = M.Oy + M.Dy * J;
        for (int32_t I = 0; I < TW; ++I) {
            const double FX = std::floor(X0 + M.Cx * I + 0.5);
            const double FY = std::floor(Y0 + M.Cy * I + 0.5);
            if (FX < 0 || FY < 0 || FX >= SW || FY >= SH)
                continue;
            const int64_t X = int64_t(FX);
            const uint8_t* Row = From[int32_t(FY)];
            if constexpr (N == 0)
                PutBitAt(Out, I, GetBitAt(Row, int32_t(X)));
            else
                std::memcpy(Out + int64_t(I) * N, Row + X * N, N);
        }
        Progress.Step(J, TH);
    }
}

// RotateInto's rows: column tables Tx, Ty and per row the rounded offsets
// of its distance Dy from the middle row.
template <int N>
void MapRowsByTables(const TRowsView& From, int32_t SW, int32_t SH, TIEBitmap* Target, const std::vector<int64_t>& Tx,
                     const std::vector<int64_t>& Ty, double Cos, double Sin, double Cy, TProgressReporter& Progress)
{
    const int32_t TW = Target->GetWidth(), TH = Target->GetHeight();
    for (int32_t J = 0; J < TH; ++J) {
        uint8_t* Out = Target->GetScanline(J);
        const double Dy = J - Cy;
        const int64_t OffX = int64_t(std::nearbyint(Dy * Sin));
        const int64_t OffY = int64_t(std::nearbyint(Dy * Cos));
        for (int32_t I = 0; I < TW; ++I) {
            const int64_t X = Tx[size_t(I)] - OffX;
            const int64_t Y = Ty[size_t(I)] + OffY;
            if (X < 0 || Y < 0 || X >= SW || Y >= SH)
                continue;
            const uint8_t* Row = From[int32_t(Y)];
            if constexpr (N == 0)
                PutBitAt(Out, I, GetBitAt(Row, int32_t(X)));
            else
                std::memcpy(Out + int64_t(I) * N, Row + X * N, N);
        }
        Progress.Step(J, TH);
    }
}

// Fills the allocated, background-filled Target from Source by M.
bool MapInto(TIEBitmap* Source, TIEBitmap* Target, const TAffine& M, TProgressReporter& Progress)
{
    const int32_t SW = Source->GetWidth(), SH = Source->GetHeight();
    TRowsView From(Source, ieaRead);
    TAccessModeScope Both(Target, ieaRead | ieaWrite);
    switch (Source->GetPixelFormat() == ie1g ? 0 : BytesPerPixel(Source->GetPixelFormat())) {
    case 0:
        MapRows<0>(From, SW, SH, Target, M, Progress);
        return true;
    case 1:
        MapRows<1>(From, SW, SH, Target, M, Progress);
        return true;
    case 2:
        MapRows<2>(From, SW, SH, Target, M, Progress);
        return true;
    case 3:
        MapRows<3>(From, SW, SH, Target, M, Progress);
        return true;
    case 4:
        MapRows<4>(From, SW, SH, Target, M, Progress);
        return true;
    case 6:
        MapRows<6>(From, SW, SH, Target, M, Progress);
        return true;
    default:
        return false;
    }
}

// The 1-bit and 8-bit family: exact turns for 90, -90 (270) and 180, else
// the mapping with sine and cosine cut to four decimals.
bool RotateCutNearest(TIEBitmap* Bitmap, double Angle, double Fill, TObject* Sender,
                      const TIEProgressEvent& OnProgress)
{
    if (!std::isfinite(Angle))
        return false;
    const double A = std::fmod(Angle, 360.0);
    if (A == 0)
        return true;
    if (A == 90 || A == -270)
        return TurnBitmap(Bitmap, 1);
    if (A == -90 || A == 270)
        return TurnBitmap(Bitmap, 3);
    if (A == 180 || A == -180)
        return TurnBitmap(Bitmap, 2);
    const double Rad = A * std::numbers::pi / 180.0;
    const double C = Trunc(std::cos(Rad) * 10000) / 10000.0;
    const double S = Trunc(std::sin(Rad) * 10000) / 10000.0;
    const int32_t W = Bitmap->GetWidth(), H = Bitmap->GetHeight();
    const int32_t TW = Trunc(std::fabs(W * C) + std::fabs(H * S));
    const int32_t TH = Trunc(std::fabs(W * S) + std::fabs(H * C));
    try {
        std::unique_ptr<TIEBitmap> Result = NewBitmapLike(Bitmap);
        if (!AllocateLike(*Result, Bitmap, TW, TH, Bitmap->GetPixelFormat()))
            return false;
        Result->Fill(Fill);
        const TAffine M = TurnMapping(C, S, W / 2.0 - 0.5, H / 2.0 - 0.5, TW / 2.0 - 0.5, TH / 2.0 - 0.5);
        TProgressReporter Progress(Sender, OnProgress);
        return MapInto(Bitmap, Result.get(), M, Progress) && ReplacePixels(Bitmap, Result.get());
    } catch (...) {
        return false;
    }
}

}  // namespace

bool RotateBilevel(TIEBitmap* Bitmap, double Angle, bool BackgroundSet, TObject* Sender,
                   const TIEProgressEvent& OnProgress)
{
    if (!Bitmap || Bitmap->IsEmpty() || Bitmap->GetPixelFormat() != ie1g)
        return false;
    return RotateCutNearest(Bitmap, Angle, BackgroundSet ? 1 : 0, Sender, OnProgress);
}

bool RotateNearest8(TIEBitmap* Bitmap, double Angle, uint8_t Background)
{
    if (!Bitmap || Bitmap->IsEmpty() || (Bitmap->GetPixelFormat() != ie8g && Bitmap->GetPixelFormat() != ie8p))
        return false;
    return RotateCutNearest(Bitmap, Angle, Background, nullptr, {});
}

bool RotateInto(TIEBitmap* Source, TIEBitmap* Target, int32_t Background, TObject* Sender,
                const TIEProgressEvent& OnProgress, double Angle)
{
    if (!Source || !Target || Source == Target || Source->IsEmpty() || !std::isfinite(Angle))
        return false;
    const TIEPixelFormat F = Source->GetPixelFormat();
    if (F != ie1g && BytesPerPixel(F) == 0)
        return false;
    try {
        if (Angle == std::trunc(Angle) && std::fmod(Angle, 90.0) == 0) {
            switch (int32_t(std::fmod(Angle, 360.0))) {
            case 90:
            case -270:
                return TurnInto(Source, Target, 1);
            case 180:
            case -180:
                return TurnInto(Source, Target, 2);
            case 270:
            case -90:
                return TurnInto(Source, Target, 3);
            default:
                Target->Assign(Source);
                return !Target->IsEmpty();
            }
        }
        const double Rad = Angle * std::numbers::pi / 180.0;
        const double C = std::cos(Rad), S = std::sin(Rad);
        const int32_t W = Source->GetWidth(), H = Source->GetHeight();
        const int32_t TW = Round(std::fabs(S) * H + std::fabs(C) * W);
        const int32_t TH = Round(std::fabs(C) * H + std::fabs(S) * W);
        if (!AllocateLike(*Target, Source, TW, TH, F))
            return false;
        Target->Fill(F == ie1g ? 0 : Background);
        // Source point of each target column on the middle row, rounded.
        const double Cxs = (W - 1) / 2.0, Cys = (H - 1) / 2.0, Cxt = (TW - 1) / 2.0, Cyt = (TH - 1) / 2.0;
        std::vector<int64_t> Tx(static_cast<size_t>(TW)), Ty(static_cast<size_t>(TW));
        for (int32_t X = 0; X < TW; ++X) {
            Tx[size_t(X)] = int64_t(std::nearbyint((X - Cxt) * C + Cxs));
            Ty[size_t(X)] = int64_t(std::nearbyint((X - Cxt) * S + Cys));
        }
        TProgressReporter Progress(Sender, OnProgress);
        TRowsView From(Source, ieaRead);
        TAccessModeScope Both(Target, ieaRead | ieaWrite);
        switch (F == ie1g ? 0 : BytesPerPixel(F)) {
        case 0:
            MapRowsByTables<0>(From, W, H, Target, Tx, Ty, C, S, Cyt, Progress);
            return true;
        case 1:
            MapRowsByTables<1>(From, W, H, Target, Tx, Ty, C, S, Cyt, Progress);
            return true;
        case 2:
            MapRowsByTables<2>(From, W, H, Target, Tx, Ty, C, S, Cyt, Progress);
            return true;
        case 3:
            MapRowsByTables<3>(From, W, H, Target, Tx, Ty, C, S, Cyt, Progress);
            return true;
        case 4:
            MapRowsByTables<4>(From, W, H, Target, Tx, Ty, C, S, Cyt, Progress);
            return true;
        case 6:
            MapRowsByTables<6>(From, W, H, Target, Tx, Ty, C, S, Cyt, Progress);
            return true;
        default:
            return false;
        }
    } catch (...) {
        return false;
    }
}

bool RotateNearest(TIEBitmap* Bitmap, double Angle, int32_t Background, TObject* Sender,
                   const TIEProgressEvent& OnProgress)
{
    if (!Bitmap || Bitmap->IsEmpty() || !std::isfinite(Angle))
        return false;
    if (std::fmod(Angle, 360.0) == 0)
        return true;
    std::unique_ptr<TIEBitmap> Result = NewBitmapLike(Bitmap);
    return RotateInto(Bitmap, Result.get(), Background, Sender, OnProgress, Angle) &&
           ReplacePixels(Bitmap, Result.get());
}
