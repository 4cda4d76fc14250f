// The HD Photo reader against its floor, libjxr called directly: decoding
// a 4000 x 3000 photograph-like picture (quality 0.9, as our writer makes
// it) into 24-bit rows. The difference is the codec's own glue (our check
// of the container, the hand-over to the decoding program that waits
// between decodes, band-by-band copies into bitmap rows, bitmap
// allocation).
//
// Peer: libjxr itself (the Floor benchmark; also `JxrDecApp -i picture.wdp
// -o out.bmp` on the file written to $QUIRE_BENCH_INPUTS/picture.wdp when
// that variable names a folder).
//
// The embedded thumbnail (250 x 188, the code stream's DC band) the same
// way: ours asked for with HdpUseEmbeddedThumbnail, the floor libjxr's
// reduced-resolution decode (as `JxrDecApp -T 4`).

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "codecs/hdphoto/iewic.h"
#include "core/bitmap/iebitmap.h"
#include "imaging/startup/library_startup.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"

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

constexpr int32_t ThumbWidth = (Width + 15) / 16, ThumbHeight = (Height + 15) / 16;

// Ours, the whole frame or the embedded thumbnail.
bool OurRead(const Inputs& I, bool Thumbnail)
{
    return bench::DecodeFromMemory(I.File, Thumbnail ? ThumbWidth : Width,
                                   [Thumbnail](TStream* In, TIEBitmap* Bitmap, TIOParamsVals& Params,
                                               TIEProgressRecord& Progress) {
                                       Params.HdpUseEmbeddedThumbnail = Thumbnail;
                                       HdPhotoDecodeStream(In, Bitmap, Params, Progress, false);
                                   });
}

// libjxr's decoder on a memory stream, the whole picture (or its 1/16
// reduction) copied at once into 24-bit rows through its format converter,
// as JxrDecApp does.
bool FloorRead(const Inputs& I, bool Thumbnail)
{
    const int32_t W = Thumbnail ? ThumbWidth : Width, H = Thumbnail ? ThumbHeight : Height;
    std::vector<uint8_t> Copy(I.File);
    WMPStream* Stream = nullptr;
    PKImageDecode* Decoder = nullptr;
    PKFormatConverter* Converter = nullptr;
    CreateWS_Memory(&Stream, Copy.data(), Copy.size());
    PKImageDecode_Create_WMP(&Decoder);
    bool Done = Decoder->Initialize(Decoder, Stream) >= 0;
    if (Thumbnail) {
        Decoder->WMP.wmiI.cThumbnailWidth = W;
        Decoder->WMP.wmiI.cThumbnailHeight = H;
    }
    PKCodecFactory_CreateFormatConverter(&Converter);
    Converter->Initialize(Converter, Decoder, nullptr, GUID_PKPixelFormat24bppBGR);
    const U32 Stride = U32(W * 3 + 3) & ~3u;
    std::unique_ptr<uint8_t[]> Pixels(new uint8_t[size_t(Stride) * H]);
    PKRect Rect = {0, 0, W, H};
    Done = Done && Converter->Copy(Converter, &Rect, Pixels.get(), Stride) >= 0;
    benchmark::DoNotOptimize(Pixels.get());
    Converter->Release(&Converter);
    Decoder->Release(&Decoder);
    Stream->Close(&Stream);
    return Done;
}

bool OurDecode(const Inputs& I) { return OurRead(I, false); }
bool FloorDecode(const Inputs& I) { return FloorRead(I, false); }
bool OurThumbnail(const Inputs& I) { return OurRead(I, true); }
bool FloorThumbnail(const Inputs& I) { return FloorRead(I, true); }

void RunDecodes(benchmark::State& State, bool (*Run)(const Inputs&))
{
    const Inputs& I = TheInputs();
    for (auto _ : State)
        if (!Run(I))
            State.SkipWithError("decode failed");
    State.SetItemsProcessed(State.iterations());
}

void BM_HdPhotoDecode(benchmark::State& State) { RunDecodes(State, OurDecode); }
void BM_HdPhotoDecodeFloor(benchmark::State& State) { RunDecodes(State, FloorDecode); }
void BM_HdPhotoThumbnail(benchmark::State& State) { RunDecodes(State, OurThumbnail); }
void BM_HdPhotoThumbnailFloor(benchmark::State& State) { RunDecodes(State, FloorThumbnail); }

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

void BM_HdPhotoThumbnailPairs(benchmark::State& State)
{
    const Inputs& I = TheInputs();
    bench::TPairTimes Sides;
    bench::RunPairs(State, Sides, [&] { return Milliseconds(OurThumbnail, I); },
                    [&] { return Milliseconds(FloorThumbnail, I); }, "libjxr_ms");
    std::printf("thumbnail");
    bench::PrintPairRatio(Sides, "libjxr");
}

}  // namespace

BENCHMARK(BM_HdPhotoDecode)->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(BM_HdPhotoDecodeFloor)->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(BM_HdPhotoDecodePairs)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HdPhotoThumbnail)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_HdPhotoThumbnailFloor)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_HdPhotoThumbnailPairs)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
