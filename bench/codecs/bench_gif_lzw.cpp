// GIF LZW decoding and encoding of one 4000 x 4000 frame of 256 colours (a
// generated picture of smooth bands with noise and flat areas): our coder
// against giflib's (DGifSlurp / EGifPutLine on memory, the peer's own frame
// reading and writing with the LZW work in it). Peer and ours run in pairs,
// one right after the other with the order alternating, so that a drift in
// the machine's speed touches both sides of a pair; at the end the program
// prints each side's median and the median of the per-pair ratios
// ours / giflib.
//
// Options of its own: --pairs N (default 7).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "codecs/lzw/giflzw.h"
#include "core/streams/iestreams.h"
#include "platform/system/streams.h"

#ifdef QUIRE_HAVE_GIFLIB
#include <gif_lib.h>
#endif

namespace {

using bench::Median;

constexpr int32_t Side = 4000;
using Clock = std::chrono::steady_clock;

std::vector<uint8_t> MakeFrame()
{
    std::vector<uint8_t> F(size_t(Side) * Side);
    std::mt19937 Rng(4000);
    for (int32_t y = 0; y < Side; ++y)
        for (int32_t x = 0; x < Side; ++x) {
            uint8_t V;
            if ((x / 500 + y / 700) % 4 == 0)
                V = uint8_t(17 + (y / 350));  // flat areas
            else
                V = uint8_t((x / 9 + y / 13 + int32_t(Rng() % 5)) & 255);  // bands with noise
            F[size_t(y) * Side + size_t(x)] = V;
        }
    return F;
}

const std::vector<uint8_t>& Frame()
{
    static const std::vector<uint8_t> F = MakeFrame();
    return F;
}

std::vector<uint8_t> OurEncode()
{
    TMemoryStream S;
    std::vector<uint8_t> Copy = Frame();
    GifLzwEncode(&S, Side, Side, false, Copy.data(), 8);
    const auto* P = static_cast<const uint8_t*>(S.Memory());
    return std::vector<uint8_t>(P, P + S.GetSize());
}

const std::vector<uint8_t>& OurData()
{
    static const std::vector<uint8_t> D = OurEncode();
    return D;
}

#ifdef QUIRE_HAVE_GIFLIB
struct TMemory {
    const std::vector<uint8_t>* In = nullptr;
    size_t At = 0;
    std::vector<uint8_t> Out;
};

int ReadMemory(GifFileType* Gif, GifByteType* Buffer, int Count)
{
    auto* M = static_cast<TMemory*>(Gif->UserData);
    const size_t N = std::min(size_t(Count), M->In->size() - M->At);
    std::memcpy(Buffer, M->In->data() + M->At, N);
    M->At += N;
    return int(N);
}

int WriteMemory(GifFileType* Gif, const GifByteType* Buffer, int Count)
{
    auto* M = static_cast<TMemory*>(Gif->UserData);
    M->Out.insert(M->Out.end(), Buffer, Buffer + Count);
    return Count;
}

// A whole file by giflib, with a grey 256-entry table.
std::vector<uint8_t> GiflibEncode()
{
    TMemory M;
    M.Out.reserve(Frame().size());
    int Error = 0;
    GifFileType* Gif = EGifOpen(&M, WriteMemory, &Error);
    ColorMapObject* Map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i)
        Map->Colors[i] = GifColorType{GifByteType(i), GifByteType(i), GifByteType(i)};
    EGifPutScreenDesc(Gif, Side, Side, 8, 0, Map);
    EGifPutImageDesc(Gif, 0, 0, Side, Side, false, nullptr);
    std::vector<uint8_t> Copy = Frame();
    EGifPutLine(Gif, Copy.data(), int(Copy.size()));
    EGifCloseFile(Gif, &Error);
    GifFreeMapObject(Map);
    return M.Out;
}

const std::vector<uint8_t>& GiflibFile()
{
    static const std::vector<uint8_t> D = GiflibEncode();
    return D;
}

double GiflibDecodeMs()
{
    TMemory M;
    M.In = &GiflibFile();
    const auto Start = Clock::now();
    int Error = 0;
    GifFileType* Gif = DGifOpen(&M, ReadMemory, &Error);
    DGifSlurp(Gif);
    benchmark::DoNotOptimize(Gif->SavedImages[0].RasterBits[size_t(Side) * Side - 1]);
    DGifCloseFile(Gif, &Error);
    return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

double GiflibEncodeMs()
{
    const auto Start = Clock::now();
    const std::vector<uint8_t> Out = GiflibEncode();
    benchmark::DoNotOptimize(Out.data());
    return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}
#endif

double OurDecodeMs()
{
    std::vector<uint8_t> Pixels(size_t(Side) * Side);
    const auto Start = Clock::now();
    TIEMemStream S(OurData().data(), int64_t(OurData().size()));
    GifLzwDecode(&S, Side, Side, false, Pixels.data());
    benchmark::DoNotOptimize(Pixels.data());
    const double Ms = std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
    if (Pixels != Frame())
        std::fprintf(stderr, "our decoding differs from the frame\n");
    return Ms;
}

double OurEncodeMs()
{
    const auto Start = Clock::now();
    const std::vector<uint8_t> Out = OurEncode();
    benchmark::DoNotOptimize(Out.data());
    return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

using TSides = bench::TPairTimes;
TSides Decoding, Encoding;

void RunPairs(benchmark::State& State, TSides& Sides, double (*Ours)(), double (*Peer)())
{
    bench::RunPairs(State, Sides, Ours, Peer, "giflib_ms");
    State.SetBytesProcessed(int64_t(State.iterations()) * Side * Side);
}

#ifdef QUIRE_HAVE_GIFLIB
constexpr auto PeerDecode = GiflibDecodeMs;
constexpr auto PeerEncode = GiflibEncodeMs;
#else
constexpr double (*PeerDecode)() = nullptr;
constexpr double (*PeerEncode)() = nullptr;
#endif

void BM_GifLzwDecodePairs(benchmark::State& State)
{
    RunPairs(State, Decoding, OurDecodeMs, PeerDecode);
}

void BM_GifLzwEncodePairs(benchmark::State& State)
{
    RunPairs(State, Encoding, OurEncodeMs, PeerEncode);
}

void Report(const char* What, const TSides& S)
{
    std::printf("%s of %dx%d, %zu pairs: ours %.1f ms, giflib %.1f ms (medians)", What, Side, Side, S.Ours.size(),
                Median(S.Ours), Median(S.Peer));
    bench::PrintPairRatio(S, "giflib");
}

}  // namespace

int main(int argc, char** argv)
{
    const int Pairs = bench::TakePairsOption(argc, argv, 7);
    // Inputs are made before the timing starts.
    Frame();
    OurData();
#ifdef QUIRE_HAVE_GIFLIB
    GiflibFile();
    std::printf("coded sizes: ours %zu bytes, giflib %zu bytes\n", OurData().size(), GiflibFile().size());
#else
    std::printf("giflib not found at build time: only our side is timed\n");
#endif
    bench::RegisterPairs("GifLzwDecode/ours_vs_giflib", BM_GifLzwDecodePairs, Pairs);
    bench::RegisterPairs("GifLzwEncode/ours_vs_giflib", BM_GifLzwEncodePairs, Pairs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Report("GIF LZW decoding", Decoding);
    Report("GIF LZW encoding", Encoding);
    return 0;
}
