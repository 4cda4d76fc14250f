// The variance-splitting histogram quantizer. After one pass over the
// picture it works on the 32,768 cells of the colour cube only, so its cost
// does not grow with the picture.

#include "core/convert/split_quantizer.h"

#include <algorithm>

#include "core/bitmap/iebitmap.h"
#include "core/bitmap/iebitmap_access_scope.h"
#include "platform/system/rounding.h"

namespace {

constexpr int32_t Bins = 32;

inline size_t CellOf(int32_t R, int32_t G, int32_t B)
{
    return size_t(R) * Bins * Bins + size_t(G) * Bins + size_t(B);
}

// Mean per channel and the variance, relative to the whole picture's pixel
// count so that boxes of different sizes compare.
void ComputeStatistics(TSplitBox& Box, int64_t TotalPixels)
{
    double Sum = 0;
    for (int c = 0; c < 3; ++c) {
        double SumJ = 0, SumJ2 = 0;
        for (int32_t j = Box.Low[c]; j < Box.High[c]; ++j) {
            SumJ += double(j) * double(Box.Hist[c][j]);
            SumJ2 += double(j) * j * double(Box.Hist[c][j]);
        }
        const double M = Box.Count > 0 ? SumJ / double(Box.Count) : 0;
        Box.Mean[c] = M;
        Sum += SumJ2 - M * M * double(Box.Count);
    }
    Box.Variance = TotalPixels > 0 ? Sum / double(TotalPixels) : 0;
}

// Bounds from the first to the last occupied bin of each channel.
void TightenBounds(TSplitBox& Box)
{
    for (int c = 0; c < 3; ++c) {
        int32_t Lo = 0, Hi = Bins - 1;
        while (Lo < Bins - 1 && Box.Hist[c][Lo] == 0)
            ++Lo;
        while (Hi > 0 && Box.Hist[c][Hi] == 0)
            --Hi;
        Box.Low[c] = Lo;
        Box.High[c] = std::max(Lo, Hi) + 1;
    }
}

// The last bin of the lower half when the box is cut on channel C; -1 when
// no cut is found. The score weighs the ratio of the two halves' counts by
// the squared distance between the mean and the running sum of the bins
// looked at.
int32_t FindCut(const TSplitBox& Box, int C)
{
    if (Box.High[C] - Box.Low[C] <= 1)
        return -1;
    const double Mean = Box.Mean[C];
    const int32_t T0 = std::clamp(Round((Box.Low[C] + Mean) / 2), 0, Bins - 1);
    const int32_t T1 = std::min(Round((Box.High[C] + Mean) / 2), Bins - 1);
    int64_t Below = 0;
    for (int32_t j = 0; j < T0; ++j)
        Below += Box.Hist[C][j];
    double S = 0, Best = -1;
    int32_t Cut = -1;
    for (int32_t t = T0; t <= T1; ++t) {
        Below += Box.Hist[C][t];
        if (Below >= Box.Count)
            break;
        S += double(Box.Hist[C][t]) * t / double(Box.Count);
        const double Score = double(Below) / double(Box.Count - Below) * (Mean - S) * (Mean - S);
        if (Score > Best) {
            Best = Score;
            Cut = t;
        }
    }
    return Cut;
}

// Cuts Box on channel C after bin Cut. False when a half would be empty.
bool SplitAt(const TSplitQuantizer& Q, const TSplitBox& Box, int C, int32_t Cut, TSplitBox& Lower,
             TSplitBox& Upper)
{
    Lower = TSplitBox{};
    int32_t Lo[3] = {Box.Low[0], Box.Low[1], Box.Low[2]};
    int32_t Hi[3] = {Box.High[0], Box.High[1], Box.High[2]};
    Hi[C] = Cut + 1;
    for (int32_t r = Lo[0]; r < Hi[0]; ++r)
        for (int32_t g = Lo[1]; g < Hi[1]; ++g)
            for (int32_t b = Lo[2]; b < Hi[2]; ++b) {
                const int64_t N = Q.Cube[CellOf(r, g, b)];
                if (N == 0)
                    continue;
                Lower.Hist[0][r] += N;
                Lower.Hist[1][g] += N;
                Lower.Hist[2][b] += N;
                Lower.Count += N;
            }
    if (Lower.Count == 0 || Lower.Count >= Box.Count)
        return false;
    Upper = TSplitBox{};
    for (int c = 0; c < 3; ++c)
        for (int32_t j = 0; j < Bins; ++j)
            Upper.Hist[c][j] = Box.Hist[c][j] - Lower.Hist[c][j];
    Upper.Count = Box.Count - Lower.Count;
    TightenBounds(Lower);
    TightenBounds(Upper);
    ComputeStatistics(Lower, Q.TotalPixels);
    ComputeStatistics(Upper, Q.TotalPixels);
    return true;
}

// Splits the box of largest variance once. False when no box is left to
// split.
bool SplitLargestBox(TSplitQuantizer& Q)
{
    size_t Index = 0;
    double Largest = 0;
    for (size_t i = 0; i < Q.Boxes.size(); ++i)
        if (Q.Boxes[i].Variance > Largest) {
            Largest = Q.Boxes[i].Variance;
            Index = i;
        }
    if (!(Largest > 0))
        return false;
    const TSplitBox Box = Q.Boxes[Index];
    TSplitBox BestLower, BestUpper, Lower, Upper;
    double BestSum = 0;
    bool Found = false;
    for (int c = 0; c < 3; ++c) {  // red, green, blue: the earlier wins ties
        const int32_t Cut = FindCut(Box, c);
        if (Cut < 0 || !SplitAt(Q, Box, c, Cut, Lower, Upper))
            continue;
        const double Sum = Lower.Variance + Upper.Variance;
        if (!Found || Sum < BestSum) {
            Found = true;
            BestSum = Sum;
            BestLower = Lower;
            BestUpper = Upper;
        }
    }
    if (!Found) {
        Q.Boxes[Index].Variance = 0;  // not chosen again
        return true;
    }
    Q.Boxes[Index] = BestLower;
    Q.Boxes.push_back(BestUpper);
    return true;
}

}  // namespace

