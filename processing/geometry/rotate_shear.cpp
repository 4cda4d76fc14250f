// Rotation by three shears (horizontal, vertical, horizontal), after exact
// quarter turns have brought the angle within 45 degrees either way.
//
// Each shear moves a whole row (or column) by a shift k that grows linearly
// across the picture. Without antialiasing each line moves by Round(k),
// which keeps every source value as it was. With antialiasing the line moves
// by the whole part of k, and every output sample mixes the two source
// samples that straddle it: previous * f + current * (4096 - f), plus 2048,
// shifted down by 12 bits, where f is the fraction of k in 1/4096ths, cut
// toward zero in the first shear and rounded in the other two. The fraction
// is always taken above the floor of k, so it is a weight in 0..1: taken
// from the nearest whole shift instead, it turns negative for every line
// whose shift rounds up, and the mix then extrapolates past the two samples
// (overshooting, clipped at the ends of the range) and drops the last
// pixel's share at the end of the line.
//
// The sizes of the three buffers follow from the angle alone (PlanShears).
// The second and third shears are offset so that the centre of the source
// lands on the centre of the result: offsets rounded to whole pixels from
// the sizes leave the picture up to two pixels off centre and cut its
// corners (a single pixel turned by 30 degrees lands outside the result).
//
// The two intermediate pictures live in plain memory, reached by columns in
// the middle shear; the source and the result are reached one row at a time,
// so either may live in a temporary file.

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

constexpr int32_t FracBits = 12;
constexpr int32_t FracOne = 1 << FracBits;

// The linear mix of two samples with weights F (Prev) and FracOne - F (Cur).
inline uint8_t Mix(uint8_t Prev, uint8_t Cur, int32_t F)
{
    return uint8_t((uint32_t(Prev) * uint32_t(F) + uint32_t(Cur) * uint32_t(FracOne - F) + FracOne / 2) >> FracBits);
}

inline uint16_t Mix(uint16_t Prev, uint16_t Cur, int32_t F)
{
    return uint16_t((uint64_t(Prev) * uint64_t(F) + uint64_t(Cur) * uint64_t(FracOne - F) + FracOne / 2) >>
                    FracBits);
}

inline float Mix(float Prev, float Cur, int32_t F)
{
    return (Prev * float(F) + Cur * float(FracOne - F)) * (1.0f / float(FracOne));
}

// A signed byte (the a and b of ieCIELab) kept in a uint8_t.
inline uint8_t MixSigned(uint8_t Prev, uint8_t Cur, int32_t F)
{
    const int32_t V = int32_t(int8_t(Prev)) * F + int32_t(int8_t(Cur)) * (FracOne - F) + FracOne / 2;
    return uint8_t(int8_t(V >> FracBits));  // arithmetic shift: floor, as for the unsigned samples
}

// One pixel of C samples; SignedAB marks the a and b of ieCIELab.
template <typename S, int C, bool SignedAB>
struct TPixel {
    static void Copy(S* To, const S* From)
    {
        for (int I = 0; I < C; ++I)
            To[I] = From[I];
    }
    static void Blend(S* To, const S* Prev, const S* Cur, int32_t F)
    {
        for (int I = 0; I < C; ++I) {
            if constexpr (SignedAB)
                To[I] = I == 0 ? Mix(Prev[I], Cur[I], F) : MixSigned(Prev[I], Cur[I], F);
            else
                To[I] = Mix(Prev[I], Cur[I], F);
        }
    }
};

// A shift split into the whole pixels a line moves by and, with Smooth, the
// weight of the previous source pixel in 1/4096ths (0..4095).
struct TShift {
    int64_t Whole;
    int32_t F;
};

enum class TFraction : uint8_t { Cut, Rounded };

TShift SplitShift(double K, bool Smooth, TFraction Fraction)
{
    if (!Smooth)
        return {int64_t(std::nearbyint(K)), 0};
    const double Floor = std::floor(K);
    const double Part = (K - Floor) * FracOne;
    int64_t F = Fraction == TFraction::Cut ? int64_t(Part) : int64_t(std::nearbyint(Part));
    int64_t Whole = int64_t(Floor);
    if (F >= FracOne) {
        // A fraction that rounds to a whole pixel moves the line by it.
        ++Whole;
        F = 0;
    }
    return {Whole, int32_t(F)};
}

