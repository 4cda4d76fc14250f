// PSD writing and reading of a 6000 x 4000 document with five layers (the
// full-size base and four translucent 3000 x 2000 layers, one partly off the
// canvas), as the merged picture alone and with every layer, beside
// ImageMagick's convert on the same file. ImageMagick runs as a process
// reading the file from the temporary folder (and always decodes every
// layer), so it carries a process start and file I/O that ours, on memory
// streams, does not: the comparison says whether we are in the peer's
// range, not which inner loop is faster.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "codecs/psd/psdfilt.h"
#include "core/bitmap/iebitmap.h"
#include "imaging/startup/library_startup.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/streams.h"
#include "views/layers/ielayer.h"

namespace {

constexpr int32_t Width = 6000, Height = 4000;

struct TInputs {
    TIEBitmap Merged;
    std::vector<std::unique_ptr<TIELayer>> Layers;
    std::vector<TIELayer*> LayerList;
    std::vector<uint8_t> File;
    std::string FileName;
};

std::vector<uint8_t> Encode(TInputs& I)
{
    TMemoryStream Stream;
    TIOParamsVals Params(nullptr);
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    PsdEncodeStream(&Stream, Params, Progress, &I.Merged, I.LayerList);
    if (Aborting)
        return {};
    return bench::StreamBytes(Stream);
}

TInputs& Inputs()
{
    static TInputs* In = [] {
        auto* I = new TInputs;
        bench::FillPhotoLike(I->Merged, Width, Height, 11);
        for (int32_t n = 0; n < 5; ++n) {
            auto L = std::make_unique<TIELayer>(nullptr, false, nullptr);
            L->Bitmap->MinFileSize = INT64_MAX;
            if (n == 0) {
                L->Bitmap->Assign(&I->Merged);
            } else {
                bench::FillPhotoLike(*L->Bitmap, 3000, 2000, 20 + uint32_t(n));
                TIEBitmap* A = L->Bitmap->GetAlphaChannel();
                for (int32_t y = 0; y < 2000; ++y) {
                    uint8_t* Row = A->GetScanline(y);
                    for (int32_t x = 0; x < 3000; ++x)
                        Row[x] = uint8_t((x + y) / 20);
                }
                L->PosX = n == 4 ? -500 : 700 * n;
                L->PosY = n == 4 ? -300 : 500 * n;
            }
            L->Name = "layer " + std::to_string(n);
            I->LayerList.push_back(L.get());
            I->Layers.push_back(std::move(L));
        }
        I->File = Encode(*I);
        bench::KeepInput("bench_psd.psd", I->File);
        const char* Tmp = std::getenv("TMPDIR");
        I->FileName = std::string(Tmp && *Tmp ? Tmp : "/tmp") + "/bench_psd.psd";
        if (FILE* F = std::fopen(I->FileName.c_str(), "wb")) {
            std::fwrite(I->File.data(), 1, I->File.size(), F);
            std::fclose(F);
        }
        return I;
    }();
    return *In;
}

void Decode(benchmark::State& State, bool LoadLayers)
{
    const std::vector<uint8_t>& File = Inputs().File;
    for (auto _ : State) {
        TIEMemStream Stream(File.data(), int64_t(File.size()));
        TIEBitmap Bitmap;
        Bitmap.MinFileSize = INT64_MAX;
        std::vector<std::unique_ptr<TIELayer>> Layers;
        TIOParamsVals Params(nullptr);
        bool Aborting = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        PsdDecodeStream(&Stream, &Bitmap, Params, Progress, LoadLayers, &Layers);
        if (Aborting || (LoadLayers && Layers.size() != 5))
            State.SkipWithError("decode failed");
    }
    State.SetBytesProcessed(State.iterations() * int64_t(File.size()));
}

void BM_OursDecodeMerged(benchmark::State& State) { Decode(State, false); }
void BM_OursDecodeLayers(benchmark::State& State) { Decode(State, true); }

void BM_OursEncode(benchmark::State& State)
{
    TInputs& I = Inputs();
    for (auto _ : State)
        if (Encode(I).empty())
            State.SkipWithError("encode failed");
    State.SetBytesProcessed(State.iterations() * int64_t(I.File.size()));
}

void RunPeer(benchmark::State& State, const std::string& Command)
{
    for (auto _ : State)
        if (std::system((Command + " > /dev/null 2>&1").c_str()) != 0)
            State.SkipWithError(("failed: " + Command).c_str());
    State.SetBytesProcessed(State.iterations() * int64_t(Inputs().File.size()));
}

// Every layer decoded, nothing written.
void BM_MagickDecode(benchmark::State& State) { RunPeer(State, "convert '" + Inputs().FileName + "' null:"); }
// Decoded and written again with its layers, PackBits-coded as ours.
void BM_MagickDecodeEncode(benchmark::State& State)
{
    RunPeer(State, "convert '" + Inputs().FileName + "' -compress RLE psd:/dev/null");
}

BENCHMARK(BM_OursDecodeMerged)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_OursDecodeLayers)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_OursEncode)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_MagickDecode)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_MagickDecodeEncode)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    EnsureStaticInit();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