std::unique_ptr<TSplitQuantizer> SplitQuantizerBuild(TIEBitmap* Bitmap, TRGB* Palette, int32_t NColors)
{
    if (!Bitmap || Bitmap->GetPixelFormat() != ie24RGB || Bitmap->IsEmpty() || NColors < 1)
        return nullptr;
    auto Q = std::make_unique<TSplitQuantizer>();
    Q->NColors = std::min(NColors, 256);
    Q->Cube.assign(size_t(Bins) * Bins * Bins, 0);
    Q->CellMap.assign(Q->Cube.size(), 0);
    const int32_t W = Bitmap->GetWidth(), H = Bitmap->GetHeight();
    Q->TotalPixels = int64_t(W) * H;

    TSplitBox First;
    {
        TAccessModeScope ReadOnly(Bitmap, ieaRead);
        for (int32_t y = 0; y < H; ++y) {
            const uint8_t* P = Bitmap->GetScanline(y);
            for (int32_t x = 0; x < W; ++x, P += 3) {
                const int32_t R = P[2] >> 3, G = P[1] >> 3, B = P[0] >> 3;
                ++Q->Cube[CellOf(R, G, B)];
                ++First.Hist[0][R];
                ++First.Hist[1][G];
                ++First.Hist[2][B];
            }
        }
    }
    First.Count = Q->TotalPixels;
    ComputeStatistics(First, Q->TotalPixels);
    Q->Boxes.reserve(size_t(Q->NColors));
    Q->Boxes.push_back(First);

    while (int32_t(Q->Boxes.size()) < Q->NColors && SplitLargestBox(*Q)) {
    }

    for (size_t k = 0; k < Q->Boxes.size(); ++k) {
        const TSplitBox& Box = Q->Boxes[k];
        Palette[k] = TRGB{uint8_t(Round(Box.Mean[2]) << 3), uint8_t(Round(Box.Mean[1]) << 3),
                          uint8_t(Round(Box.Mean[0]) << 3)};
        for (int32_t r = Box.Low[0]; r < Box.High[0]; ++r)
            for (int32_t g = Box.Low[1]; g < Box.High[1]; ++g)
                for (int32_t b = Box.Low[2]; b < Box.High[2]; ++b)
                    Q->CellMap[CellOf(r, g, b)] = uint8_t(k);
    }
    return Q;
}

int32_t SplitQuantizerColorIndex(const TSplitQuantizer& Q, TRGB Color)
{
    return Q.CellMap[CellOf(Color.r >> 3, Color.g >> 3, Color.b >> 3)];
}
