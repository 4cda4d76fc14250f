// NeuQuant colour quantization (after Anthony Dekker's network). The
// arithmetic is integer throughout, so a picture always gives the same
// palette.

#include "core/convert/neuquant.h"

#include <algorithm>
#include <cstdlib>

#include "core/bitmap/iebitmap.h"
#include "core/bitmap/iebitmap_access_scope.h"
#include "platform/system/rounding.h"

namespace {

constexpr int32_t NetBiasShift = 4;         // colours are kept times 16
constexpr int32_t Cycles = 100;             // learning decays 100 times
constexpr int32_t IntBiasShift = 16;        // bias and frequency are fixed point
// A frequency or bias of 65536 stands for 1.0. The frequencies start at IntBias / NetSize, so
// together they begin at about that value.
constexpr int32_t IntBias = 1 << IntBiasShift;
constexpr int32_t GammaShift = 10;
constexpr int32_t BetaShift = 10;
constexpr int32_t Beta = IntBias >> BetaShift;                            // 64
constexpr int32_t BetaGamma = IntBias << (GammaShift - BetaShift);        // 65536
constexpr int32_t RadiusBiasShift = 6;
constexpr int32_t RadiusDec = 30;
constexpr int32_t AlphaBiasShift = 10;
constexpr int32_t InitAlpha = 1 << AlphaBiasShift;                        // 1024
constexpr int32_t RadBias = 1 << 8;
constexpr int32_t AlphaRadBias = 1 << (AlphaBiasShift + 8);               // 262144

// Steps through the picture that are unlikely to fall in step with its
// rows: the first of these primes that does not divide the byte count.
int32_t SampleStep(int64_t ByteCount)
{
    // The step moves a pixel position, yet testing the byte count is equivalent: it is three times
    // the pixel count, and none of these primes is 3. A 499 x 10 picture has 14970 bytes, which
    // 499 divides, so 491 is used.
    for (int32_t Prime : {499, 491, 487})
        if (ByteCount % Prime != 0)
            return Prime;
    return 503;
}

// Turns the radius, kept times 64, into whole neurons. A radius of 1 would reach no neighbour, as
// AlterNeighbours stops at Rad - 1, so it counts as 0 and Learn skips that call.
int32_t WorkingRadius(int32_t Radius)
{
    const int32_t Rad = Radius >> RadiusBiasShift;
    return Rad <= 1 ? 0 : Rad;
}

// Stores the pull on a neuron j places from the winner, falling with the square of the distance.
// With Rad 32 and Alpha 1024, place 16 gets 1024 * 192 = 196608, three quarters of AlphaRadBias.
// Rad 0 runs no iteration, so nothing divides by zero. The table depends on both arguments and
// must be rebuilt when either changes.
void ComputeRadPower(TNeuQuant& N, int32_t Rad, int32_t Alpha)
{
    for (int32_t j = 0; j < Rad; ++j)
        N.RadPower[size_t(j)] = Alpha * (((Rad * Rad - j * j) * RadBias) / (Rad * Rad));
}

// Finds the neuron nearest to the colour and the winner of the biased
// distance, and ages every neuron's frequency and bias on the way. The bias
// is shifted as an unsigned 32-bit value: a negative bias subtracts a large
// amount, which lets a neuron that was just nearest win the biased contest.
int32_t Contest(TNeuQuant& N, int32_t B, int32_t G, int32_t R)
{
    int64_t BestD = INT32_MAX, BestBiasD = INT32_MAX;
    int32_t BestPos = 0, BestBiasPos = 0;
    for (int32_t i = 0; i < N.NetSize; ++i) {
        const auto& P = N.Network[size_t(i)];
        const int64_t Dist = std::abs(P[0] - B) + std::abs(P[1] - G) + std::abs(P[2] - R);
        if (Dist < BestD) {
            BestD = Dist;
            BestPos = i;
        }
        // The shift by 12 brings the bias to the scale of the colours. One win from zero leaves a
        // bias of -65536, which shifts to 1048560, far above the largest distance of 12240.
        const int64_t BiasDist = Dist - int64_t(uint32_t(N.Bias[size_t(i)]) >> (IntBiasShift - NetBiasShift));
        if (BiasDist < BestBiasD) {
            BestBiasD = BiasDist;
            BestBiasPos = i;
        }
        // Frequencies below 1024 lose nothing, because the shift gives 0. With 256 neurons each
        // starts at 256 and must be nearest 12 times before it decays.
        const int32_t BetaFreq = N.Freq[size_t(i)] >> BetaShift;
        N.Freq[size_t(i)] -= BetaFreq;
        // The sum is formed in uint32_t so that it wraps; overflow in signed arithmetic would be
        // undefined.
        N.Bias[size_t(i)] = int32_t(uint32_t(N.Bias[size_t(i)]) + (uint32_t(BetaFreq) << GammaShift));
    }
    // The nearest neuron is charged here, while the caller trains the winner of the biased
    // contest. The two may differ.
    N.Freq[size_t(BestPos)] += Beta;
    N.Bias[size_t(BestPos)] = int32_t(uint32_t(N.Bias[size_t(BestPos)]) - uint32_t(BetaGamma));
    return BestBiasPos;
}

// Moves neuron I toward the colour by Alpha / 1024 of the difference
// (integer division truncating toward zero).
void AlterSingle(TNeuQuant& N, int32_t Alpha, int32_t I, int32_t B, int32_t G, int32_t R)
{
    auto& P = N.Network[size_t(I)];
    // Alpha starts equal to InitAlpha, so the first sample puts its winner exactly on the colour.
    // Alpha never exceeds that value, so a neuron cannot overshoot and stays within 0..4080.
    P[0] -= int32_t(int64_t(Alpha) * (P[0] - B) / InitAlpha);
    P[1] -= int32_t(int64_t(Alpha) * (P[1] - G) / InitAlpha);
    P[2] -= int32_t(int64_t(Alpha) * (P[2] - R) / InitAlpha);
}

// Moves the neighbours of neuron I, 1 .. Rad - 1 places away on both sides,
// by their radius power.
void AlterNeighbours(TNeuQuant& N, int32_t Rad, int32_t I, int32_t B, int32_t G, int32_t R)
{
    // Both bounds are exclusive, hence -1 and NetSize at the ends of the network.
    const int32_t Lo = std::max(I - Rad, -1);
    const int32_t Hi = std::min(I + Rad, N.NetSize);
    int32_t j = I + 1, k = I - 1, m = 1;
    auto Move = [&](int32_t Index, int64_t A) {
        auto& P = N.Network[size_t(Index)];
        P[0] -= int32_t(A * (P[0] - B) / AlphaRadBias);
        P[1] -= int32_t(A * (P[1] - G) / AlphaRadBias);
        P[2] -= int32_t(A * (P[2] - R) / AlphaRadBias);
    };
    while (j < Hi || k > Lo) {
        // m is the distance from the winner, so one weight serves both sides. It starts at 1
        // because AlterSingle handles the winner itself, and it stays below Rad, inside the table.
        // Near an end of the network only one side goes on.
        const int64_t A = N.RadPower[size_t(m++)];
        if (j < Hi)
            Move(j++, A);
        if (k > Lo)
            Move(k--, A);
    }
}

void Learn(TNeuQuant& N, TIEBitmap* Bitmap)
{
    const int64_t Pixels = int64_t(N.Width) * N.Height;
    const int64_t ByteCount = Pixels * 3;
    N.SampleCount = ByteCount / (3 * int64_t(N.SamplingFactor));
    // Sparser sampling decays more slowly: factor 1 gives a divisor of 30, factor 30 gives 39.
    N.AlphaDec = 30 + (N.SamplingFactor - 1) / 3;
    // The minimum of 1 keeps the modulo below from dividing by zero when there are fewer than 100
    // samples.
    const int64_t Delta = std::max<int64_t>(N.SampleCount / Cycles, 1);
    int32_t Alpha = InitAlpha;
    int32_t Radius = N.InitRadius;
    int32_t Rad = WorkingRadius(Radius);
    ComputeRadPower(N, Rad, Alpha);
    const int64_t Step = SampleStep(ByteCount);
    int64_t Pos = 0;
    for (int64_t i = 0; i < N.SampleCount;) {
        // In a picture with fewer pixels than the step, the single subtraction below does not
        // bring Pos back into range, so the row is wrapped here.
        const int32_t Row = int32_t((Pos / N.Width) % N.Height);
        const uint8_t* P = Bitmap->GetScanline(Row) + (Pos % N.Width) * 3;
        const int32_t B = P[0] << NetBiasShift, G = P[1] << NetBiasShift, R = P[2] << NetBiasShift;
        const int32_t Winner = Contest(N, B, G, R);
        AlterSingle(N, Alpha, Winner, B, G, R);
        if (Rad > 0)
            AlterNeighbours(N, Rad, Winner, B, G, R);
        Pos += Step;
        if (Pos >= Pixels)
            Pos -= Pixels;
        ++i;
        if (i % Delta == 0) {
            // With 256 neurons and AlphaDec 30, the first decay takes Alpha from 1024 to 990 and
            // Radius from 2048 to 1980, so Rad drops from 32 to 30. Rad never grows, so RadPower,
            // sized for InitRad, is always long enough.
            Alpha -= Alpha / N.AlphaDec;
            Radius -= Radius / RadiusDec;
            Rad = WorkingRadius(Radius);
            ComputeRadPower(N, Rad, Alpha);
        }
    }
}

// Back to 8-bit colours; each neuron remembers its palette position.
void Unbias(TNeuQuant& N, TRGB* Palette)
{
    for (int32_t i = 0; i < N.NetSize; ++i) {
        auto& P = N.Network[size_t(i)];
        for (int c = 0; c < 3; ++c)
            P[size_t(c)] = std::clamp((P[size_t(c)] + (1 << (NetBiasShift - 1))) >> NetBiasShift, 0, 255);
        // Recorded before BuildGreenIndex reorders the neurons, as the lookup returns this value
        // and not the sorted position.
        P[3] = i;
        Palette[i] = TRGB{uint8_t(P[0]), uint8_t(P[1]), uint8_t(P[2])};
    }
}

// Sorts the network by green (selection sort) and indexes where each green
// value's search starts.
void BuildGreenIndex(TNeuQuant& N)
{
    int32_t PreviousCol = 0, StartPos = 0;
    for (int32_t i = 0; i < N.NetSize; ++i) {
        int32_t SmallPos = i;
        int32_t SmallVal = N.Network[size_t(i)][1];
        for (int32_t j = i + 1; j < N.NetSize; ++j)
            if (N.Network[size_t(j)][1] < SmallVal) {
                SmallPos = j;
                SmallVal = N.Network[size_t(j)][1];
            }
        if (SmallPos != i)
            std::swap(N.Network[size_t(i)], N.Network[size_t(SmallPos)]);
        if (SmallVal != PreviousCol) {
            // A green value that occurs points to the middle of its run, and absent values point
            // to the next higher green. For greens 10, 10, 10, 20 the entry for 10 is (0 + 3) >> 1
            // = 1, and those for 11 to 19 are 3.
            N.NetIndex[PreviousCol] = (StartPos + i) >> 1;
            for (int32_t j = PreviousCol + 1; j < SmallVal; ++j)
                N.NetIndex[j] = i;
            PreviousCol = SmallVal;
            StartPos = i;
        }
    }
    // The last run has no successor to close it, so it is closed here, and higher greens start at
    // the last neuron.
    N.NetIndex[PreviousCol] = (StartPos + N.MaxNetPos) >> 1;
    for (int32_t j = PreviousCol + 1; j < 256; ++j)
        N.NetIndex[j] = N.MaxNetPos;
}

}  // namespace