// Moves a line of N pixels (Stride samples apart) into an output line of
// Length pixels (OutStride apart) that already holds the background. With
// Smooth the output pixel at Whole + i mixes source pixels i - 1 and i (the
// background beyond either end), otherwise the line moves by Whole. Pixels
// falling outside the output are dropped.
template <typename S, int C, bool SignedAB>
void ShearLine(const S* Source, int64_t Stride, int32_t N, S* Out, int64_t OutStride, int32_t Length, TShift Shift,
               bool Smooth, const S* Background)
{
    using P = TPixel<S, C, SignedAB>;
    const int64_t Whole = Shift.Whole;
    if (!Smooth) {
        const int64_t First = std::max<int64_t>(0, -Whole);
        const int64_t Last = std::min<int64_t>(N, Length - Whole);  // one past
        for (int64_t I = First; I < Last; ++I)
            P::Copy(Out + (Whole + I) * OutStride, Source + I * Stride);
        return;
    }
    const int32_t F = Shift.F;
    // Output index Whole + I for I in 0..N (I = N is the trailing mix).
    const int64_t First = std::max<int64_t>(0, -Whole);
    const int64_t Last = std::min<int64_t>(N, Length - 1 - Whole);  // inclusive
    for (int64_t I = First; I <= Last; ++I) {
        const S* Prev = I > 0 ? Source + (I - 1) * Stride : Background;
        const S* Cur = I < N ? Source + I * Stride : Background;
        P::Blend(Out + (Whole + I) * OutStride, Prev, Cur, F);
    }
}

template <typename S, int C>
void FillPixels(S* Out, int64_t Count, const S* Background)
{
    for (int64_t I = 0; I < Count; ++I)
        for (int J = 0; J < C; ++J)
            Out[I * C + J] = Background[J];
}

// The sizes of the three shears for a W x H picture turned by T degrees
// (|T| <= 45, not 0).
struct TShearPlan {
    int32_t W, H;
    bool Positive;
    double S, Hs;  // |sin T|, |tan(T / 2)|
    int32_t W1, H2, W3;
    // Offsets of the second and third shear that put the centre of the
    // source on the centre of the result.
    double D, E;
    double K1(double Y) const { return Positive ? Y * Hs : (H - Y) * Hs; }
    double K2(double X) const { return Positive ? (W1 - X) * S : X * S; }
    double K3(double Y) const { return Positive ? Y * Hs : (H2 - Y) * Hs; }
};

TShearPlan PlanShears(int32_t W, int32_t H, double T)
{
    TShearPlan P;
    P.W = W;
    P.H = H;
    P.Positive = T > 0;
    const double Rad = T * std::numbers::pi / 180.0;
    P.S = std::fabs(std::sin(Rad));
    P.Hs = std::fabs(std::tan(Rad / 2));
    // The sizes: the width after the first shear, the height after the
    // second (less twice the rows it shifts by at least), and the final
    // width.
    P.W1 = Round(double(H) * P.Hs + W + 1);
    const int32_t D = Round((P.W1 - W) * P.S);
    const int32_t H2Raw = Round(P.S * P.W1 + H + 1);
    const int32_t E = Round(P.Hs * (H2Raw - H - D));
    P.H2 = Round(double(H2Raw) - 2.0 * D);
    P.W3 = Round(P.Hs * P.H2 + P.W1 + 1 - 2.0 * E);
    // The offsets follow the centre through the shears (whole offsets from
    // the sizes would cut the picture's corners).
    const double Cx = (W - 1) / 2.0, Cy = (H - 1) / 2.0;
    const double X1 = Cx + P.K1(Cy);
    P.D = Cy + P.K2(X1) - (P.H2 - 1) / 2.0;
    P.E = X1 + P.K3((P.H2 - 1) / 2.0) - (P.W3 - 1) / 2.0;
    return P;
}

