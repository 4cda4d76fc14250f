#include "processing/transitions/transition_effects_blits.h"

#include <algorithm>
#include <cstring>

#include "core/parallel/work_pool.h"
#include "platform/graphics/bitmap.h"

namespace {

using TPixels = TFrameBlits::TPixels;

bool Is24Bit(const TBitmap& Bitmap)
{
    return Bitmap.GetPixelFormat() == pf24bit && !Bitmap.Empty();
}

TPixels RowsOf(TBitmap& Bitmap)
{
    TPixels P;
    if (!Is24Bit(Bitmap))
        return P;
    P.Width = Bitmap.Width();
    P.Height = Bitmap.Height();
    P.Rows.resize(size_t(P.Height));
    for (int32_t Y = 0; Y < P.Height; ++Y)
        P.Rows[size_t(Y)] = Bitmap.ScanLine(Y);
    return P;
}

TRect BoundsOf(const TBitmap& Bitmap)
{
    return Is24Bit(Bitmap) ? TRect{0, 0, Bitmap.Width(), Bitmap.Height()} : TRect{};
}

// The source pixels that destination pixel I of D (0 <= I < D) reads when
// S source pixels are stretched over D: the whole span that falls on it
// when shrinking (averaged), the pixel under its centre when growing.
struct TSpan {
    int32_t Start;
    int32_t Length;
};
TSpan SpanOf(int64_t I, int64_t S, int64_t D)
{
    if (S >= D) {
        const int64_t A = I * S / D;
        const int64_t B = (I + 1) * S / D;
        return {int32_t(A), int32_t(B - A)};
    }
    return {int32_t((2 * I + 1) * S / (2 * D)), 1};
}

// The rounded average Sum / N of N bytes. A span holds one or two lengths
// (the floor and the ceiling of the ratio), so the multiplier standing in
// for the division is made again only when N changes. With N below 65536
// the product is exact: Sum + N / 2 < 256 N, so the error of the rounded-up
// multiplier stays below 1 / N.
class TDivider {
public:
    void By(uint64_t N)
    {
        if (N == FN)
            return;
        FN = N;
        FMultiplier = N < 65536 ? ((uint64_t(1) << 40) + N - 1) / N : 0;
    }
    uint8_t operator()(uint64_t Sum) const
    {
        const uint64_t X = Sum + FN / 2;
        return uint8_t(FMultiplier != 0 ? (X * FMultiplier) >> 40 : X / FN);
    }

private:
    uint64_t FN = 0;
    uint64_t FMultiplier = 0;
};

// Below this many destination pixels a stretch stays on the calling thread.
constexpr int64_t ParallelStretchPixels = 256 * 1024;

}  // namespace

TFrameBlits::TFrameBlits(TBitmap& Frame, TBitmap& From, TBitmap& To)
    : FFrame(Frame), FFrom(From), FTo(To), FTarget(RowsOf(Frame))
{
}

TPixels TFrameBlits::SourceRows(TTransitionPicture Source, const TRect& Area)
{
    switch (Source) {
    case TTransitionPicture::From:
        return RowsOf(FFrom);
    case TTransitionPicture::To:
        return RowsOf(FTo);
    case TTransitionPicture::Frame:
        break;
    }
    // The frame reads from a copy of the rows it is about to overwrite.
    TPixels P;
    P.Width = FTarget.Width;
    P.Height = FTarget.Height;
    P.Rows.assign(size_t(P.Height), nullptr);
    const size_t Stride = size_t(P.Width) * 3;
    FSnapshot.resize(Stride * size_t(Area.Height()));
    for (int32_t Y = Area.Top; Y < Area.Bottom; ++Y) {
        uint8_t* Copy = FSnapshot.data() + Stride * size_t(Y - Area.Top);
        std::memcpy(Copy, FTarget.Rows[size_t(Y)], Stride);
        P.Rows[size_t(Y)] = Copy;
    }
    return P;
}

void TFrameBlits::Copy(TTransitionPicture Source, const TRect& SourceRect, int32_t DestX, int32_t DestY)
{
    if (FTarget.Rows.empty() || IsRectEmpty(SourceRect))
        return;
    const TRect SourceBounds = Source == TTransitionPicture::Frame ? FTarget.Bounds()
                               : Source == TTransitionPicture::From ? BoundsOf(FFrom)
                                                                    : BoundsOf(FTo);
    // Cut the source to its picture, then the destination to the frame,
    // moving the other rectangle along each time.
    TRect Src;
    if (!IntersectRect(Src, SourceRect, SourceBounds))
        return;
    const int64_t DX = int64_t(DestX) - SourceRect.Left;
    const int64_t DY = int64_t(DestY) - SourceRect.Top;
    const TRect Target = FTarget.Bounds();
    const int64_t Left = std::max<int64_t>(Src.Left + DX, Target.Left);
    const int64_t Top = std::max<int64_t>(Src.Top + DY, Target.Top);
    const int64_t Right = std::min<int64_t>(Src.Right + DX, Target.Right);
    const int64_t Bottom = std::min<int64_t>(Src.Bottom + DY, Target.Bottom);
    if (Right <= Left || Bottom <= Top)
        return;
    const TRect Dst{int32_t(Left), int32_t(Top), int32_t(Right), int32_t(Bottom)};
    const TRect Read{int32_t(Left - DX), int32_t(Top - DY), int32_t(Right - DX), int32_t(Bottom - DY)};
    const TPixels From = SourceRows(Source, Read);
    if (From.Rows.empty())
        return;
    const size_t Bytes = size_t(Dst.Width()) * 3;
    for (int32_t Y = Dst.Top; Y < Dst.Bottom; ++Y)
        std::memmove(FTarget.Rows[size_t(Y)] + size_t(Dst.Left) * 3,
                     From.Rows[size_t(Y - Dst.Top + Read.Top)] + size_t(Read.Left) * 3, Bytes);
}

