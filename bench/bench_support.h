#pragma once

// What the benchmarks share: the photo-like test picture, the clock, and
// medians of timings and of per-pair ratios (ours / peer, each pair timed
// back to back so that both sides see the same machine state).

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/bitmap/iebitmap.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/streams.h"

namespace bench {

// Fills Picture with a Width x Height ie24RGB picture of smooth gradients, a
// fine texture and sharp edges, so that no kernel has an easy picture; Seed
// picks the texture. The rows stay in memory (no temporary file).
inline void FillPhotoLike(TIEBitmap& Picture, int32_t Width, int32_t Height, uint32_t Seed)
{
    Picture.MinFileSize = INT64_MAX;
    Picture.Allocate(Width, Height, ie24RGB);
    for (int32_t Y = 0; Y < Height; ++Y) {
        uint8_t* Row = Picture.GetScanline(Y);
        for (int32_t X = 0; X < Width; ++X) {
            Seed = Seed * 1664525u + 1013904223u;
            const int32_t Noise = int32_t(Seed >> 28);
            const bool Edge = ((X / 250) + (Y / 250)) % 2 == 0;
            Row[3 * X] = uint8_t((X * 255 / Width + Noise) & 0xFF);
            Row[3 * X + 1] = uint8_t(128 + 100 * std::sin(X * 0.01) * std::cos(Y * 0.013));
            Row[3 * X + 2] = uint8_t(Edge ? 40 + Noise : 210 - Noise);
        }
    }
}

// A new picture of FillPhotoLike, for a benchmark's one shared source that
// lives as long as the program.
inline TIEBitmap* NewPhotoLike(int32_t Width, int32_t Height, uint32_t Seed)
{
    auto* P = new TIEBitmap;
    FillPhotoLike(*P, Width, Height, Seed);
    return P;
}

// The pixels of an ie24RGB picture as one block of rows, first row first
// (the layout the peers take from memory).
inline std::vector<uint8_t> PackedRows(TIEBitmap& Picture)
{
    const int32_t Width = Picture.GetWidth();
    const int32_t Height = Picture.GetHeight();
    std::vector<uint8_t> P(size_t(Width) * Height * 3);
    for (int32_t Y = 0; Y < Height; ++Y)
        std::copy_n(Picture.GetScanline(Y), size_t(Width) * 3, P.begin() + ptrdiff_t(Y) * Width * 3);
    return P;
}

// The median of V; 0 when V is empty.
inline double Median(std::vector<double> V)
{
    if (V.empty())
        return 0.0;
    std::sort(V.begin(), V.end());
    const size_t N = V.size();
    return N % 2 ? V[N / 2] : 0.5 * (V[N / 2 - 1] + V[N / 2]);
}

// Ours[i] / Peer[i] for every pair both sides have.
inline std::vector<double> PairRatios(const std::vector<double>& Ours, const std::vector<double>& Peer)
{
    std::vector<double> Ratios;
    for (size_t i = 0; i < std::min(Ours.size(), Peer.size()); ++i)
        Ratios.push_back(Ours[i] / Peer[i]);
    return Ratios;
}

// The milliseconds of each side, pair by pair.
struct TPairTimes {
    std::vector<double> Ours, Peer;
};

// One pair per iteration: both sides, the order alternating, so that a drift
// in the machine's state weighs on both alike; the iteration's time is the
// pair's. Without a Peer only ours runs. Reports the medians as ours_ms and
// PeerCounter.
inline void RunPairs(benchmark::State& State, TPairTimes& Sides, const std::function<double()>& Ours,
                     const std::function<double()>& Peer, const char* PeerCounter)
{
    int64_t Pair = 0;
    for (auto _ : State) {
        double O = 0, P = 0;
        if (Pair++ % 2 == 0) {
            O = Ours();
            P = Peer ? Peer() : 0;
        } else {
            P = Peer ? Peer() : 0;
            O = Ours();
        }
        Sides.Ours.push_back(O);
        if (Peer)
            Sides.Peer.push_back(P);
        State.SetIterationTime((O + P) / 1e3);
    }
    State.counters["ours_ms"] = Median(Sides.Ours);
    if (Peer)
        State.counters[PeerCounter] = Median(Sides.Peer);
}

// Ends a report line: the median of the per-pair ratios against Peer, when
// there are pairs.
inline void PrintPairRatio(const TPairTimes& Sides, const char* Peer)
{
    const std::vector<double> Ratios = PairRatios(Sides.Ours, Sides.Peer);
    if (!Ratios.empty())
        std::printf("; ours / %s, median of the pairs: %.3f", Peer, Median(Ratios));
    std::printf("\n");
}

// Takes "--pairs N" (at least 1) out of the command line before the
// benchmark library reads it; Default without it.
inline int TakePairsOption(int& argc, char** argv, int Default)
{
    int Pairs = Default;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--pairs") {
            Pairs = std::max(1, std::atoi(argv[i + 1]));
            for (int k = i; k + 2 <= argc; ++k)
                argv[k] = argv[k + 2];
            argc -= 2;
            break;
        }
    return Pairs;
}

// Registers a benchmark of Pairs alternating pairs that reports its own
// (manual) times in milliseconds.
inline void RegisterPairs(const char* Name, void (*Function)(benchmark::State&), int Pairs)
{
    benchmark::RegisterBenchmark(Name, Function)->Iterations(Pairs)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// An encoded input kept as $QUIRE_BENCH_INPUTS/Name when that variable
// names a folder, so that the peer tools can be timed on the same bytes.
inline void KeepInput(const std::string& Name, const std::vector<uint8_t>& Bytes)
{
    if (const char* Dir = std::getenv("QUIRE_BENCH_INPUTS"))
        std::ofstream(std::string(Dir) + "/" + Name, std::ios::binary)
            .write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
}

// What a memory stream holds.
inline std::vector<uint8_t> StreamBytes(TMemoryStream& Stream)
{
    const auto* P = static_cast<const uint8_t*>(Stream.Memory());
    return std::vector<uint8_t>(P, P + Stream.GetSize());
}

// One decode of File by a codec's stream decoder into a bitmap kept in
// memory; true when it ran through and gave a picture Width wide.
template <typename TDecode>
bool DecodeFromMemory(const std::vector<uint8_t>& File, int32_t Width, TDecode Decode)
{
    TIEMemStream In(File.data(), int64_t(File.size()));
    TIEBitmap Bitmap;
    Bitmap.MinFileSize = INT64_MAX;
    TIOParamsVals Params(nullptr);
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    Decode(&In, &Bitmap, Params, Progress);
    benchmark::DoNotOptimize(Bitmap.GetScanline(0));
    return !Aborting && Bitmap.GetWidth() == Width;
}

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point A, Clock::time_point B)
{
    return std::chrono::duration<double>(B - A).count();
}

}  // namespace bench