// The second shear: column X of Source (W1 x H) moves down by K2(X) - D
// into Out (W1 x H2, holding the background). Columns go in blocks walked
// row by row, so that reads stay along rows; within a block each column
// keeps its own shift.
template <typename S, int C, bool SignedAB>
void ShearColumns(const TShearPlan& P, const S* Source, S* Out, bool Smooth, const S* Bg, TProgressReporter& Progress,
                  int64_t Total)
{
    using Px = TPixel<S, C, SignedAB>;
    constexpr int32_t Block = 64;
    const int64_t Line = int64_t(P.W1) * C;
    int64_t Whole[Block];
    int32_t Frac[Block];
    for (int32_t X0 = 0; X0 < P.W1; X0 += Block) {
        const int32_t N = std::min(Block, P.W1 - X0);
        for (int32_t I = 0; I < N; ++I) {
            const TShift Shift = SplitShift(P.K2(X0 + I) - P.D, Smooth, TFraction::Rounded);
            Whole[I] = Shift.Whole;
            Frac[I] = Shift.F;
        }
        // Source row J lands at Whole + J; with Smooth, J = H is the mix of
        // the last row with the background.
        const int32_t LastRow = Smooth ? P.H : P.H - 1;
        for (int32_t J = 0; J <= LastRow; ++J) {
            const S* Cur = J < P.H ? Source + J * Line + int64_t(X0) * C : nullptr;
            const S* Prev = J > 0 ? Source + (J - 1) * Line + int64_t(X0) * C : nullptr;
            for (int32_t I = 0; I < N; ++I) {
                const int64_t O = Whole[I] + J;
                if (O < 0 || O >= P.H2)
                    continue;
                S* To = Out + O * Line + int64_t(X0 + I) * C;
                const S* From = Cur ? Cur + int64_t(I) * C : Bg;
                if (Smooth)
                    Px::Blend(To, Prev ? Prev + int64_t(I) * C : Bg, From, Frac[I]);
                else
                    Px::Copy(To, From);
            }
        }
        Progress.Step(int64_t(P.H) + X0, Total);
    }
}

template <typename S, int C, bool SignedAB>
bool ShearRotate(TIEBitmap* Source, TIEBitmap* Model, double T, bool Smooth, const uint8_t* BackgroundBytes,
                 TProgressReporter& Progress, std::unique_ptr<TIEBitmap>& Result)
{
    S Bg[C];
    std::memcpy(Bg, BackgroundBytes, sizeof Bg);
    const TShearPlan P = PlanShears(Source->GetWidth(), Source->GetHeight(), T);
    if (P.W1 < 1 || P.H2 < 1 || P.W3 < 1)
        return false;
    const int64_t Total = int64_t(P.H) + P.W1 + P.H2;
    const int64_t Line1 = int64_t(P.W1) * C;

    // First shear: rows of the source into W1 x H.
    std::unique_ptr<S[]> Buffer1 = TryAllocate<S>(Line1 * P.H);
    if (!Buffer1)
        return false;
    {
        TAccessModeScope ReadOnly(Source, ieaRead);
        for (int32_t Y = 0; Y < P.H; ++Y) {
            S* Out = Buffer1.get() + Y * Line1;
            FillPixels<S, C>(Out, P.W1, Bg);
            const S* Row = reinterpret_cast<const S*>(Source->GetScanline(Y));
            ShearLine<S, C, SignedAB>(Row, C, P.W, Out, C, P.W1, SplitShift(P.K1(Y), Smooth, TFraction::Cut), Smooth,
                                      Bg);
            Progress.Step(Y, Total);
        }
    }

    // Second shear: columns into W1 x H2.
    std::unique_ptr<S[]> Buffer2 = TryAllocate<S>(Line1 * P.H2);
    if (!Buffer2)
        return false;
    FillPixels<S, C>(Buffer2.get(), int64_t(P.W1) * P.H2, Bg);
    ShearColumns<S, C, SignedAB>(P, Buffer1.get(), Buffer2.get(), Smooth, Bg, Progress, Total);
    Buffer1.reset();

    // Third shear: rows into the result, W3 x H2.
    Result = NewBitmapLike(Model);
    if (!AllocateLike(*Result, Model, P.W3, P.H2, Model->GetPixelFormat()))
        return false;
    TAccessModeScope WriteOnly(Result.get(), ieaWrite);
    for (int32_t Y = 0; Y < P.H2; ++Y) {
        S* Out = reinterpret_cast<S*>(Result->GetScanline(Y));
        FillPixels<S, C>(Out, P.W3, Bg);
        ShearLine<S, C, SignedAB>(Buffer2.get() + Y * Line1, C, P.W1, Out, C, P.W3,
                                  SplitShift(P.K3(Y) - P.E, Smooth, TFraction::Rounded), Smooth, Bg);
        Progress.Step(int64_t(P.H) + P.W1 + Y, Total);
    }
    return true;
}

// The angle cut to thousandths of a degree, then taken modulo 360 (keeping
// its sign), then whole quarter turns (counter-clockwise, 0..3) and the rest
// in -45..45.
void SplitAngle(double Angle, int32_t& Turns, double& Rest)
{
    double A = std::fmod(std::trunc(Angle * 1000.0), 360000.0) / 1000.0;
    int32_t Q = 0;
    while (A > 45) {
        ++Q;
        A -= 90;
    }
    while (A < -45) {
        --Q;
        A += 90;
    }
    Turns = ((Q % 4) + 4) % 4;
    Rest = A;
}

