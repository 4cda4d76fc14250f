/*
 * Does the arithmetic of the two-pass filter. BuildContributors turns a kernel and a scale, such
 * as CornerScale gives, into one run of neighbouring source pixels with weights for each target
 * pixel. FilterRow3 and FilterRow1 apply these lists along a row, while FilterColumns applies a
 * single list across several rows. The row loops only read the lists and write into buffers of the
 * caller, so threads can share lists but need their own Scratch and Target. ExpandBits turns rows
 * of single bits into bytes.
 */
#include "core/resample/resample_rows.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

#include "core/util/cpu_clones.h"

// The row loops are written on fixed-size float vectors (GCC vector
// extensions) and built twice, for the baseline processor and for AVX2 with
// FMA, the better one chosen when the program loads. Each target value is
// always summed in the same order, so the result does not depend on how the
// rows are shared among threads.

namespace {

typedef float v8sf __attribute__((vector_size(32)));
typedef float v4sf __attribute__((vector_size(16)));
typedef int32_t v8si __attribute__((vector_size(32)));
typedef uint8_t v8qu __attribute__((vector_size(8)));

#define QUIRE_ROW_CLONES QUIRE_CPU_CLONES

// Nearest integer (halves to even) of a value already clamped to 0 .. 255:
// adding 1.5 x 2^23 leaves the integer in the low mantissa bits.
constexpr float RoundingBias = 12582912.0f;
// The bit pattern of RoundingBias as a float. For 100.3 the sum rounds to 12583012, whose bits are
// 0x4B400064; taking this away leaves 0x64, which is 100.
constexpr int32_t RoundingBiasBits = 0x4B400000;

inline uint8_t ToByte(float X)
{
    // Kernels with negative lobes can sum to less than 0 or more than 255, and without the clamp
    // the cast to a byte would wrap round.
    X = X < 0.0f ? 0.0f : (X > 255.0f ? 255.0f : X);
    float Y = X + RoundingBias;
    int32_t Bits;
    std::memcpy(&Bits, &Y, 4);
    return uint8_t(Bits - RoundingBiasBits);
}

}  // namespace

// Maps the last target pixel onto the last source pixel: from 5 to 3 pixels the scale is 2 / 4 =
// 0.5, and targets 0, 1, 2 are centred on sources 0, 2, 4. With a single pixel on either side that
// formula would give a zero scale or divide by zero, so the plain ratio is used.
double CornerScale(int32_t Source, int32_t Target)
{
    if (Source == 1 || Target == 1)
        return double(Target) / double(Source);
    return double(Target - 1) / double(Source - 1);
}

