// What the bounded memory of a read and a page costs on an ordinary large
// picture: an 8000 x 6000 photograph-like PNG (144 MB as a 24-bit bitmap,
// beyond the memory bound) decoded, and its PDF page coded with DCT, with
// the bitmap in a temporary file (as a read and a page now hold it) against
// the same work with the bitmap in memory (as before). Both sides run our
// code on the same bytes; the difference is the storage alone.
//
// The two run in pairs, the order alternating, so that a drift in the
// machine's speed touches both sides of a pair; at the end the program
// prints each side's median and the median of the per-pair ratios
// file / memory. Options of its own: --pairs N (default 5).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_support.h"
#include "codecs/png/pngfilt.h"
#include "codecs/png/pngfiltw.h"
#include "core/bitmap/bounded_storage.h"
#include "core/bitmap/iebitmap.h"
#include "core/params/ioparams.h"
#include "core/streams/iestreams.h"
#include "imaging/startup/library_startup.h"
#include "io/pdf/pdf_document.h"
#include "io/pdf/pdf_page_image.h"

namespace {

using bench::Median;
using Clock = std::chrono::steady_clock;

constexpr int32_t Width = 8000, Height = 6000;

const std::vector<uint8_t>& ThePng()
{
    static const std::vector<uint8_t> File = [] {
        TIEBitmap Picture(Width, Height, ie24RGB);
        for (int32_t Y = 0; Y < Height; ++Y) {
            uint8_t* Row = Picture.GetScanline(Y);
            for (int32_t X = 0; X < Width; ++X) {
                Row[X * 3] = uint8_t((X * 255) / Width ^ (Y & 0x0F));
                Row[X * 3 + 1] = uint8_t((int64_t(X) + Y) * 255 / (Width + Height));
                Row[X * 3 + 2] = uint8_t(((X * 7) ^ (Y * 3)) & 0x1F) + uint8_t(Y * 150 / Height);
            }
        }
        TMemoryStream Out;
        TIOParamsVals Params(nullptr);
        bool Aborting = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        PngEncodeStream(&Out, &Picture, Params, Progress, nullptr);
        const uint8_t* P = static_cast<const uint8_t*>(Out.Memory());
        return std::vector<uint8_t>(P, P + Out.GetSize());
    }();
    return File;
}

// Decodes the PNG into Bitmap, inside the bounded scope when Bounded.
double DecodeMs(TIEBitmap& Bitmap, bool Bounded)
{
    const std::vector<uint8_t>& File = ThePng();
    const auto Start = Clock::now();
    std::unique_ptr<TIEBoundedStorageScope> Scope;
    if (Bounded)
        Scope = std::make_unique<TIEBoundedStorageScope>();
    TIEMemStream In(File.data(), int64_t(File.size()));
    TIOParamsVals Params(nullptr);
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    PngDecodeStream(&In, &Bitmap, Params, Progress, false);
    benchmark::DoNotOptimize(Bitmap.GetScanline(0));
    const double Ms = std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
    if (Aborting || Bitmap.GetWidth() != Width || Bitmap.GetLocation() != (Bounded ? ieFile : ieMemory))
        std::fprintf(stderr, "the decode did not give the picture where it was asked\n");
    return Ms;
}

double PageMs(TIEBitmap& Bitmap)
{
    const auto Start = Clock::now();
    TMemoryStream Out;
    TIOParamsVals Params(nullptr);
    Params.PdfCompression = iepdfDct;
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    PdfSaveSingleImage(&Out, &Bitmap, Params, Progress);
    benchmark::DoNotOptimize(Out.Memory());
    return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

bench::TPairTimes Decoding, Coding;

void BM_DecodePairs(benchmark::State& State)
{
    bench::RunPairs(
        State, Decoding,
        [] {
            TIEBitmap Bitmap;
            return DecodeMs(Bitmap, true);
        },
        [] {
            TIEBitmap Bitmap;
            return DecodeMs(Bitmap, false);
        },
        "memory_ms");
    State.SetItemsProcessed(int64_t(State.iterations()) * Width * Height);
}

void BM_PagePairs(benchmark::State& State)
{
    static TIEBitmap InFile, InMemory;
    if (InFile.IsEmpty()) {
        DecodeMs(InFile, true);
        DecodeMs(InMemory, false);
    }
    bench::RunPairs(
        State, Coding, [] { return PageMs(InFile); }, [] { return PageMs(InMemory); }, "memory_ms");
    State.SetItemsProcessed(int64_t(State.iterations()) * Width * Height);
}

void Report(const char* What, const bench::TPairTimes& S)
{
    std::printf("%s of %dx%d RGB, %zu pairs: temporary file %.1f ms, memory %.1f ms (medians)", What, Width, Height,
                S.Ours.size(), Median(S.Ours), Median(S.Peer));
    bench::PrintPairRatio(S, "memory");
}

}  // namespace

int main(int argc, char** argv)
{
    const int Pairs = bench::TakePairsOption(argc, argv, 5);
    EnsureStaticInit();
    std::printf("PNG of %zu bytes\n", ThePng().size());
    bench::RegisterPairs("PngDecode/file_vs_memory", BM_DecodePairs, Pairs);
    bench::RegisterPairs("PdfPageDct/file_vs_memory", BM_PagePairs, Pairs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Report("PNG decoding", Decoding);
    Report("DCT page coding", Coding);
    return 0;
}