int32_t NeuQuantSamplingFactor(int32_t Width, int32_t Height, int32_t Quality)
{
    const double Pixels = double(Width) * double(Height);
    if (Quality == -1) {
        if (Pixels < 2000)
            return 1;
        // A 500 x 300 picture gives 1924000 / 148000 + 2 = 15. The limit of 30 is reached at
        // roughly 320,000 pixels.
        return std::clamp(Round((13 * Pixels - 26000) / 148000 + 2), 1, 30);
    }
    // Quality 100 gives 1, 50 gives 14 + 1 = 15 and 0 gives 30.
    return std::clamp(Trunc((100 - Quality) / 100.0 * 29) + 1, 1, 30);
}

std::unique_ptr<TNeuQuant> NeuQuantBuild(TIEBitmap* Bitmap, TRGB* Palette, int32_t Quality, int32_t NColors)
{
    if (!Bitmap || Bitmap->GetPixelFormat() != ie24RGB || Bitmap->IsEmpty() || NColors < 1)
        return nullptr;
    auto N = std::make_unique<TNeuQuant>();
    N->NetSize = std::min(NColors, 256);
    N->MaxNetPos = N->NetSize - 1;
    N->InitRad = N->NetSize >> 3;
    N->InitRadius = N->InitRad << RadiusBiasShift;
    N->Width = Bitmap->GetWidth();
    N->Height = Bitmap->GetHeight();
    N->SamplingFactor = NeuQuantSamplingFactor(N->Width, N->Height, Quality);
    N->Network.resize(size_t(N->NetSize));
    N->Bias.assign(size_t(N->NetSize), 0);
    N->Freq.assign(size_t(N->NetSize), IntBias / N->NetSize);
    // Below 16 neurons the working radius is 0 from the start, so only winners are moved.
    N->RadPower.assign(size_t(N->InitRad), 0);
    for (int32_t i = 0; i < N->NetSize; ++i) {
        // The network starts as an even grey ramp in times-16 units; with 256 neurons the steps
        // are 0, 16, up to 4080.
        const int32_t V = (i << (NetBiasShift + 8)) / N->NetSize;
        N->Network[size_t(i)] = {V, V, V, 0};
    }
    {
        TAccessModeScope ReadOnly(Bitmap, ieaRead);
        Learn(*N, Bitmap);
    }
    Unbias(*N, Palette);
    // Must follow Unbias: the index has 256 entries and needs 8-bit greens.
    BuildGreenIndex(*N);
    return N;
}

