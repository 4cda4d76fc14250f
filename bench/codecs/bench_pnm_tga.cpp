// Targa and PNM decoding and encoding of a 12-megapixel colour picture
// (4000 x 3000, photograph-like): 24-bit Targa plain and run-length coded,
// and binary PPM. The program writes its inputs to
// $TMPDIR/quire-bench-pnmtga/ (picture.tga, picture-rle.tga, picture.ppm)
// before timing, so that the same files can be timed with ImageMagick,
// e.g.
//   convert -bench 5 picture-rle.tga null:
//   convert -bench 5 picture.ppm picture-out.tga
// Our side reads from and writes to memory streams. The PPM read is also
// timed in alternating pairs beside netpbm's ppmtoppm, a process reading
// the file and writing to /dev/null (so it carries a process start and the
// file's reading that ours does not); the program ends with the median of
// the per-pair ratios ("--pairs N" sets their number).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "codecs/pnm/pnmfilt.h"
#include "codecs/tga/ietgafil.h"
#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "imaging/startup/library_startup.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"

namespace {

constexpr int32_t Width = 4000, Height = 3000;

enum class TKind { TgaPlain, TgaRle, Ppm };

TIEBitmap& Picture()
{
    static TIEBitmap* P = bench::NewPhotoLike(Width, Height, 7);
    return *P;
}

// Writes the picture in the given kind at the stream's position.
void Encode(TStream& Stream, TKind Kind)
{
    TIOParamsVals Params(nullptr);
    Params.TgaCompressed = Kind == TKind::TgaRle;
    bool Aborted = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborted;
    if (Kind == TKind::Ppm)
        PnmEncodeStream(&Stream, &Picture(), Params, Progress);
    else
        TgaEncodeStream(&Stream, &Picture(), Params, Progress, nullptr);
}

// The picture written by our writer in the given kind.
std::vector<uint8_t> Encoded(TKind Kind)
{
    TMemoryStream Stream;
    Encode(Stream, Kind);
    const auto* Data = static_cast<const uint8_t*>(Stream.Memory());
    return std::vector<uint8_t>(Data, Data + Stream.GetSize());
}

const std::vector<uint8_t>& Input(TKind Kind)
{
    static const std::vector<uint8_t> Files[3] = {Encoded(TKind::TgaPlain), Encoded(TKind::TgaRle),
                                                  Encoded(TKind::Ppm)};
    return Files[int(Kind)];
}

std::string& PeerPpm()
{
    static std::string Name;
    return Name;
}

void WritePeerInputs()
{
    const char* Tmp = std::getenv("TMPDIR");
    const std::filesystem::path Dir = std::filesystem::path(Tmp && *Tmp ? Tmp : "/tmp") / "quire-bench-pnmtga";
    std::filesystem::create_directories(Dir);
    const char* Names[3] = {"picture.tga", "picture-rle.tga", "picture.ppm"};
    for (int i = 0; i < 3; ++i) {
        const auto& Data = Input(TKind(i));
        std::ofstream(Dir / Names[i], std::ios::binary)
            .write(reinterpret_cast<const char*>(Data.data()), std::streamsize(Data.size()));
    }
    std::printf("peer inputs in %s\n", Dir.c_str());
    PeerPpm() = (Dir / Names[2]).string();
}

void BM_Decode(benchmark::State& State, TKind Kind)
{
    const auto& Data = Input(Kind);
    TIEBitmap Bitmap;
    Bitmap.MinFileSize = INT64_MAX;
    for (auto _ : State) {
        TIEMemStream Stream(Data.data(), int64_t(Data.size()));
        TIOParamsVals Params(nullptr);
        bool Aborted = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborted;
        std::unique_ptr<TIEMask> Alpha;
        if (Kind == TKind::Ppm)
            PnmDecodeStream(&Stream, &Bitmap, Params, Progress, false);
        else
            TgaDecodeStream(&Stream, &Bitmap, Params, Progress, false, Alpha, false);
        if (Aborted)
            State.SkipWithError("decode failed");
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * Width * Height * 3);
}

void BM_Encode(benchmark::State& State, TKind Kind)
{
    // One stream whose memory is had before the timing: what is timed is
    // the writer, not the stream's growth.
    TMemoryStream Stream;
    Stream.SetSize(int64_t(Input(Kind).size()) + 4096);
    for (auto _ : State) {
        Stream.SetPosition(0);
        Encode(Stream, Kind);
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * Width * Height * 3);
}

double PpmDecodeOurs()
{
    const auto Start = bench::Clock::now();
    if (!bench::DecodeFromMemory(Input(TKind::Ppm), Width, [](TStream* In, TIEBitmap* Bitmap, TIOParamsVals& Params,
                                                              TIEProgressRecord& Progress) {
            PnmDecodeStream(In, Bitmap, Params, Progress, false);
        }))
        std::fprintf(stderr, "our reader refused the picture\n");
    return bench::Seconds(Start, bench::Clock::now()) * 1e3;
}

double PpmDecodePeer()
{
    const auto Start = bench::Clock::now();
    if (std::system(("ppmtoppm < '" + PeerPpm() + "' > /dev/null 2>&1").c_str()) != 0)
        std::fprintf(stderr, "ppmtoppm failed\n");
    return bench::Seconds(Start, bench::Clock::now()) * 1e3;
}

bench::TPairTimes PpmSides;

void BM_PpmDecodePairs(benchmark::State& State)
{
    const bool Peer = std::system("command -v ppmtoppm > /dev/null 2>&1") == 0;
    bench::RunPairs(State, PpmSides, PpmDecodeOurs, Peer ? std::function<double()>(PpmDecodePeer) : nullptr,
                    "ppmtoppm_ms");
    State.SetBytesProcessed(int64_t(State.iterations()) * Width * Height * 3);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Decode, tga_plain, TKind::TgaPlain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, tga_rle, TKind::TgaRle)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, ppm, TKind::Ppm)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, tga_plain, TKind::TgaPlain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, tga_rle, TKind::TgaRle)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, ppm, TKind::Ppm)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    EnsureStaticInit();
    // Inputs are made (and written for the peer) before the timing starts.
    WritePeerInputs();
    const int Pairs = bench::TakePairsOption(argc, argv, 9);
    bench::RegisterPairs("PpmDecode/4000x3000", BM_PpmDecodePairs, Pairs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("PPM read");
    bench::PrintPairRatio(PpmSides, "ppmtoppm");
    benchmark::Shutdown();
    return 0;
}