// Answers false for a length below 1, a missing kernel or a scale that is not positive, NaN
// included. For the triangle kernel from 5 to 3 pixels, Scale is 0.5 and Width 2; target 1 has its
// centre at 2 and gets the weights 0.25, 0.5, 0.25, stored as Start 1 and Count 3.
bool BuildContributors(TContributors& Lists, int32_t SourceLength, int32_t TargetLength, double Scale,
                       const TResampleKernel& Kernel, bool WithWeights4)
{
    if (SourceLength < 1 || TargetLength < 1 || !Kernel.Filter || !(Scale > 0.0))
        return false;
    try {
        Lists.Start.assign(size_t(TargetLength), 0);
        Lists.Count.assign(size_t(TargetLength), 0);
        Lists.Offset.assign(size_t(TargetLength), 0);
        Lists.Weights.clear();
        Lists.Weights4.clear();
        Lists.MaxCount = 0;
        const bool Shrink = Scale < 1.0;
        // When shrinking, the kernel is stretched by 1 / Scale so that it takes in the source
        // pixels between target centres; when enlarging it keeps its own width.
        const double Width = Shrink ? Kernel.Support / Scale : Kernel.Support;
        const int64_t L = SourceLength;
        // Weights of one list by source index, merged where the mirror folds
        // two positions onto one pixel.
        std::vector<double> Dense;
        std::vector<std::pair<int64_t, double>> Taps;
        for (int32_t I = 0; I < TargetLength; ++I) {
            const double Center = double(I) / Scale;
            const int64_t Left = int64_t(std::floor(Center - Width));
            const int64_t Right = int64_t(std::ceil(Center + Width));
            // Folds positions outside the picture back in: -1 reads pixel 1, and L reads pixel L -
            // 1. The clamp catches a fold that overshoots a short row: with L = 2, position -5
            // becomes 5 and then 1.
            auto SourceIndex = [L](int64_t J) {
                if (J < 0)
                    J = -J;
                else if (J >= L)
                    J = 2 * L - 1 - J;
                return std::clamp<int64_t>(J, 0, L - 1);
            };
            Taps.clear();
            int64_t Low = L - 1;
            int64_t High = 0;
            double Sum = 0.0;
            for (int64_t J = Left; J <= Right; ++J) {
                const double X = Center - double(J);
                const double W = Shrink ? Kernel.Filter(X * Scale) * Scale : Kernel.Filter(X);
                if (W == 0.0)
                    continue;
                const int64_t Index = SourceIndex(J);
                Taps.emplace_back(Index, W);
                Low = std::min(Low, Index);
                High = std::max(High, Index);
                Sum += W;
            }
            // The threshold also covers weights that cancel out, which would otherwise mean
            // dividing by almost 0.
            if (Taps.empty() || std::fabs(Sum) < 1e-12) {
                // No kernel weight landed anywhere: take the nearest pixel.
                Taps.clear();
                Low = High = std::clamp<int64_t>(int64_t(std::llround(Center)), 0, L - 1);
                Taps.emplace_back(Low, 1.0);
                Sum = 1.0;
            }
            // With 5 pixels, the triangle kernel and a scale of 0.5, target 0 has weights 0.25,
            // 0.5, 0.25 at -1, 0, 1. Position -1 folds onto 1, so the merged list is 0.5, 0.5.
            Dense.assign(size_t(High - Low + 1), 0.0);
            for (const auto& [Index, W] : Taps)
                Dense[size_t(Index - Low)] += W;
            int64_t First = 0;
            int64_t Last = int64_t(Dense.size()) - 1;
            // Folded weights can cancel to 0, so zeros are trimmed at both ends, always leaving
            // one entry. Zeros inside stay, because the row loops read one unbroken run from
            // Start.
            while (First < Last && Dense[size_t(First)] == 0.0)
                ++First;
            while (Last > First && Dense[size_t(Last)] == 0.0)
                --Last;
            const int32_t Count = int32_t(Last - First + 1);
            Lists.Start[size_t(I)] = int32_t(Low + First);
            Lists.Count[size_t(I)] = Count;
            Lists.Offset[size_t(I)] = int64_t(Lists.Weights.size());
            Lists.MaxCount = std::max(Lists.MaxCount, Count);
            for (int64_t K = First; K <= Last; ++K)
                Lists.Weights.push_back(float(Dense[size_t(K)] / Sum));
        }
        // Repeats each weight four times, to match the four floats per pixel in FilterRow3, which
        // therefore needs lists built with this flag.
        if (WithWeights4) {
            Lists.Weights4.resize(Lists.Weights.size() * 4);
            for (size_t K = 0; K < Lists.Weights.size(); ++K)
                std::fill_n(Lists.Weights4.begin() + std::ptrdiff_t(K * 4), 4, Lists.Weights[K]);
        }
    } catch (const std::bad_alloc&) {
        // Drops whatever was built, so no partial lists remain.
        Lists = TContributors();
        return false;
    }
    return true;
}

// Scratch needs room for 4 x SourceWidth floats and Target for three bytes per list. SourceWidth
// must cover the source length the lists were built for, as Start and Count are not checked here.
QUIRE_ROW_CLONES
void FilterRow3(const uint8_t* Source, int32_t SourceWidth, const TContributors& Lists, float* Scratch,
                uint8_t* Target)
{
    // Pixels as four floats (blue, green, red, 0): one pixel is one half of
    // an eight-float vector, so two taps go in one multiply-add.
    for (int32_t X = 0; X < SourceWidth; ++X) {
        Scratch[4 * X] = Source[3 * X];
        Scratch[4 * X + 1] = Source[3 * X + 1];
        Scratch[4 * X + 2] = Source[3 * X + 2];
        Scratch[4 * X + 3] = 0.0f;
    }
    const int32_t Targets = int32_t(Lists.Start.size());
    const float* Weights4 = Lists.Weights4.data();
    for (int32_t I = 0; I < Targets; ++I) {
        const float* W = Weights4 + Lists.Offset[size_t(I)] * 4;
        const float* P = Scratch + int64_t(Lists.Start[size_t(I)]) * 4;
        const int32_t N = Lists.Count[size_t(I)];
        v8sf A0 = {0, 0, 0, 0, 0, 0, 0, 0};
        v8sf A1 = A0;
        int32_t K = 0;
        // Seven taps are taken as four here, then two, then one, so nothing is read beyond the
        // list's end.
        for (; K + 4 <= N; K += 4) {
            v8sf W0, P0, W1, P1;
            std::memcpy(&W0, W + 4 * K, 32);
            std::memcpy(&P0, P + 4 * K, 32);
            std::memcpy(&W1, W + 4 * K + 8, 32);
            std::memcpy(&P1, P + 4 * K + 8, 32);
            A0 += W0 * P0;
            A1 += W1 * P1;
        }
        if (K + 2 <= N) {
            v8sf W0, P0;
            std::memcpy(&W0, W + 4 * K, 32);
            std::memcpy(&P0, P + 4 * K, 32);
            A0 += W0 * P0;
            K += 2;
        }
        A0 += A1;
        // Lanes 0 to 2 and 4 to 6 hold the same three colours of different pixels, so the halves
        // are added together.
        v4sf Sum = {A0[0] + A0[4], A0[1] + A0[5], A0[2] + A0[6], 0.0f};
        if (K < N) {
            v4sf W0, P0;
            std::memcpy(&W0, W + 4 * K, 16);
            std::memcpy(&P0, P + 4 * K, 16);
            Sum += W0 * P0;
        }
        Target[3 * I] = ToByte(Sum[0]);
        Target[3 * I + 1] = ToByte(Sum[1]);
        Target[3 * I + 2] = ToByte(Sum[2]);
    }
}

