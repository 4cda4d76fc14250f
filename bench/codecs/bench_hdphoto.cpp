// The HD Photo reader against its floor, libjxr called directly: decoding
// a 4000 x 3000 photograph-like picture (quality 0.9, as our writer makes
// it) into 24-bit rows. The difference is the codec's own glue (our check
// of the container, the stream adapter, band-by-band copies into bitmap
// rows, bitmap allocation).
//
// Peer: libjxr itself (the Floor benchmark; also `JxrDecApp -i picture.wdp
// -o out.bmp` on the file written to $QUIRE_BENCH_INPUTS/picture.wdp when
// that variable names a folder).

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "codecs/hdphoto/iewic.h"
#include "core/bitmap/iebitmap.h"
#include "core/startup/library_startup.h"
#include "core/streams/iestreams.h"
#include "io/params/ioparams.h"

// libjxr last: its macros upset the standard headers.
#include <JXRGlue.h>

namespace {

constexpr int32_t Width = 4000, Height = 3000;

struct Inputs {
    std::vector<uint8_t> File;
};

const Inputs& TheInputs()
{
    static const Inputs I = [] {
        EnsureStaticInit();
        Inputs R;
        TIEBitmap* Picture = bench::NewPhotoLike(Width, Height, 11);
        TIOParamsVals Params(nullptr);
        Params.HdpImageQuality = 0.9;
        TMemoryStream Out;
        bool Aborting = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        HdPhotoEncodeStream(&Out, Picture, Params, Progress);
        R.File = bench::StreamBytes(Out);
        bench::KeepInput("picture.wdp", R.File);
        return R;
    }();
    return I;
}

bool OurDecode(const Inputs& I)
{
    return bench::DecodeFromMemory(I.File, Width, [](TStream* In, TIEBitmap* Bitmap, TIOParamsVals& Params,
                                                     TIEProgressRecord& Progress) {
        HdPhotoDecodeStream(In, Bitmap, Params, Progress, false);
    });
}

void BM_HdPhotoDecode(benchmark::State& State)
{
    const Inputs& I = TheInputs();
    for (auto _ : State)
        if (!OurDecode(I))
            State.SkipWithError("decode failed");
    State.SetItemsProcessed(State.iterations());
}

// libjxr's decoder on a memory stream, the whole picture copied at once
// into 24-bit rows through its format converter, as JxrDecApp does.
bool FloorDecode(const Inputs& I)
{
    {
        std::vector<uint8_t> Copy(I.File);
        WMPStream* Stream = nullptr;
        PKImageDecode* Decoder = nullptr;
        PKFormatConverter* Converter = nullptr;
        CreateWS_Memory(&Stream, Copy.data(), Copy.size());
        PKImageDecode_Create_WMP(&Decoder);
        bool Done = Decoder->Initialize(Decoder, Stream) >= 0;
        PKCodecFactory_CreateFormatConverter(&Converter);
        Converter->Initialize(Converter, Decoder, nullptr, GUID_PKPixelFormat24bppBGR);
        const U32 Stride = U32(Width * 3 + 3) & ~3u;
        std::unique_ptr<uint8_t[]> Pixels(new uint8_t[size_t(Stride) * Height]);
        PKRect Rect = {0, 0, Width, Height};
        Done = Done && Converter->Copy(Converter, &Rect, Pixels.get(), Stride) >= 0;
        benchmark::DoNotOptimize(Pixels.get());
        Converter->Release(&Converter);
        Decoder->Release(&Decoder);
        Stream->Close(&Stream);
        return Done;
    }
}

void BM_HdPhotoDecodeFloor(benchmark::State& State)
{
    const Inputs& I = TheInputs();
    for (auto _ : State)
        if (!FloorDecode(I))
            State.SkipWithError("decode failed");
    State.SetItemsProcessed(State.iterations());
}

double Milliseconds(bool (*Run)(const Inputs&), const Inputs& I)
{
    const auto Start = bench::Clock::now();
    Run(I);
    return bench::Seconds(Start, bench::Clock::now()) * 1e3;
}

// Ours and the floor back to back, the order alternating.
void BM_HdPhotoDecodePairs(benchmark::State& State)
{
    const Inputs& I = TheInputs();
    bench::TPairTimes Sides;
    bench::RunPairs(State, Sides, [&] { return Milliseconds(OurDecode, I); },
                    [&] { return Milliseconds(FloorDecode, I); }, "libjxr_ms");
    std::printf("decode");
    bench::PrintPairRatio(Sides, "libjxr");
}

}  // namespace

BENCHMARK(BM_HdPhotoDecode)->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(BM_HdPhotoDecodeFloor)->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(BM_HdPhotoDecodePairs)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
