// PNG decoding and encoding of a 20-megapixel RGBA picture (5472 x 3648,
// photograph-like colour with an alpha ramp and a few transparent blocks):
// our codec against libpng called directly with the same settings (zlib
// level 6, the library's adaptive row filters, 8-bit RGBA). Our side
// decodes into a 24-bit bitmap with its alpha channel and encodes from the
// bitmap and an alpha mask; the peer decodes into, and encodes from, one
// blue-green-red-alpha buffer, as a program using libpng alone would. The
// difference is the codec's glue: the error frame, the stream hooks, the
// split of colour and alpha, the bitmap's allocation.
//
// Peer and ours run in pairs, one right after the other with the order
// alternating, so that a drift in the machine's speed touches both sides of
// a pair; at the end the program prints each side's median and the median
// of the per-pair ratios ours / libpng.
//
// Options of its own: --pairs N (default 7).

#include <benchmark/benchmark.h>

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_libpng_memory.h"
#include "bench/bench_support.h"
#include "codecs/png/pngfilt.h"
#include "codecs/png/pngfiltw.h"
#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "imaging/startup/library_startup.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"

namespace {

using bench::Median;

constexpr int32_t Width = 5472, Height = 3648;
constexpr int Level = 6;
using Clock = std::chrono::steady_clock;

uint8_t AlphaAt(int32_t X, int32_t Y)
{
    if ((X / 600 + Y / 500) % 5 == 0)
        return 0;
    return uint8_t(64 + (X * 191) / Width);
}

struct Inputs {
    std::unique_ptr<TIEBitmap> Picture;  // ie24RGB with its alpha channel
    std::unique_ptr<TIEMask> Mask;
    std::vector<uint8_t> Bgra;  // the same picture for the peer
    std::vector<uint8_t> File;  // written by libpng
};

// ---- The peer: libpng alone, on memory

std::vector<uint8_t> PeerEncode(const std::vector<uint8_t>& Bgra)
{
    bench::TMemoryPng M;
    M.Out.reserve(Bgra.size() / 2);
    png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop Info = png_create_info_struct(Png);
    if (setjmp(png_jmpbuf(Png))) {
        png_destroy_write_struct(&Png, &Info);
        std::fprintf(stderr, "libpng failed to encode\n");
        return {};
    }
    png_set_write_fn(Png, &M, bench::libpng_memory::Write, bench::libpng_memory::NoFlush);
    png_set_IHDR(Png, Info, Width, Height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(Png, Level);
    png_write_info(Png, Info);
    png_set_bgr(Png);
    for (int32_t Y = 0; Y < Height; ++Y)
        png_write_row(Png, Bgra.data() + size_t(Y) * Width * 4);
    png_write_end(Png, nullptr);
    png_destroy_write_struct(&Png, &Info);
    return M.Out;
}

double PeerEncodeMs(const Inputs& I)
{
    const auto Start = Clock::now();
    const std::vector<uint8_t> Out = PeerEncode(I.Bgra);
    benchmark::DoNotOptimize(Out.data());
    return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

double PeerDecodeMs(const Inputs& I)
{
    const auto Start = Clock::now();
    // A fresh picture each time, as a program reading files needs.
    std::unique_ptr<uint8_t[]> Pixels(new uint8_t[size_t(Width) * Height * 4]);
    bench::TMemoryPng M;
    M.In = &I.File;
    png_structp Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop Info = png_create_info_struct(Png);
    if (setjmp(png_jmpbuf(Png))) {
        png_destroy_read_struct(&Png, &Info, nullptr);
        std::fprintf(stderr, "libpng failed to decode\n");
        return 0;
    }
    png_set_read_fn(Png, &M, bench::libpng_memory::Read);
    png_read_info(Png, Info);
    png_set_bgr(Png);
    png_read_update_info(Png, Info);
    for (int32_t Y = 0; Y < Height; ++Y)
        png_read_row(Png, Pixels.get() + size_t(Y) * Width * 4, nullptr);
    png_read_end(Png, nullptr);
    png_destroy_read_struct(&Png, &Info, nullptr);
    benchmark::DoNotOptimize(Pixels.get());
    return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

const Inputs& TheInputs()
{
    static const Inputs I = [] {
        Inputs R;
        R.Picture = std::make_unique<TIEBitmap>(Width, Height, ie24RGB);
        TIEBitmap* Alpha = R.Picture->GetAlphaChannel();
        Alpha->Full = false;
        R.Bgra.resize(size_t(Width) * Height * 4);
        for (int32_t Y = 0; Y < Height; ++Y) {
            uint8_t* Row = R.Picture->GetScanline(Y);
            uint8_t* AlphaRow = Alpha->GetScanline(Y);
            uint8_t* Peer = R.Bgra.data() + size_t(Y) * Width * 4;
            for (int32_t X = 0; X < Width; ++X) {
                const double T = std::sin(X * 0.0071) * std::cos(Y * 0.0053);
                Row[X * 3 + 0] = uint8_t(128 + 100 * T);
                Row[X * 3 + 1] = uint8_t((int64_t(X) + Y) * 255 / (Width + Height));
                Row[X * 3 + 2] = uint8_t(((X * 7) ^ (Y * 3)) & 0x1F) + uint8_t(Y * 150 / Height);
                AlphaRow[X] = AlphaAt(X, Y);
                std::memcpy(Peer + X * 4, Row + X * 3, 3);
                Peer[X * 4 + 3] = AlphaRow[X];
            }
        }
        R.Mask = std::make_unique<TIEMask>();
        Alpha->CopyToMask(R.Mask.get());
        R.File = PeerEncode(R.Bgra);
        return R;
    }();
    return I;
}

double OurDecodeMs(const Inputs& I)
{
    const auto Start = Clock::now();
    TIEMemStream In(I.File.data(), int64_t(I.File.size()));
    TIEBitmap Bitmap;
    TIOParamsVals Params(nullptr);
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    PngDecodeStream(&In, &Bitmap, Params, Progress, false);
    benchmark::DoNotOptimize(Bitmap.GetScanline(0));
    const double Ms = std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
    if (Aborting || Bitmap.GetWidth() != Width || !Bitmap.HasAlphaChannel())
        std::fprintf(stderr, "our decoding failed\n");
    return Ms;
}

double OurEncodeMs(const Inputs& I)
{
    const auto Start = Clock::now();
    TMemoryStream Out;
    TIOParamsVals Params(nullptr);
    Params.PngCompression = Level;
    Params.PngFilter = 5;  // the library's adaptive choice, as the peer's
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    PngEncodeStream(&Out, I.Picture.get(), Params, Progress, I.Mask.get());
    benchmark::DoNotOptimize(Out.Memory());
    const double Ms = std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
    if (Aborting)
        std::fprintf(stderr, "our encoding failed\n");
    return Ms;
}

using TSides = bench::TPairTimes;
TSides Decoding, Encoding;

void RunPairs(benchmark::State& State, TSides& Sides, double (*Ours)(const Inputs&), double (*Peer)(const Inputs&))
{
    const Inputs& I = TheInputs();
    bench::RunPairs(State, Sides, [&] { return Ours(I); }, [&] { return Peer(I); }, "libpng_ms");
    State.SetItemsProcessed(int64_t(State.iterations()) * Width * Height);
}

void BM_PngDecodePairs(benchmark::State& State)
{
    RunPairs(State, Decoding, OurDecodeMs, PeerDecodeMs);
}

void BM_PngEncodePairs(benchmark::State& State)
{
    RunPairs(State, Encoding, OurEncodeMs, PeerEncodeMs);
}

void Report(const char* What, const TSides& S)
{
    std::printf("%s of %dx%d RGBA, %zu pairs: ours %.1f ms, libpng %.1f ms (medians)", What, Width, Height,
                S.Ours.size(), Median(S.Ours), Median(S.Peer));
    bench::PrintPairRatio(S, "libpng");
}

}  // namespace

int main(int argc, char** argv)
{
    const int Pairs = bench::TakePairsOption(argc, argv, 7);
    EnsureStaticInit();
    // Inputs are made before the timing starts.
    std::printf("file written by libpng: %zu bytes\n", TheInputs().File.size());
    bench::RegisterPairs("PngDecode/ours_vs_libpng", BM_PngDecodePairs, Pairs);
    bench::RegisterPairs("PngEncode/ours_vs_libpng", BM_PngEncodePairs, Pairs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Report("PNG decoding", Decoding);
    Report("PNG encoding", Encoding);
    return 0;
}
