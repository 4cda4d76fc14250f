// PCX decoding and encoding of a 12-megapixel picture (4000 x 3000), as
// 24-bit colour in three run-length coded planes and as a 256-colour
// palette picture, beside netpbm's pcxtoppm and ppmtopcx on the same
// files. netpbm's side runs as a process reading and writing files in the
// temporary folder, so it carries a process start and the reading of its
// input that ours, working on a picture in memory, does not: the
// comparison says whether our codec is in the peer's range, not which
// inner loop is faster. Our decodes read memory streams; our encodes write
// a file, as ppmtopcx does. Each side is timed in alternating pairs, ours
// and netpbm's, and the program ends with the median of the per-pair
// ratios ("--pairs N" sets their number).
//
// "--write-pcx IN.ppm OUT.pcx" does nothing else: it reads a binary PPM
// and writes it as a 24-bit PCX, so that the whole process can be timed
// against "ppmtopcx -24bit IN.ppm > OUT.pcx".

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "codecs/pcx/pcxfilter.h"
#include "codecs/pnm/pnmfilt.h"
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
    std::string Rgb24File, Palette8File, PpmFile, OutFile;
};

// False when the writer set the abort flag.
bool EncodeTo(TStream* Stream, TIEBitmap& Picture, int32_t Samples)
{
    TIOParamsVals Params(nullptr);
    Params.BitsPerSample = 8;
    Params.SamplesPerPixel = Samples;
    bool Aborting = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborting;
    PcxEncodeStream(Stream, &Picture, Params, Progress);
    return !Aborting;
}

std::vector<uint8_t> Encode(TIEBitmap& Picture, int32_t Samples)
{
    TMemoryStream Stream;
    EncodeTo(&Stream, Picture, Samples);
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
        I->OutFile = Dir + "/bench_pcx_out.pcx";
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

double EncodeOurs(TIEBitmap& Picture, const std::string& File)
{
    const auto Start = bench::Clock::now();
    {
        TFileStream Out(File, fmCreate);
        if (!EncodeTo(&Out, Picture, 3))
            std::fprintf(stderr, "our encoder failed\n");
    }
    return bench::Seconds(Start, bench::Clock::now()) * 1e3;
}

double EncodePeer(const std::string& Ppm, const std::string& File)
{
    const auto Start = bench::Clock::now();
    if (std::system(("ppmtopcx -24bit '" + Ppm + "' > '" + File + "' 2>/dev/null").c_str()) != 0)
        std::fprintf(stderr, "ppmtopcx failed\n");
    return bench::Seconds(Start, bench::Clock::now()) * 1e3;
}

bench::TPairTimes SidesEncode24;

void BM_Encode24(benchmark::State& State)
{
    TInputs& In = Inputs();
    const bool Peer = HavePeer() && std::system("command -v ppmtopcx > /dev/null 2>&1") == 0;
    bench::RunPairs(
        State, SidesEncode24, [&] { return EncodeOurs(In.Picture, In.OutFile); },
        Peer ? std::function<double()>([&] { return EncodePeer(In.PpmFile, In.OutFile); }) : nullptr,
        "ppmtopcx_ms");
    State.SetItemsProcessed(State.iterations() * int64_t(Width) * Height);
}

// The whole of "--write-pcx": our PPM reader, then the 24-bit writer into
// a file. 0 when both went through.
int WritePcxFromPpm(const std::string& Ppm, const std::string& Pcx)
{
    TIEBitmap Picture;
    Picture.MinFileSize = INT64_MAX;
    bool Aborting = false;
    try {
        TFileStream In(Ppm, fmOpenRead);
        TIEBufferedReadStream Buffered(&In, 1 << 20, false);
        TIOParamsVals Params(nullptr);
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        PnmDecodeStream(&Buffered, &Picture, Params, Progress, false);
        if (Aborting || Picture.IsEmpty())
            return 1;
        TFileStream Out(Pcx, fmCreate);
        return EncodeTo(&Out, Picture, 3) ? 0 : 1;
    } catch (const std::exception& E) {
        std::fprintf(stderr, "%s\n", E.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--write-pcx") {
        EnsureStaticInit();
        return WritePcxFromPpm(argv[2], argv[3]);
    }
    EnsureStaticInit();
    const int Pairs = bench::TakePairsOption(argc, argv, 9);
    bench::RegisterPairs("PcxDecode/24bit_rle", BM_Decode24, Pairs);
    bench::RegisterPairs("PcxDecode/8bit_palette", BM_Decode8, Pairs);
    bench::RegisterPairs("PcxEncode/24bit_rle", BM_Encode24, Pairs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("24-bit");
    bench::PrintPairRatio(Sides24, "pcxtoppm");
    std::printf("8-bit palette");
    bench::PrintPairRatio(Sides8, "pcxtoppm");
    std::printf("24-bit encoding");
    bench::PrintPairRatio(SidesEncode24, "ppmtopcx");
    benchmark::Shutdown();
    return 0;
}
