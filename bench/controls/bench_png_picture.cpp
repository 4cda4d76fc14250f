// The control kit's PNG picture class decoding and encoding a 12-megapixel
// RGB photograph-like picture (4000 x 3000), against libpng called directly
// with the same settings: zlib level 7 and the "sub" row filter, the
// class's defaults. Both sides decode the same file (written by libpng);
// the class encodes the picture it read, libpng the same pixels from one
// blue-green-red buffer.
//
// Peer and ours run in pairs, one right after the other with the order
// alternating; at the end the program prints each side's median and the
// median of the per-pair ratios ours / libpng.
//
// Options of its own: --pairs N (default 7).

#include <benchmark/benchmark.h>

#include <png.h>

#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_libpng_memory.h"
#include "bench/bench_support.h"
#include "controls/png/pngimage.h"

namespace {

using bench::Median;
using Clock = std::chrono::steady_clock;

constexpr int32_t Width = 4000, Height = 3000;
constexpr int Level = 7;

struct Inputs {
    std::vector<uint8_t> Bgr;   // the picture, first row first
    std::vector<uint8_t> File;  // written by libpng
    std::unique_ptr<TPNGObject> Picture;  // the file as the class read it
};


std::vector<uint8_t> PeerEncode(const std::vector<uint8_t>& Bgr)
{
    bench::TMemoryPng M;
    M.Out.reserve(Bgr.size() / 2);
    png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop Info = png_create_info_struct(Png);
    if (setjmp(png_jmpbuf(Png))) {
        png_destroy_write_struct(&Png, &Info);
        std::fprintf(stderr, "libpng failed to encode\n");
        return {};
    }
    png_set_write_fn(Png, &M, bench::libpng_memory::Write, bench::libpng_memory::NoFlush);
    png_set_IHDR(Png, Info, Width, Height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(Png, Level);
    png_set_filter(Png, 0, PNG_FILTER_SUB);
    png_write_info(Png, Info);
    png_set_bgr(Png);
    for (int32_t Y = 0; Y < Height; ++Y)
        png_write_row(Png, Bgr.data() + size_t(Y) * Width * 3);
    png_write_end(Png, nullptr);
    png_destroy_write_struct(&Png, &Info);
    return M.Out;
}

const Inputs& TheInputs()
{
    static const Inputs I = [] {
        Inputs R;
        // Smooth gradients, a fine texture and sharp block edges, blue,
        // green, red: no filter has an easy picture.
        R.Bgr.resize(size_t(Width) * Height * 3);
        for (int32_t Y = 0; Y < Height; ++Y) {
            uint8_t* Row = R.Bgr.data() + size_t(Y) * Width * 3;
            for (int32_t X = 0; X < Width; ++X) {
                const double T = std::sin(X * 0.0071) * std::cos(Y * 0.0053);
                const int Block = ((X / 97) ^ (Y / 61)) & 3;
                Row[X * 3 + 0] = uint8_t(128 + 100 * T + Block * 5);
                Row[X * 3 + 1] = uint8_t((int64_t(X) + Y) * 255 / (Width + Height));
                Row[X * 3 + 2] = uint8_t((((X * 7) ^ (Y * 3)) & 0x1F) + Y * 150 / Height + Block * 9);
            }
        }
        R.File = PeerEncode(R.Bgr);
        R.Picture = std::make_unique<TPNGObject>();
        TMemoryStream In;
        In.WriteBuffer(R.File.data(), int64_t(R.File.size()));
        In.SetPosition(0);
        R.Picture->LoadFromStream(In);
        return R;
    }();
    return I;
}

double PeerEncodeMs(const Inputs& I)
{
    const auto Start = Clock::now();
    const std::vector<uint8_t> Out = PeerEncode(I.Bgr);
    benchmark::DoNotOptimize(Out.data());
    return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

double PeerDecodeMs(const Inputs& I)
{
    const auto Start = Clock::now();
    std::unique_ptr<uint8_t[]> Pixels(new uint8_t[size_t(Width) * Height * 3]);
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
        png_read_row(Png, Pixels.get() + size_t(Y) * Width * 3, nullptr);
    png_read_end(Png, nullptr);
    png_destroy_read_struct(&Png, &Info, nullptr);
    benchmark::DoNotOptimize(Pixels.get());
    return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

double OurDecodeMs(const Inputs& I)
{
    // The file in a memory stream is the caller's, as libpng's memory is.
    TMemoryStream In;
    In.WriteBuffer(I.File.data(), int64_t(I.File.size()));
    In.SetPosition(0);
    const auto Start = Clock::now();
    TPNGObject Picture;
    Picture.LoadFromStream(In);
    benchmark::DoNotOptimize(Picture.Scanline(0));
    const double Ms = std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
    if (Picture.Width() != Width)
        std::fprintf(stderr, "our decoding failed\n");
    return Ms;
}

double OurEncodeMs(const Inputs& I)
{
    const auto Start = Clock::now();
    TMemoryStream Out;
    I.Picture->SaveToStream(Out);
    benchmark::DoNotOptimize(Out.Memory());
    return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

bench::TPairTimes Decoding, Encoding;

void RunPairs(benchmark::State& State, bench::TPairTimes& Sides, double (*Ours)(const Inputs&),
              double (*Peer)(const Inputs&))
{
    const Inputs& I = TheInputs();
    bench::RunPairs(State, Sides, [&] { return Ours(I); }, [&] { return Peer(I); }, "libpng_ms");
    State.SetItemsProcessed(int64_t(State.iterations()) * Width * Height);
}

void BM_PngPictureDecodePairs(benchmark::State& State)
{
    RunPairs(State, Decoding, OurDecodeMs, PeerDecodeMs);
}

void BM_PngPictureEncodePairs(benchmark::State& State)
{
    RunPairs(State, Encoding, OurEncodeMs, PeerEncodeMs);
}

void Report(const char* What, const bench::TPairTimes& S)
{
    std::printf("%s of %dx%d RGB, %zu pairs: ours %.1f ms, libpng %.1f ms (medians)", What, Width, Height,
                S.Ours.size(), Median(S.Ours), Median(S.Peer));
    bench::PrintPairRatio(S, "libpng");
}

}  // namespace

int main(int argc, char** argv)
{
    const int Pairs = bench::TakePairsOption(argc, argv, 7);
    std::printf("file written by libpng: %zu bytes\n", TheInputs().File.size());
    bench::RegisterPairs("PngPictureDecode/ours_vs_libpng", BM_PngPictureDecodePairs, Pairs);
    bench::RegisterPairs("PngPictureEncode/ours_vs_libpng", BM_PngPictureEncodePairs, Pairs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Report("PNG picture class decoding", Decoding);
    Report("PNG picture class encoding", Encoding);
    return 0;
}