void TFrameBlits::Stretch(TTransitionPicture Source, const TRect& SourceRect, const TRect& Dest, bool FlipVertical,
                          bool FlipHorizontal)
{
    if (FTarget.Rows.empty() || IsRectEmpty(Dest))
        return;
    const TRect SourceBounds = Source == TTransitionPicture::Frame ? FTarget.Bounds()
                               : Source == TTransitionPicture::From ? BoundsOf(FFrom)
                                                                    : BoundsOf(FTo);
    TRect Src, Visible;
    if (!IntersectRect(Src, SourceRect, SourceBounds) || !IntersectRect(Visible, Dest, FTarget.Bounds()))
        return;
    const TPixels From = SourceRows(Source, Src);
    if (From.Rows.empty())
        return;

    // Where each visible column and row reads, worked out once.
    const int64_t DW = int64_t(Dest.Right) - Dest.Left, DH = int64_t(Dest.Bottom) - Dest.Top;
    std::vector<TSpan> Columns(size_t(Visible.Width()));
    bool SinglePixels = true;
    for (int32_t X = Visible.Left; X < Visible.Right; ++X) {
        int64_t I = int64_t(X) - Dest.Left;
        if (FlipHorizontal)
            I = DW - 1 - I;
        TSpan S = SpanOf(I, Src.Width(), DW);
        S.Start += Src.Left;
        SinglePixels = SinglePixels && S.Length == 1;
        Columns[size_t(X - Visible.Left)] = S;
    }
    auto RowSpan = [&](int32_t Y) {
        int64_t I = int64_t(Y) - Dest.Top;
        if (FlipVertical)
            I = DH - 1 - I;
        TSpan S = SpanOf(I, Src.Height(), DH);
        S.Start += Src.Top;
        return S;
    };

    auto DrawRows = [&](int64_t First, int64_t Last) {
        std::vector<uint64_t> Sums;
        TDivider Divide;
        for (int64_t Y = First; Y < Last; ++Y) {
            const TSpan R = RowSpan(int32_t(Y));
            uint8_t* Out = FTarget.Rows[size_t(Y)] + size_t(Visible.Left) * 3;
            const uint8_t* In = From.Rows[size_t(R.Start)];
            if (SinglePixels && R.Length == 1) {
                for (const TSpan& C : Columns) {
                    const uint8_t* P = In + size_t(C.Start) * 3;
                    *Out++ = P[0];
                    *Out++ = P[1];
                    *Out++ = P[2];
                }
                continue;
            }
            if (R.Length == 1) {
                // Shrinking across only: each span of one row averaged.
                for (const TSpan& C : Columns) {
                    const uint8_t* P = In + size_t(C.Start) * 3;
                    uint64_t B = 0, G = 0, Rd = 0;
                    for (int32_t K = 0; K < C.Length; ++K, P += 3) {
                        B += P[0];
                        G += P[1];
                        Rd += P[2];
                    }
                    Divide.By(uint64_t(C.Length));
                    *Out++ = Divide(B);
                    *Out++ = Divide(G);
                    *Out++ = Divide(Rd);
                }
                continue;
            }
            // Shrinking down (and maybe across): the spans of every row of
            // the row span summed, then averaged.
            Sums.assign(Columns.size() * 3, 0);
            for (int32_t SY = R.Start; SY < R.Start + R.Length; ++SY) {
                const uint8_t* Row = From.Rows[size_t(SY)];
                uint64_t* Sum = Sums.data();
                for (const TSpan& C : Columns) {
                    const uint8_t* P = Row + size_t(C.Start) * 3;
                    for (int32_t K = 0; K < C.Length; ++K, P += 3) {
                        Sum[0] += P[0];
                        Sum[1] += P[1];
                        Sum[2] += P[2];
                    }
                    Sum += 3;
                }
            }
            const uint64_t* Sum = Sums.data();
            for (const TSpan& C : Columns) {
                Divide.By(uint64_t(C.Length) * uint64_t(R.Length));
                *Out++ = Divide(Sum[0]);
                *Out++ = Divide(Sum[1]);
                *Out++ = Divide(Sum[2]);
                Sum += 3;
            }
        }
    };

    const int64_t Rows = Visible.Height();
    const int64_t Work = int64_t(Visible.Width()) * Rows;
    if (Work < ParallelStretchPixels) {
        DrawRows(Visible.Top, Visible.Bottom);
        return;
    }
    // Every row is written by exactly one slice from pixels no slice
    // writes, so any split gives the same frame.
    TIEWorkPool::Shared().ParallelFor(Rows, 32, [&](int64_t First, int64_t Last) {
        DrawRows(Visible.Top + First, Visible.Top + Last);
    });
}

void TFrameBlits::VerticalLine(int32_t X, int32_t Top, int32_t Bottom)
{
    if (X < 0 || X >= FTarget.Width)
        return;
    for (int32_t Y = std::max(Top, 0); Y < std::min(Bottom, FTarget.Height); ++Y)
        std::memset(FTarget.Rows[size_t(Y)] + size_t(X) * 3, 0, 3);
}
