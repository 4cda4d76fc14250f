// The open dialog's preview from selection to picture, as its I/O thread
// does it (the header read, the multi-frame check, the size cap and the
// reduced decode), on a 24-megapixel JPEG and a 24-megapixel camera raw.
//
// Peers: `djpeg -scale 1/8` (the same reduction the preview picks for its
// view) and `dcraw_emu -h -Z -` (LibRaw's half-size decode), their output
// sent to /dev/null; their time includes starting the process. Pairs
// alternate (see bench_support.h); medians and the median ratio are
// printed at the end.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_support.h"
#include "core/bitmap/iebitmap.h"
#include "imaging/startup/library_startup.h"
#include "dialogs/open/preview_load.h"
#include "io/component/vevuzizio.h"
#include "core/params/ioparams.h"

namespace {

constexpr int32_t Width = 6000, Height = 4000;

std::string Scratch()
{
    static const std::string Dir = [] {
        char Pattern[] = "/tmp/quire-bench-preview-XXXXXX";
        return std::string(mkdtemp(Pattern));
    }();
    return Dir;
}

// The photo-like picture saved as a JPEG by our writer at quality 90.
const std::string& JpegFile()
{
    static const std::string File = [] {
        const std::string Name = Scratch() + "/photo.jpg";
        TIEBitmap* Picture = bench::NewPhotoLike(Width, Height, 11);
        auto IO = TVevuzIzIO::CreateForBitmap(Picture);
        IO->Params->JpegQuality = 90;
        IO->SaveToFile(Name);
        return Name;
    }();
    return File;
}

void Put16(std::vector<uint8_t>& B, uint16_t V)
{
    B.push_back(uint8_t(V));
    B.push_back(uint8_t(V >> 8));
}

void Put32(std::vector<uint8_t>& B, uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        B.push_back(uint8_t(V >> (8 * I)));
}

// A colour-filter DNG: one directory, an RGGB mosaic of 16-bit samples.
const std::string& RawFile()
{
    static const std::string File = [] {
        struct TEntry {
            uint16_t Tag, Type;
            uint32_t Count, Value;
        };
        const uint32_t Entries = 15, IfdAt = 8, MakeAt = IfdAt + 2 + 12 * Entries + 4, PixelsAt = MakeAt + 16;
        const TEntry Table[Entries] = {
            {254, 4, 1, 0},         {256, 4, 1, Width},         {257, 4, 1, Height},
            {258, 3, 1, 16},        {259, 3, 1, 1},             {262, 3, 1, 32803},
            {271, 2, 9, MakeAt},    {273, 4, 1, PixelsAt},      {277, 3, 1, 1},
            {278, 4, 1, Height},    {279, 4, 1, Width * Height * 2}, {33421, 3, 2, 2 | 2 << 16},
            {33422, 1, 4, 0x02010100}, {50706, 1, 4, 0x00000401}, {50717, 4, 1, 65535},
        };
        std::vector<uint8_t> F = {'I', 'I', 42, 0};
        Put32(F, IfdAt);
        Put16(F, Entries);
        for (const TEntry& E : Table) {
            Put16(F, E.Tag);
            Put16(F, E.Type);
            Put32(F, E.Count);
            Put32(F, E.Value);
        }
        Put32(F, 0);
        const char Make[16] = "Quirecam";
        F.insert(F.end(), Make, Make + 16);
        F.reserve(F.size() + size_t(Width) * Height * 2);
        uint32_t Seed = 5;
        for (int32_t Y = 0; Y < Height; ++Y)
            for (int32_t X = 0; X < Width; ++X) {
                Seed = Seed * 1664525u + 1013904223u;
                Put16(F, uint16_t(8000 + X * 6 + Y * 3 + (Seed >> 26)));
            }
        const std::string Name = Scratch() + "/camera.dng";
        std::FILE* Out = std::fopen(Name.c_str(), "wb");
        std::fwrite(F.data(), 1, F.size(), Out);
        std::fclose(Out);
        return Name;
    }();
    return File;
}

// Our side: a fresh component and the whole preview read, as a selection
// starts it.
int64_t PreviewOnce(const std::string& File)
{
    TIEBitmap Bitmap;
    auto IO = TVevuzIzIO::CreateForBitmap(&Bitmap);
    TPreviewRequest Request;
    Request.FileName = File;
    TPreviewOutcome Outcome;
    LoadPreview(*IO, Request, Outcome);
    if (!Outcome.Picture) {
        std::fprintf(stderr, "preview failed: %s\n", Outcome.Error.c_str());
        std::exit(1);
    }
    return int64_t(Outcome.Picture->GetWidth()) * Outcome.Picture->GetHeight();
}

double Ms(const std::function<void()>& Work)
{
    const auto A = bench::Clock::now();
    Work();
    return bench::Seconds(A, bench::Clock::now()) * 1e3;
}

bench::TPairTimes JpegTimes, RawTimes;

void BM_PreviewJpeg24MP(benchmark::State& State)
{
    const std::string& File = JpegFile();
    bench::RunPairs(
        State, JpegTimes, [&] { return Ms([&] { benchmark::DoNotOptimize(PreviewOnce(File)); }); },
        [&] { return Ms([&] { std::system(("djpeg -scale 1/8 " + File + " > /dev/null").c_str()); }); },
        "djpeg_ms");
}

void BM_PreviewRaw24MP(benchmark::State& State)
{
    const std::string& File = RawFile();
    bench::RunPairs(
        State, RawTimes, [&] { return Ms([&] { benchmark::DoNotOptimize(PreviewOnce(File)); }); },
        [&] { return Ms([&] { std::system(("dcraw_emu -h -Z - " + File + " > /dev/null 2>&1").c_str()); }); },
        "dcraw_emu_ms");
}

}  // namespace

int main(int argc, char** argv)
{
    EnsureStaticInit();
    const int Pairs = bench::TakePairsOption(argc, argv, 7);
    bench::RegisterPairs("PreviewJpeg24MP", BM_PreviewJpeg24MP, Pairs);
    bench::RegisterPairs("PreviewRaw24MP", BM_PreviewRaw24MP, Pairs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("preview of a 24 MP JPEG: median %.1f ms, djpeg -scale 1/8 %.1f ms", bench::Median(JpegTimes.Ours),
                bench::Median(JpegTimes.Peer));
    bench::PrintPairRatio(JpegTimes, "djpeg");
    std::printf("preview of a 24 MP raw: median %.1f ms, dcraw_emu -h %.1f ms", bench::Median(RawTimes.Ours),
                bench::Median(RawTimes.Peer));
    bench::PrintPairRatio(RawTimes, "dcraw_emu");
    ReleaseStaticInit();
    std::system(("rm -rf " + Scratch()).c_str());
    return 0;
}
