/*
 * Resizes grey and three-channel pictures of 8 or 16 bits per sample by adding up weighted areas.
 * The two entry points check the format, bring Dest to the same one and call InterpolateArea for
 * the sample type. That function has BuildSegments cut both axes, then walks the vertical segments
 * with the horizontal ones inside. Its state is four source rows held as doubles and one row of
 * sums, so target rows are finished and written one after another from the top.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/bitmap/iebitmap_access_scope.h"
#include "core/resample/resample_fast.h"
#include "core/resample/resample_progress.h"
#include "platform/system/rounding.h"

// Area-accumulating interpolation. Along each axis the boundaries of the
// source pixels (the integers) and of the target pixels (multiples of the
// source pixels per target pixel) cut the picture into segments; every
// segment adds its area times a sample to the target pixel it lies in, and
// a finished target row is divided by the target pixel's area. Shrinking
// directions sample the plain source pixel, which makes the result an exact
// area average; enlarging directions sample the bilinear or bicubic
// interpolation at the segment's end.

namespace {

// Boundaries of a source and a target pixel closer than this are one.
constexpr double SameBoundary = 1e-4;

// One segment of an axis: its length, the position of its end within its
// source pixel (1 when it ends on the pixel's boundary), the source pixel and
// the target pixel, and whether the target pixel ends with it.
struct TSegment {
    double Length;
    double Fraction;
    int32_t Source;
    int32_t Target;
    bool EndsTarget;
};

// Walks both sets of boundaries at once, stepping S, T or both with each segment. For 3 source and
// 2 target pixels Step is 1.5, and the segments are length 1 (source 0, target 0), 0.5 (source 1,
// target 0, Fraction 0.5), 0.5 (source 1, target 1) and 1 (source 2, target 1). Each target pixel
// thus receives a total length of 1.5. Both counts must be at least 1.
bool BuildSegments(std::vector<TSegment>& Segments, int32_t Source, int32_t Target)
{
    const double Step = double(Source) / double(Target);
    try {
        Segments.clear();
        Segments.reserve(size_t(Source) + size_t(Target) + 2);
        double Position = 0.0;
        int32_t S = 0;
        int32_t T = 0;
        while (T < Target) {
            const double SourceEnd = double(S) + 1.0;
            // The last target pixel ends at Source itself, not at a rounded product, so the
            // segments cover the axis exactly.
            const double TargetEnd = T + 1 == Target ? double(Source) : double(T + 1) * Step;
            TSegment Segment{};
            // Keeps the index inside the picture should S have stepped past the last source pixel.
            Segment.Source = std::min(S, Source - 1);
            Segment.Target = T;
            if (SourceEnd < TargetEnd - SameBoundary) {
                Segment.Length = SourceEnd - Position;
                Segment.Fraction = 1.0;
                Position = SourceEnd;
                ++S;
            } else if (SourceEnd <= TargetEnd + SameBoundary) {
                // The boundaries count as one, which avoids a sliver segment. Position takes the
                // target's edge, so a difference of up to 1e-4 goes into the next segment's length
                // and the lengths still add up to the whole axis.
                Segment.Length = TargetEnd - Position;
                Segment.Fraction = 1.0;
                Segment.EndsTarget = true;
                Position = TargetEnd;
                ++S;
                ++T;
            } else {
                Segment.Length = TargetEnd - Position;
                Segment.Fraction = TargetEnd - double(S);
                Segment.EndsTarget = true;
                Position = TargetEnd;
                ++T;
            }
            Segments.push_back(Segment);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Cubic convolution weight with parameter -1.
inline double CubicWeight(double X)
{
    X = std::fabs(X);
    if (X < 1.0)
        return X * X * X - 2.0 * X * X + 1.0;
    if (X < 2.0)
        return -X * X * X + 5.0 * X * X - 8.0 * X + 4.0;
    return 0.0;
}

// S1 and S2 enclose the position, T running from 0 at S1 to 1 at S2. At T = 0.5 the weights are
// -0.125, 0.625, 0.625 and -0.125, which add up to 1. The negative outer weights can overshoot:
// samples 0, 255, 255, 0 give 318.75, which the clamp brings back to 255.
inline double CubicInterpolate(double S0, double S1, double S2, double S3, double T, double Max)
{
    const double V = CubicWeight(T + 1.0) * S0 + CubicWeight(T) * S1 + CubicWeight(T - 1.0) * S2 +
                     CubicWeight(T - 2.0) * S3;
    return std::clamp(V, 0.0, Max);
}

// T is the type of one sample and Channels the number of samples per pixel; both bitmaps must
// already have that layout, since rows are read and written as plain arrays of T. An empty source
// or target counts as success with nothing done.
template <typename T>
bool InterpolateArea(TIEBitmap* Source, TIEBitmap* Dest, int32_t Channels, bool Bicubic,
                     const TIEProgressEvent& OnProgress, TObject* Sender)
{
    const int32_t W = Source->GetWidth();
    const int32_t H = Source->GetHeight();
    const int32_t W2 = Dest->GetWidth();
    const int32_t H2 = Dest->GetHeight();
    if (W <= 0 || H <= 0 || W2 <= 0 || H2 <= 0)
        return true;
    const double Max = sizeof(T) == 1 ? 255.0 : 65535.0;
    const double GX = double(W) / W2;
    const double GY = double(H) / H2;
    // An axis of unchanged size has a ratio of 1 and takes plain samples, so its pixels are not
    // blended with their neighbours.
    const bool AcrossInterp = GX < 1.0;
    const bool DownInterp = GY < 1.0;
    // The weights reaching one target pixel add up to this. From 3 x 3 to 2 x 2 it is 1.5 x 1.5 =
    // 2.25, so an even picture of value 100 sums to 225 and comes out as 100 again.
    const double Area = GX * GY;

    // These buffers get their full size before the first target row is written, so running out of
    // memory here cannot leave a half-written picture.
    std::vector<TSegment> Across, Down;
    // Source rows current - 1 .. current + 2 (edges repeated), as doubles.
    std::vector<double> Rows[4];
    std::vector<double> Accumulator;
    std::vector<T> Out;
    try {
        if (!BuildSegments(Across, W, W2) || !BuildSegments(Down, H, H2))
            return false;
        for (auto& R : Rows)
            R.resize(size_t(W) * size_t(Channels));
        Accumulator.assign(size_t(W2) * size_t(Channels), 0.0);
        Out.resize(size_t(W2) * size_t(Channels));
    } catch (const std::bad_alloc&) {
        Dest->FreeImage(true);
        return false;
    }
    TAccessModeScope SourceMode(Source, ieaRead);
    TAccessModeScope DestMode(Dest, ieaWrite);
    // Copies the samples out, so no row pointer is kept beyond the call. Clamping Y is what
    // repeats the top and bottom rows.
    auto Load = [&](int32_t Slot, int32_t Y) {
        Y = std::clamp(Y, 0, H - 1);
        const T* Row = reinterpret_cast<const T*>(Source->GetScanline(Y));
        std::vector<double>& D = Rows[Slot];
        for (size_t K = 0; K < D.size(); ++K)
            D[K] = double(Row[K]);
    };
    int32_t Loaded = -1;
    TProgressSteps Progress(OnProgress, Sender);
    const int32_t C = Channels;
    for (const TSegment& V : Down) {
        // When enlarging, several segments in a row lie in the same source row, and the four
        // loaded rows serve them all. Loaded starts at -1, which is no row number, so the first
        // segment loads them.
        if (V.Source != Loaded) {
            for (int32_t Slot = 0; Slot < 4; ++Slot)
                Load(Slot, V.Source - 1 + Slot);
            Loaded = V.Source;
        }
        const double P = V.Fraction;
        const double HY = V.Length;
        const std::vector<double>& Prev = Rows[0];
        const std::vector<double>& Cur = Rows[1];
        const std::vector<double>& Next = Rows[2];
        const std::vector<double>& After = Rows[3];
        for (const TSegment& S : Across) {
            const double Weight = S.Length * HY;
            const int32_t X = S.Source;
            const int32_t XL = std::max(X - 1, 0);
            const int32_t XR = std::min(X + 1, W - 1);
            const int32_t XRR = std::min(X + 2, W - 1);
            // The sample is taken at the segment's end, where a Fraction of 1 means the next
            // pixel. With bilinear weights a row of 0 and 100 enlarged to four pixels becomes 50,
            // 100, 100, 100, the last column being repeated through XR.
            const double Q = S.Fraction;
            double* Acc = Accumulator.data() + int64_t(S.Target) * C;
            for (int32_t Ch = 0; Ch < C; ++Ch) {
                auto At = [&](const std::vector<double>& Row, int32_t Column) { return Row[size_t(Column) * C + Ch]; };
                double Sample;
                // Each axis is treated by its own direction: a picture made wider but lower
                // interpolates across and averages down.
                if (!AcrossInterp && !DownInterp) {
                    Sample = At(Cur, X);
                } else if (AcrossInterp && !DownInterp) {
                    Sample = Bicubic ? CubicInterpolate(At(Cur, XL), At(Cur, X), At(Cur, XR), At(Cur, XRR), Q, Max)
                                     : (1.0 - Q) * At(Cur, X) + Q * At(Cur, XR);
                } else if (!AcrossInterp) {
                    Sample = Bicubic ? CubicInterpolate(At(Prev, X), At(Cur, X), At(Next, X), At(After, X), P, Max)
                                     : (1.0 - P) * At(Cur, X) + P * At(Next, X);
                } else if (Bicubic) {
                    double Across4[4];
                    const std::vector<double>* Four[4] = {&Prev, &Cur, &Next, &After};
                    // Each of the four rows is interpolated across, clamped and rounded to a whole
                    // sample before the vertical step. Leaving out the rounding would change some
                    // results.
                    for (int32_t K = 0; K < 4; ++K)
                        Across4[K] = double(Round(
                            CubicInterpolate(At(*Four[K], XL), At(*Four[K], X), At(*Four[K], XR), At(*Four[K], XRR), Q, Max)));
                    Sample = CubicInterpolate(Across4[0], Across4[1], Across4[2], Across4[3], P, Max);
                } else {
                    Sample = (1.0 - P) * ((1.0 - Q) * At(Cur, X) + Q * At(Cur, XR)) +
                             P * ((1.0 - Q) * At(Next, X) + Q * At(Next, XR));
                }
                Acc[Ch] += Weight * Sample;
            }
        }
        // A target row may be made of many vertical segments; it is complete only at the one that
        // ends it.
        if (V.EndsTarget) {
            for (size_t K = 0; K < Out.size(); ++K)
                Out[K] = T(std::clamp(Round(Accumulator[K] / Area), 0, int32_t(Max)));
            std::memcpy(Dest->GetScanline(V.Target), Out.data(), Out.size() * sizeof(T));
            // The sums must start from zero again, or this row would leak into the next.
            std::fill(Accumulator.begin(), Accumulator.end(), 0.0);
            Progress.Report(Trunc(double(V.Target + 1) / H2 * 100.0));
        }
    }
    return true;
}

// SetPixelFormat is called only when the formats differ. False means the change failed, and both
// callers then empty Dest and answer false.
bool SameFormatTarget(TIEBitmap* Source, TIEBitmap* Dest)
{
    const TIEPixelFormat Format = Source->GetPixelFormat();
    return Dest->GetPixelFormat() == Format || Dest->SetPixelFormat(Format);
}

}  // namespace

// True does not prove that a resize took place: null pointers, a bitmap given as its own target
// and formats other than ie8g and ie24RGB also answer true, with Dest untouched. Source and Dest
// must differ because target rows are written while source rows are still to be read.
bool ResampleInterp8(TIEBitmap* Source, TIEBitmap* Dest, bool Bicubic, const TIEProgressEvent& OnProgress,
                     TObject* Sender)
{
    if (!Source || !Dest || Source == Dest)
        return true;
    const TIEPixelFormat Format = Source->GetPixelFormat();
    if (Format != ie8g && Format != ie24RGB)
        return true;
    if (!SameFormatTarget(Source, Dest)) {
        Dest->FreeImage(true);
        return false;
    }
    return InterpolateArea<uint8_t>(Source, Dest, Format == ie8g ? 1 : 3, Bicubic, OnProgress, Sender);
}

// Follows the same rules as ResampleInterp8, for ie16g and ieRGB48. The sample type passed on also
// sets the upper limit of 65535.
bool ResampleInterp16(TIEBitmap* Source, TIEBitmap* Dest, bool Bicubic, const TIEProgressEvent& OnProgress,
                      TObject* Sender)
{
    if (!Source || !Dest || Source == Dest)
        return true;
    const TIEPixelFormat Format = Source->GetPixelFormat();
    if (Format != ie16g && Format != ieRGB48)
        return true;
    if (!SameFormatTarget(Source, Dest)) {
        Dest->FreeImage(true);
        return false;
    }
    return InterpolateArea<uint16_t>(Source, Dest, Format == ie16g ? 1 : 3, Bicubic, OnProgress, Sender);
}
