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

}  // namespace

JpegRowCycle::JpegRowCycle(size_t RowBytes, int64_t FirstJudged)
    : FRowBytes(RowBytes), FFirstJudged(FirstJudged), FFirstWatched(FirstJudged - 2 * MaxPeriod),
      FHashes(size_t(2 * MaxPeriod), 0)
{
}

bool JpegRowCycle::Take(int64_t Y, const uint8_t* Row)
{
    if (Y < FFirstWatched)
        return true;
    if (Y < FFirstJudged) {
        if (FFirstSeen < 0)
            FFirstSeen = Y;
        FHashes[size_t(Y % (2 * MaxPeriod))] = RowHash(Row, FRowBytes);
        if (Y >= FFirstJudged - MaxPeriod) {
            if (FRows.empty())
                FRows.resize(size_t(MaxPeriod) * FRowBytes);
            std::memcpy(FRows.data() + size_t(Y % MaxPeriod) * FRowBytes, Row, FRowBytes);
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
    return std::memcmp(Row, FRows.data() + size_t(Source % MaxPeriod) * FRowBytes, FRowBytes) == 0;
}

// The shortest period P with which each of the last MaxPeriod watched rows
// repeats the row P above it (by hash, then byte for byte where both rows
// are held). Rows that were not watched repeat nothing.
void JpegRowCycle::SettlePeriod()
{
    FSettled = true;
    FPeriod = 0;
    if (FRows.empty() || FFirstSeen < 0)
        return;
    const int64_t Watched = FFirstSeen;
    const int64_t WindowStart = std::max(FFirstJudged - MaxPeriod, Watched);
    const auto Hash = [&](int64_t Y) { return FHashes[size_t(Y % (2 * MaxPeriod))]; };
    const auto Held = [&](int64_t Y) { return FRows.data() + size_t(Y % MaxPeriod) * FRowBytes; };
    for (int64_t P = 1; P <= MaxPeriod; ++P) {
        bool Repeats = WindowStart - P >= Watched;
        for (int64_t Y = WindowStart; Repeats && Y < FFirstJudged; ++Y)
            Repeats = Hash(Y) == Hash(Y - P) &&
                      (Y - P < WindowStart || std::memcmp(Held(Y), Held(Y - P), FRowBytes) == 0);
        if (Repeats) {
            FPeriod = P;
            return;
        }
    }
}
