#include "codecs/jpeg/jpeg_row_cycle.h"

#include <algorithm>
#include <cstring>

namespace {

// FNV-1a over the row, eight bytes a step: the hashes only pick the period
// out of the watched rows; every judged row is compared byte for byte.
uint64_t RowHash(const uint8_t* Row, size_t Bytes)
{
    uint64_t Hash = 14695981039346656037ull;
    size_t i = 0;
    for (; i + 8 <= Bytes; i += 8) {
        uint64_t Word;
        std::memcpy(&Word, Row + i, 8);
        Hash = (Hash ^ Word) * 1099511628211ull;
    }
    for (; i < Bytes; ++i)
        Hash = (Hash ^ Row[i]) * 1099511628211ull;
    return Hash;
}

// The Z-array of S: Z[i] is the length of the longest common prefix of S
// and S from i on (Z[0] is left 0). Linear in the length of S.
std::vector<int64_t> PrefixMatches(const std::vector<uint64_t>& S)
{
    const int64_t N = int64_t(S.size());
    std::vector<int64_t> Z(size_t(N), 0);
    int64_t Left = 0, Right = 0;  // the rightmost match found: S[Left, Right) == S[0, Right - Left)
    for (int64_t i = 1; i < N; ++i) {
        int64_t Length = i < Right ? std::min(Right - i, Z[size_t(i - Left)]) : 0;
        while (i + Length < N && S[size_t(Length)] == S[size_t(i + Length)])
            ++Length;
        Z[size_t(i)] = Length;
        if (i + Length > Right) {
            Left = i;
            Right = i + Length;
        }
    }
    return Z;
}

}  // namespace

JpegRowCycle::JpegRowCycle(size_t RowBytes, int64_t FirstWatched, int64_t FirstJudged)
    : FRowBytes(RowBytes), FFirstWatched(FirstWatched), FFirstJudged(FirstJudged),
      FHalf(std::max<int64_t>(0, FirstJudged - FirstWatched) / 2),
      FHashes(size_t(std::max<int64_t>(0, FirstJudged - FirstWatched)), 0)
{
}

bool JpegRowCycle::Take(int64_t Y, const uint8_t* Row)
{
    if (Y < FFirstWatched)
        return true;
    if (Y < FFirstJudged) {
        if (FFirstSeen < 0)
            FFirstSeen = Y;
        FHashes[size_t(Y - FFirstWatched)] = RowHash(Row, FRowBytes);
        if (Y >= FFirstJudged - FHalf) {
            if (FRows.empty())
                FRows.resize(size_t(FHalf) * FRowBytes);
            std::memcpy(Held(Y), Row, FRowBytes);
        }
        return true;
    }
    if (!FSettled)
        SettlePeriod();
    if (FPeriod == 0)
        return false;
    // Row Y repeats the row of the last period before FirstJudged that
    // stands a whole number of periods above it.
    const int64_t CycleStart = FFirstJudged - FPeriod;
    const int64_t Source = CycleStart + (Y - CycleStart) % FPeriod;
    return std::memcmp(Row, Held(Source), FRowBytes) == 0;
}

// The shortest period P with which each of the last Half watched rows
// repeats the row P above it, Half being half the rows watched (of those
// given): at least one whole period is seen to come back. Read from the
// last row up, the rows are a sequence whose every one of the first Half
// entries equals the one P further on, which the Z-array tells for every P
// at once; the hashes pick P, and the rows held confirm it byte for byte.
// Rows that differ while their hashes agree are no clean cycle: no period.
void JpegRowCycle::SettlePeriod()
{
    FSettled = true;
    FPeriod = 0;
    if (FRows.empty() || FFirstSeen < 0)
        return;
    const int64_t Seen = FFirstJudged - FFirstSeen;
    const int64_t Half = std::min(FHalf, Seen / 2);
    if (Half < 1)
        return;
    std::vector<uint64_t> Upward(static_cast<size_t>(Seen));
    for (int64_t j = 0; j < Seen; ++j)
        Upward[size_t(j)] = FHashes[size_t(FFirstJudged - 1 - j - FFirstWatched)];
    const std::vector<int64_t> Matches = PrefixMatches(Upward);
    int64_t Period = 0;
    for (int64_t P = 1; P <= Half && Period == 0; ++P)
        if (Matches[size_t(P)] >= Half)
            Period = P;
    if (Period == 0)
        return;
    const int64_t FirstHeld = std::max(FFirstJudged - FHalf, FFirstSeen);
    for (int64_t Y = FFirstJudged - Half; Y < FFirstJudged; ++Y)
        if (Y - Period >= FirstHeld && std::memcmp(Held(Y), Held(Y - Period), FRowBytes) != 0)
            return;
    FPeriod = Period;
}
