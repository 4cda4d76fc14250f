// Pixel-format conversion of whole pictures: 24-bit to an 8-bit palette
// through each quantizer and to 1 bit by ordered dither and by the automatic
// threshold, on a 2480 x 3508 page (A4 at 300 dpi); CMYK to 24-bit on a
// 6000 x 4000 picture, through the system CMYK profile (lcms2) and through
// the plain formulas.
//
// Peers: ImageMagick (convert page.ppm +dither -colors 256 / -ordered-dither
// o8x8 / -threshold; convert -size 6000x4000 -depth 8 cmyk:picture.cmyk
// -profile <the same CMYK profile> -profile sRGB) and lcms2's transicc. Set
// QUIRE_BENCH_INPUTS to a folder to have the inputs written there as
// page.ppm and picture.cmyk, so that the peers get the same pictures.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "core/bitmap/iebitmap.h"
#include "core/convert/iecmykprofile.h"
#include "core/convert/pixel_conversion.h"
#include "core/convert/quantizer.h"
#include "tests/peer_tools.h"

namespace {

constexpr int32_t PageWidth = 2480, PageHeight = 3508;
constexpr int32_t PictureWidth = 6000, PictureHeight = 4000;

uint32_t NextRandom(uint32_t& State)
{
    State ^= State << 13;
    State ^= State >> 17;
    State ^= State << 5;
    return State;
}

// A scanned page: a photograph in the upper half, lines of "text" on
// slightly noisy paper below.
std::unique_ptr<TIEBitmap> MakePage()
{
    auto Page = std::make_unique<TIEBitmap>();
    Page->MinFileSize = INT64_MAX;  // keep it in memory
    Page->Allocate(PageWidth, PageHeight, ie24RGB);
    uint32_t Random = 12345;
    for (int32_t Y = 0; Y < PageHeight; ++Y) {
        uint8_t* Row = Page->GetScanline(Y);
        for (int32_t X = 0; X < PageWidth; ++X) {
            uint8_t* P = Row + X * 3;
            const int Noise = int(NextRandom(Random) % 7) - 3;
            if (Y < PageHeight / 2) {
                P[2] = uint8_t(std::clamp(int(X * 255 / PageWidth) + Noise, 0, 255));
                P[1] = uint8_t(std::clamp(int(127 + 120 * std::sin(X / 97.0 + Y / 131.0)) + Noise, 0, 255));
                P[0] = uint8_t(std::clamp(int(Y * 255 / (PageHeight / 2)) + Noise, 0, 255));
            } else {
                const bool Ink = (Y / 24) % 2 == 0 && (X / 13 + Y / 24) % 5 != 0 && ((X * 7 + Y * 3) % 11) < 6;
                const int V = Ink ? 30 + Noise : 245 + Noise;
                P[0] = uint8_t(V - 6);
                P[1] = uint8_t(V - 2);
                P[2] = uint8_t(V);
            }
        }
    }
    return Page;
}

std::unique_ptr<TIEBitmap> MakeCmykPicture()
{
    auto Picture = std::make_unique<TIEBitmap>();
    Picture->MinFileSize = INT64_MAX;
    Picture->Allocate(PictureWidth, PictureHeight, ieCMYK);
    for (int32_t Y = 0; Y < PictureHeight; ++Y) {
        uint8_t* Row = Picture->GetScanline(Y);
        for (int32_t X = 0; X < PictureWidth; ++X) {
            Row[X * 4] = uint8_t(X * 255 / PictureWidth);
            Row[X * 4 + 1] = uint8_t(Y * 255 / PictureHeight);
            Row[X * 4 + 2] = uint8_t((X + Y) * 255 / (PictureWidth + PictureHeight));
            Row[X * 4 + 3] = uint8_t(255 - ((X ^ Y) & 63));
        }
    }
    return Picture;
}

TIEBitmap& Page()
{
    static std::unique_ptr<TIEBitmap> Instance = MakePage();
    return *Instance;
}

TIEBitmap& CmykPicture()
{
    static std::unique_ptr<TIEBitmap> Instance = MakeCmykPicture();
    return *Instance;
}

void SaveInputsForPeers()
{
    const char* Folder = std::getenv("QUIRE_BENCH_INPUTS");
    if (!Folder || !*Folder)
        return;
    peer::WritePnm(Page(), std::string(Folder) + "/page.ppm");
    // ImageMagick's cmyk: raw data holds ink amounts; ours holds 255 minus.
    std::ofstream Raw(std::string(Folder) + "/picture.cmyk", std::ios::binary);
    for (int32_t Y = 0; Y < PictureHeight; ++Y) {
        const uint8_t* Row = CmykPicture().GetScanline(Y);
        for (int32_t I = 0; I < PictureWidth * 4; ++I)
            Raw.put(char(255 - Row[I]));
    }
}

std::unique_ptr<TIEBitmap> Target(int32_t W, int32_t H, TIEPixelFormat Format)
{
    auto B = std::make_unique<TIEBitmap>();
    B->MinFileSize = INT64_MAX;
    B->Allocate(W, H, Format);
    return B;
}

void Page24ToPalette(benchmark::State& State)
{
    const int32_t Saved = QuantizerMethod;
    QuantizerMethod = int32_t(State.range(0));
    auto Dest = Target(PageWidth, PageHeight, ie8p);
    Dest->PaletteUsed = 256;
    for (auto _ : State) {
        ConvertPixelFormat(Dest.get(), &Page());
        benchmark::DoNotOptimize(Dest->GetScanline(0));
    }
    QuantizerMethod = Saved;
    State.SetLabel(State.range(0) == 0 ? "NeuQuant, 256 colours" : "split quantizer, 256 colours");
    State.SetItemsProcessed(State.iterations() * int64_t(PageWidth) * PageHeight);
}
BENCHMARK(Page24ToPalette)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void Page24ToBilevel(benchmark::State& State)
{
    auto Dest = Target(PageWidth, PageHeight, ie1g);
    Dest->BilevelMode = uint8_t(State.range(0));
    for (auto _ : State) {
        ConvertPixelFormat(Dest.get(), &Page());
        benchmark::DoNotOptimize(Dest->GetScanline(0));
    }
    State.SetLabel(State.range(0) == 0 ? "ordered dither" : "threshold (grey of the average colour)");
    State.SetItemsProcessed(State.iterations() * int64_t(PageWidth) * PageHeight);
}
BENCHMARK(Page24ToBilevel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void CmykTo24(benchmark::State& State)
{
    const bool Saved = UseCmykProfile;
    UseCmykProfile = State.range(0) != 0;
    if (UseCmykProfile && !LoadBuiltinCmykProfile()) {
        State.SkipWithError("no CMYK profile installed (package libgs-common)");
        UseCmykProfile = Saved;
        return;
    }
    auto Dest = Target(PictureWidth, PictureHeight, ie24RGB);
    for (auto _ : State) {
        ConvertPixelFormat(Dest.get(), &CmykPicture());
        benchmark::DoNotOptimize(Dest->GetScanline(0));
    }
    UseCmykProfile = Saved;
    State.SetLabel(State.range(0) ? "through " + BuiltinCmykProfileFile() : "plain formulas");
    State.SetItemsProcessed(State.iterations() * int64_t(PictureWidth) * PictureHeight);
}
BENCHMARK(CmykTo24)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    SaveInputsForPeers();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
