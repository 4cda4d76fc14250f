// PCX decoding and encoding of a 12-megapixel picture (4000 x 3000), as
// 24-bit colour in three run-length coded planes and as a 256-colour
// palette picture, beside netpbm's pcxtoppm and ppmtopcx on the same
// files. netpbm's side runs as a process reading and writing files in the
// temporary folder (its output goes to /dev/null), so it carries a process
// start and file I/O that ours, working on memory streams, does not: the
// comparison says whether our codec is in the peer's range, not which
// inner loop is faster. The decodes are timed in alternating pairs, ours
// and pcxtoppm's, and the program ends with the median of the per-pair
// ratios ("--pairs N" sets their number).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "codecs/pcx/pcxfilter.h"
#include "core/bitmap/iebitmap.h"
#include "imaging/startup/library_startup.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/streams.h"

namespace {

constexpr int32_t Width = 4000, Height = 3000;

struct TInputs {
    TIEBitmap Picture;
    std::vector<uint8_t> Rgb24, Palette8;
    std::string Rgb24File, Palette8File, PpmFile;
};

std::vector<uint8_t> Encode(TIEBitmap& Picture, int32_t Samples)
{
    TMemoryStream Stream;
    TIOParamsVals Params(nullptr);
    Params.SamplesPerPixel = Samples;
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    PcxEncodeStream(&Stream, &Picture, Params, Progress);
    const auto* P = static_cast<const uint8_t*>(Stream.Memory());
    return std::vector<uint8_t>(P, P + Stream.GetSize());
}

void WriteFile(const std::string& Name, const std::vector<uint8_t>& Data)
{
    if (FILE* F = std::fopen(Name.c_str(), "wb")) {
        std::fwrite(Data.data(), 1, Data.size(), F);
        std::fclose(F);
    }
}

TInputs& Inputs()
{
    static TInputs* In = [] {
        auto* I = new TInputs;
        bench::FillPhotoLike(I->Picture, Width, Height, 7);
        I->Rgb24 = Encode(I->Picture, 3);
        I->Palette8 = Encode(I->Picture, 1);
        const char* Tmp = std::getenv("TMPDIR");
        const std::string Dir = Tmp && *Tmp ? Tmp : "/tmp";
        I->Rgb24File = Dir + "/bench_pcx_24.pcx";
        I->Palette8File = Dir + "/bench_pcx_8.pcx";
        I->PpmFile = Dir + "/bench_pcx.ppm";
        WriteFile(I->Rgb24File, I->Rgb24);
        WriteFile(I->Palette8File, I->Palette8);
        if (std::system(("pcxtoppm '" + I->Rgb24File + "' > '" + I->PpmFile + "' 2>/dev/null").c_str()) != 0)
            std::fprintf(stderr, "pcxtoppm is missing: netpbm's encoder has no input\n");
        return I;
    }();
    return *In;
}

double DecodeOurs(const std::vector<uint8_t>& File)
{
    const auto Start = bench::Clock::now();
    if (!bench::DecodeFromMemory(File, Width, [&](TStream* In, TIEBitmap* Bitmap, TIOParamsVals& Params,
                                                   TIEProgressRecord& Progress) {
            PcxDecodeStream(In, Bitmap, Params, int64_t(File.size()), Progress, false);
        }))
        std::fprintf(stderr, "our decoder refused the picture\n");
    return bench::Seconds(Start, bench::Clock::now()) * 1e3;
}

double DecodePeer(const std::string& File)
{
    const auto Start = bench::Clock::now();
    if (std::system(("pcxtoppm '" + File + "' > /dev/null 2>&1").c_str()) != 0)
        std::fprintf(stderr, "pcxtoppm failed\n");
    return bench::Seconds(Start, bench::Clock::now()) * 1e3;
}

bool HavePeer()
{
    static const bool Have = std::system("command -v pcxtoppm > /dev/null 2>&1") == 0;
    return Have;
}

bench::TPairTimes Sides24, Sides8;

void DecodePairs(benchmark::State& State, bench::TPairTimes& Sides, const std::vector<uint8_t>& File,
                 const std::string& PeerFile)
{
    bench::RunPairs(
        State, Sides, [&] { return DecodeOurs(File); },
        HavePeer() ? std::function<double()>([&] { return DecodePeer(PeerFile); }) : nullptr, "pcxtoppm_ms");
    State.SetItemsProcessed(State.iterations() * int64_t(Width) * Height);
}

void BM_Decode24(benchmark::State& State) { DecodePairs(State, Sides24, Inputs().Rgb24, Inputs().Rgb24File); }
void BM_Decode8(benchmark::State& State) { DecodePairs(State, Sides8, Inputs().Palette8, Inputs().Palette8File); }

void BM_OursEncode24(benchmark::State& State)
{
    for (auto _ : State)
        benchmark::DoNotOptimize(Encode(Inputs().Picture, 3).size());
    State.SetItemsProcessed(State.iterations() * int64_t(Width) * Height);
}

void RunPeer(benchmark::State& State, const std::string& Command)
{
    for (auto _ : State)
        if (std::system((Command + " > /dev/null 2>&1").c_str()) != 0)
            State.SkipWithError(("failed: " + Command).c_str());
    State.SetItemsProcessed(State.iterations() * int64_t(Width) * Height);
}

void BM_NetpbmEncode24(benchmark::State& State) { RunPeer(State, "ppmtopcx -24bit '" + Inputs().PpmFile + "'"); }

BENCHMARK(BM_OursEncode24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NetpbmEncode24)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    EnsureStaticInit();
    const int Pairs = bench::TakePairsOption(argc, argv, 9);
    bench::RegisterPairs("PcxDecode/24bit_rle", BM_Decode24, Pairs);
    bench::RegisterPairs("PcxDecode/8bit_palette", BM_Decode8, Pairs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("24-bit");
    bench::PrintPairRatio(Sides24, "pcxtoppm");
    std::printf("8-bit palette");
    bench::PrintPairRatio(Sides8, "pcxtoppm");
    benchmark::Shutdown();
    return 0;
}