bool ShearByFormat(TIEBitmap* Source, TIEBitmap* Model, double T, bool Smooth, const uint8_t* Bg,
                   TProgressReporter& Progress, std::unique_ptr<TIEBitmap>& Result)
{
    switch (Model->GetPixelFormat()) {
    case ie8g:
        return ShearRotate<uint8_t, 1, false>(Source, Model, T, Smooth, Bg, Progress, Result);
    case ie8p:
        // Palette indices are moved, never mixed.
        return ShearRotate<uint8_t, 1, false>(Source, Model, T, false, Bg, Progress, Result);
    case ie16g:
        return ShearRotate<uint16_t, 1, false>(Source, Model, T, Smooth, Bg, Progress, Result);
    case ie24RGB:
        return ShearRotate<uint8_t, 3, false>(Source, Model, T, Smooth, Bg, Progress, Result);
    case ie32f:
        return ShearRotate<float, 1, false>(Source, Model, T, Smooth, Bg, Progress, Result);
    case ieCMYK:
    case ie32RGB:
        return ShearRotate<uint8_t, 4, false>(Source, Model, T, Smooth, Bg, Progress, Result);
    case ieRGB48:
        return ShearRotate<uint16_t, 3, false>(Source, Model, T, Smooth, Bg, Progress, Result);
    case ieCIELab:
        return ShearRotate<uint8_t, 3, true>(Source, Model, T, Smooth, Bg, Progress, Result);
    default:
        return false;
    }
}

// Quarter turns, then the shears, then the result in place of the pixels.
bool RotateByShears(TIEBitmap* Bitmap, bool Smooth, const uint8_t* Bg, double Angle, TObject* Sender,
                    const TIEProgressEvent& OnProgress)
{
    int32_t Turns;
    double T;
    SplitAngle(Angle, Turns, T);
    if (Turns == 0 && T == 0)
        return true;
    try {
        std::unique_ptr<TIEBitmap> Turned;
        TIEBitmap* Source = Bitmap;
        if (Turns != 0) {
            Turned = NewBitmapLike(Bitmap);
            if (!TurnInto(Bitmap, Turned.get(), Turns))
                return false;
            if (T == 0)
                return ReplacePixels(Bitmap, Turned.get());
            Source = Turned.get();
        }
        TProgressReporter Progress(Sender, OnProgress);
        std::unique_ptr<TIEBitmap> Result;
        if (!ShearByFormat(Source, Bitmap, T, Smooth, Bg, Progress, Result))
            return false;
        Turned.reset();
        return ReplacePixels(Bitmap, Result.get());
    } catch (...) {
        return false;
    }
}

}  // namespace

void ShearRotatedSize(int32_t Width, int32_t Height, double Angle, int32_t& OutWidth, int32_t& OutHeight)
{
    int32_t Turns;
    double T;
    SplitAngle(Angle, Turns, T);
    if (Turns % 2 == 1)
        std::swap(Width, Height);
    if (T == 0) {
        OutWidth = Width;
        OutHeight = Height;
        return;
    }
    const TShearPlan P = PlanShears(Width, Height, T);
    OutWidth = P.W3;
    OutHeight = P.H2;
}

bool RotateAnyAngle(TIEBitmap* Bitmap, bool AntiAlias, TObject* Sender, const TIEProgressEvent& OnProgress,
                    uint32_t Background, double Angle)
{
    if (!Bitmap || Bitmap->IsEmpty() || !std::isfinite(Angle))
        return false;
    if (Angle == 0)
        return true;
    const TIEPixelFormat F = Bitmap->GetPixelFormat();
    if (F == ie1g) {
        const TRGB C = PackedToTRGB(Background);
        return RotateBilevel(Bitmap, Angle, C.r != 0 && C.g != 0 && C.b != 0, Sender, OnProgress);
    }
    if (BytesPerPixel(F) == 0)
        return false;
    uint8_t Bg[16] = {};
    ColourToPixel(F, Background, Bitmap->GetPaletteBuffer(), Bitmap->GetPaletteCount(), Bg);
    return RotateByShears(Bitmap, AntiAlias, Bg, Angle, Sender, OnProgress);
}

bool RotateAnyAngle8(TIEBitmap* Bitmap, bool AntiAlias, uint8_t Background, double Angle)
{
    if (!Bitmap || Bitmap->IsEmpty())
        return false;
    const TIEPixelFormat F = Bitmap->GetPixelFormat();
    if (F != ie8g && F != ie8p)
        return false;
    if (!std::isfinite(Angle))
        return false;
    const uint8_t Bg[1] = {Background};
    return RotateByShears(Bitmap, AntiAlias && F == ie8g, Bg, Angle, nullptr, {});
}