// The one-channel counterpart: Scratch holds SourceWidth floats and the plain Weights are used, so
// lists built without Weights4 will do.
QUIRE_ROW_CLONES
void FilterRow1(const uint8_t* Source, int32_t SourceWidth, const TContributors& Lists, float* Scratch,
                uint8_t* Target)
{
    for (int32_t X = 0; X < SourceWidth; ++X)
        Scratch[X] = Source[X];
    const int32_t Targets = int32_t(Lists.Start.size());
    const float* Weights = Lists.Weights.data();
    for (int32_t I = 0; I < Targets; ++I) {
        const float* W = Weights + Lists.Offset[size_t(I)];
        const float* P = Scratch + Lists.Start[size_t(I)];
        const int32_t N = Lists.Count[size_t(I)];
        v8sf A = {0, 0, 0, 0, 0, 0, 0, 0};
        int32_t K = 0;
        for (; K + 8 <= N; K += 8) {
            v8sf W0, P0;
            std::memcpy(&W0, W + K, 32);
            std::memcpy(&P0, P + K, 32);
            A += W0 * P0;
        }
        // Eight lanes are folded in a fixed order and the remaining taps added singly; 11 taps
        // make one vector and three single steps.
        float Sum = ((A[0] + A[4]) + (A[1] + A[5])) + ((A[2] + A[6]) + (A[3] + A[7]));
        for (; K < N; ++K)
            Sum += W[K] * P[K];
        Target[I] = ToByte(Sum);
    }
}

// Rows and Weights hold Count entries each, the list of one target row. Bytes is the row's length
// in samples, whatever the channels, since every byte column is summed on its own.
QUIRE_ROW_CLONES
void FilterColumns(const uint8_t* const* Rows, const float* Weights, int32_t Count, int64_t Bytes, uint8_t* Target)
{
    // Columns in blocks that stay in the first-level cache while every row
    // is added in.
    constexpr int64_t Block = 512;
    v8sf Acc[Block / 8];
    for (int64_t C0 = 0; C0 < Bytes; C0 += Block) {
        // A row of 1030 bytes makes blocks of 512, 512 and 6; the last has no full vector and goes
        // through Tail alone.
        const int64_t N = std::min(Block, Bytes - C0);
        const int64_t Vectors = N / 8;
        // Acc is reused from block to block and has to be cleared each time.
        for (int64_t V = 0; V < Vectors; ++V)
            Acc[V] = v8sf{0, 0, 0, 0, 0, 0, 0, 0};
        float Tail[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        for (int32_t T = 0; T < Count; ++T) {
            const uint8_t* Row = Rows[T] + C0;
            const float W = Weights[T];
            for (int64_t V = 0; V < Vectors; ++V) {
                v8qu Q;
                std::memcpy(&Q, Row + 8 * V, 8);
                Acc[V] += W * __builtin_convertvector(Q, v8sf);
            }
            for (int64_t C = Vectors * 8; C < N; ++C)
                Tail[C - Vectors * 8] += W * float(Row[C]);
        }
        uint8_t* Out = Target + C0;
        const v8sf Zero = {0, 0, 0, 0, 0, 0, 0, 0};
        const v8sf Max = Zero + 255.0f;
        for (int64_t V = 0; V < Vectors; ++V) {
            v8sf X = Acc[V];
            // The same clamp and bias as ToByte, done on eight values, so vector columns and tail
            // columns round alike.
            X = X < Zero ? Zero : X;
            X = X > Max ? Max : X;
            X += RoundingBias;
            v8si Bits;
            std::memcpy(&Bits, &X, 32);
            Bits -= RoundingBiasBits;
            for (int L = 0; L < 8; ++L)
                Out[8 * V + L] = uint8_t(Bits[L]);
        }
        for (int64_t C = Vectors * 8; C < N; ++C)
            Out[C] = ToByte(Tail[C - Vectors * 8]);
    }
}

// The highest bit of a byte is the leftmost pixel: X = 10 tests Bits[1] with 0x20. Spare bits
// after Width are not looked at, and Bytes needs room for Width entries.
void ExpandBits(const uint8_t* Bits, int32_t Width, uint8_t* Bytes)
{
    for (int32_t X = 0; X < Width; ++X)
        Bytes[X] = (Bits[X >> 3] & (0x80 >> (X & 7))) ? 255 : 0;
}