// Walks outward from the start position for this green, upward with i and downward with j. As the
// neurons are sorted by green, a side ends once its green difference alone reaches the best
// distance.
int32_t NeuQuantColorIndex(const TNeuQuant& N, TRGB Color)
{
    const int32_t B = Color.b, G = Color.g, R = Color.r;
    // Distances of 8-bit colours reach 765 at most, so the first neuron examined is always
    // accepted.
    int32_t BestD = 1000, Best = -1;
    int32_t i = N.NetIndex[G], j = i - 1;
    while (i < N.NetSize || j >= 0) {
        if (i < N.NetSize) {
            const auto& P = N.Network[size_t(i)];
            int32_t Dist = P[1] - G;
            if (Dist >= BestD)
                i = N.NetSize;
            else {
                ++i;
                // The difference can be negative, since the start position may hold a lower green.
                // Red is added only if green and blue together still beat the best.
                Dist = std::abs(Dist) + std::abs(P[0] - B);
                if (Dist < BestD) {
                    Dist += std::abs(P[2] - R);
                    if (Dist < BestD) {
                        BestD = Dist;
                        Best = P[3];
                    }
                }
            }
        }
        if (j >= 0) {
            const auto& P = N.Network[size_t(j)];
            int32_t Dist = G - P[1];
            if (Dist >= BestD)
                j = -1;
            else {
                --j;
                Dist = std::abs(Dist) + std::abs(P[0] - B);
                if (Dist < BestD) {
                    Dist += std::abs(P[2] - R);
                    if (Dist < BestD) {
                        BestD = Dist;
                        Best = P[3];
                    }
                }
            }
        }
    }
    return Best;
}
