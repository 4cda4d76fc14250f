// Where a large metafile's read spends its time: the conversion of its
// records to SVG in the decoding program, the cut of the SVG into pieces,
// and the parse and drawing of the pieces in bands; and the whole read;
// a flood fill's work for each pixel of the picture; a clip of many
// rectangles as a clip region and as a clip path.
// The input: an EMF of N small rectangles of changing colours over a
// 2000 x 2000 picture, written here record by record.
//
// Beside its peer road: EMFs of 1,000,000 records read and drawn at 8000 x
// 6000, and the same files through emf2svg-conv then rsvg-convert at 8000
// x 6000, in alternating pairs ("--pairs N", default 3); the median of the
// pairs' ratios ours / peer is printed. One file holds rectangles,
// ellipses and lines of changing colours over a 2000 x 1500 picture (some
// 19 MB), the other small filled rectangles under a clip (some 24 MB).
// Each of our reads reports its memory: "peak_MB", the highest of this
// process's peak and the decoding program's beyond where they started,
// summed ("self_MB", "decoder_MB" apart). The files are written into
// $TMPDIR/quire-bench-metafile/ and removed at the end.

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tests/io/claims/claim_probe.h"

#include "core/bitmap/iebitmap.h"
#include "core/params/ioparams.h"
#include "io/metafile/metafile_reader.h"
#include "platform/metafile/svg_flood.h"
#include "platform/metafile/svg_pieces.h"
#include "platform/metafile/svg_raster.h"
#include "platform/metafile/svg_work.h"
#include "platform/system/streams.h"

namespace {

using bench::PrintPairRatio;
using bench::RegisterPairs;
using bench::RunPairs;
using bench::TakePairsOption;
using bench::TPairTimes;

void Put32(std::vector<uint8_t>& B, int64_t V)
{
    for (int I = 0; I < 4; ++I)
        B.push_back(uint8_t(V >> (8 * I)));
}

void Record(std::vector<uint8_t>& B, uint32_t Type, std::initializer_list<int64_t> Values)
{
    Put32(B, Type);
    Put32(B, int64_t(8 + 4 * Values.size()));
    for (const int64_t V : Values)
        Put32(B, V);
}

// An EMF of W x H pixels around Records records R, its end record added.
std::vector<uint8_t> EmfFile(int64_t W, int64_t H, std::vector<uint8_t> R, int64_t Records)
{
    Record(R, 14, {20, 0, 16, 20});
    ++Records;
    std::vector<uint8_t> F;
    Put32(F, 1);
    Put32(F, 108);
    for (const int64_t V : {int64_t(0), int64_t(0), W - 1, H - 1})
        Put32(F, V);
    for (const int64_t V : {int64_t(0), int64_t(0), W * 2540 / 96 - 1, H * 2540 / 96 - 1})
        Put32(F, V);
    for (const int64_t V : {int64_t(0x464D4520), int64_t(0x10000), int64_t(108 + R.size()), Records + 1})
        Put32(F, V);
    Put32(F, 2);  // handles, reserved
    for (const int64_t V : {0, 0, 0, 1920, 1080, 508, 286, 0, 0, 0, 508000, 285750})
        Put32(F, V);
    F.insert(F.end(), R.begin(), R.end());
    return F;
}

std::vector<uint8_t> Rectangles(int Count)
{
    constexpr int Size = 2000;
    std::vector<uint8_t> R;
    int Records = 0;
    Record(R, 37, {int64_t(0x80000008)});  // the stock null pen
    ++Records;
    for (int I = 0; I < Count; ++I) {
        if (I % 100 == 0) {
            Record(R, 39, {1, 0, (I * 2654435761u) & 0xFFFFFF, 0});  // a brush
            Record(R, 37, {1});
            Records += 2;
        }
        const int X = (I * 37) % (Size - 40), Y = (I * 53) % (Size - 40);
        Record(R, 43, {X, Y, X + 5 + I % 30, Y + 5 + I % 20});
        ++Records;
    }
    return EmfFile(Size, Size, R, Records);
}

struct TInput {
    std::vector<uint8_t> File;
    TIEMetafileHeader Header;
    TIEMetafileSvg Svg;
};

const TInput& Input(int Count)
{
    static std::vector<std::pair<int, TInput>> Made;
    for (const auto& [N, In] : Made)
        if (N == Count)
            return In;
    TInput In;
    In.File = Rectangles(Count);
    if (!MetafileReadHeader(In.File.data(), In.File.size(), In.Header) ||
        !MetafileToSvg(In.File, In.Header, In.Svg))
        std::abort();
    Made.emplace_back(Count, std::move(In));
    return Made.back().second;
}

void BM_MetafileConversion(benchmark::State& State)
{
    const TInput& In = Input(int(State.range(0)));
    for (auto _ : State) {
        TIEMetafileHeader Header = In.Header;
        TIEMetafileSvg Svg;
        if (!MetafileToSvg(In.File, Header, Svg))
            State.SkipWithError("the conversion failed");
        benchmark::DoNotOptimize(Svg.Svg.data());
    }
    State.counters["svg_MB"] = double(In.Svg.Svg.size()) / (1 << 20);
}

void BM_SvgCut(benchmark::State& State)
{
    const TInput& In = Input(int(State.range(0)));
    for (auto _ : State) {
        size_t Pieces = 0;
        SplitSvgDocument(In.Svg.Svg.data(), In.Svg.Svg.size(), nullptr, [&](const std::string& P) {
            benchmark::DoNotOptimize(P.data());
            ++Pieces;
            return true;
        });
        State.counters["pieces"] = double(Pieces);
    }
}

// Parsed and drawn at Side x Side: one band at 2000, several at 8000.
void BM_SvgParseAndBands(benchmark::State& State)
{
    const TInput& In = Input(int(State.range(0)));
    const int32_t Side = int32_t(State.range(1));
    for (auto _ : State) {
        int Bands = 0;
        if (RenderSvgBands(In.Svg.Svg.data(), In.Svg.Svg.size(), In.Svg.ViewX, In.Svg.ViewY, In.Svg.ViewW,
                            In.Svg.ViewH, Side, Side,
                            [&](int32_t, int32_t, const uint8_t* Pixels, int64_t, bool) {
                                benchmark::DoNotOptimize(Pixels);
                                ++Bands;
                            }) != TSvgDrawn::Drawn)
            State.SkipWithError("the drawing failed");
        State.counters["bands"] = Bands;
    }
}

// A flood fill over a Side x Side picture, a frame round most of it, the
// brush solid or a hatch's pattern, under a clip: the renderer's work for
// each pixel, beside the drawing work told for it (SvgDrawWork), whose
// steps are some tens of nanoseconds; and the same picture without the
// fill, the rest of its cost (its surface, its frame).
void BM_FloodFill(benchmark::State& State)
{
    const int32_t Side = int32_t(State.range(0));
    const bool Hatched = State.range(1) != 0;
    std::string Svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><g "
                      "shape-rendering=\"crispEdges\"><defs><clipPath id=\"c\"><path d=\"M0,0H100V95H0Z\"/>"
                      "</clipPath><pattern id=\"p\" patternUnits=\"userSpaceOnUse\" width=\"8\" height=\"8\">"
                      "<path d=\"M0,3h8v1h-8z\" fill=\"#0000ff\"/></pattern></defs>"
                      "<path d=\"M2,2H98V98H2ZM3,3V97H97V3Z\" fill=\"#ff0000\"/><g clip-path=\"url(#c)\">"
                      "<path d=\"M-64,-64H164V164H-64Z\" fill=\"";
    Svg += Hatched ? "url(#p)" : "#00ff00";
    Svg += State.range(2) != 0 ? "\" data-flood=\"B #ff0000 50 50\"/></g></g></svg>" : "\"/></g></g></svg>";
    // Its one band holds the whole picture.
    TSvgDrawOptions Options;
    Options.BandBytes = SvgFloodBytes(Side, Side);
    for (auto _ : State) {
        if (RenderSvgBands(
                Svg.data(), Svg.size(), 0, 0, 100, 100, Side, Side,
                [&](int32_t, int32_t, const uint8_t* Pixels, int64_t, bool) { benchmark::DoNotOptimize(Pixels); },
                Options) != TSvgDrawn::Drawn)
            State.SkipWithError("the drawing failed");
    }
    const double Pixels = double(Side) * Side;
    State.counters["ns_per_pixel"] = benchmark::Counter(Pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                                              benchmark::Counter::kInvert);
    State.counters["work_steps"] = double(SvgDrawWork(Svg, Side / 100.0, Side / 100.0, int64_t(Side) * Side));
}

// A path over the whole 2000 x 1500 picture, filled and outlined, in a
// group clipped by a region of N rectangles in 500 bands: written as a
// clip region laid by the raster run by run (svg_region.h), or as a clip
// path the renderer fills (range(1) 0); beside the drawing work told for
// it.
void BM_ClipRegion(benchmark::State& State)
{
    const int Boxes = int(State.range(0)), Bands = 500, Across = std::max(1, Boxes / Bands);
    const bool AsRegion = State.range(1) != 0;
    constexpr int W = 2000, H = 1500;
    std::string D;
    for (int R = 0; R < Bands; ++R)
        for (int C = 0; C < Across; ++C) {
            const int X = C * W / Across, Y = R * H / Bands;
            D += "M" + std::to_string(X) + "," + std::to_string(Y) + "H" + std::to_string(X + W / Across / 2) + "V" +
                 std::to_string(Y + 2) + "H" + std::to_string(X) + "Z";
        }
    const std::string Svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2000\" height=\"1500\"><defs><clipPath id=\"r\"" +
        std::string(AsRegion ? " data-clip-region=\"rects\"" : "") + "><path d=\"" + D + "\"/></clipPath></defs><g " +
        (AsRegion ? "data-clip-region" : "clip-path") +
        "=\"url(#r)\"><path fill=\"#1464c8\" stroke=\"#000\" d=\"M0.5,0.5H1998.5V1498.5H0.5Z\"/></g></svg>";
    for (auto _ : State) {
        if (RenderSvgBands(
                Svg.data(), Svg.size(), 0, 0, W, H, W, H,
                [&](int32_t, int32_t, const uint8_t* Pixels, int64_t, bool) { benchmark::DoNotOptimize(Pixels); }) !=
            TSvgDrawn::Drawn)
            State.SkipWithError("the drawing failed");
    }
    State.counters["work_steps"] = double(SvgDrawWork(Svg, 1, 1));
}

void BM_MetafileWholeRead(benchmark::State& State)
{
    const TInput& In = Input(int(State.range(0)));
    for (auto _ : State) {
        TMemoryStream S;
        S.WriteBuffer(In.File.data(), int64_t(In.File.size()));
        S.SetPosition(0);
        TIEBitmap Bitmap;
        TIOParamsVals Params(nullptr);
        if (MetafileDecodeStream(&S, &Bitmap, Params, false, -1, -1, true, 0xFFFFFF) != TIEMetafileRead::Done)
            State.SkipWithError("the read failed");
    }
}

// The million records: a brush of a new colour every hundred shapes, each
// shape a rectangle, an ellipse or a line (a move and a line to).
std::vector<uint8_t> MillionRecords()
{
    constexpr int W = 2000, H = 1500, Records = 1000000;
    std::vector<uint8_t> R;
    int Count = 0;
    Record(R, 37, {int64_t(0x80000008)});  // the stock null pen
    ++Count;
    for (int I = 0; Count < Records - 1; ++I) {
        if (I % 100 == 0) {
            Record(R, 40, {1});  // the last brush deleted, then a new one
            Record(R, 39, {1, 0, (I * 2654435761u) & 0xFFFFFF, 0});
            Record(R, 37, {1});
            Count += 3;
        }
        const int X = (I * 37) % (W - 40), Y = (I * 53) % (H - 40);
        switch (I % 4) {
        case 0:
            Record(R, 43, {X, Y, X + 5 + I % 30, Y + 5 + I % 20});
            ++Count;
            break;
        case 1:
            Record(R, 42, {X, Y, X + 5 + I % 30, Y + 5 + I % 20});
            ++Count;
            break;
        default:
            Record(R, 27, {X, Y});
            Record(R, 54, {X + I % 25, Y + I % 17});
            Count += 2;
        }
    }
    return EmfFile(W, H, R, Count);
}

// A million small filled rectangles of changing colours under a clip.
std::vector<uint8_t> MillionClippedRectangles()
{
    constexpr int W = 2000, H = 1500, Records = 1000000;
    std::vector<uint8_t> R;
    int Count = 0;
    Record(R, 37, {int64_t(0x80000008)});  // the stock null pen
    Record(R, 39, {1, 0, 0x3366CC, 0});
    Record(R, 37, {1});
    Record(R, 30, {40, 30, W - 40, H - 30});  // IntersectClipRect
    Count += 4;
    for (int I = 0; Count < Records - 1; ++I) {
        if (I % 1000 == 999) {
            Record(R, 40, {1});
            Record(R, 39, {1, 0, (I * 2654435761u) & 0xFFFFFF, 0});
            Record(R, 37, {1});
            Count += 3;
        }
        const int X = (I * 37) % (W - 20), Y = (I * 53) % (H - 20);
        Record(R, 43, {X, Y, X + 4 + I % 9, Y + 4 + I % 7});
        ++Count;
    }
    return EmfFile(W, H, R, Count);
}

double MillisecondsOf(const std::function<bool()>& Work, bool& Ok)
{
    const auto Start = std::chrono::steady_clock::now();
    Ok = Work() && Ok;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
}

TPairTimes g_peerRoad, g_clippedPeerRoad;
std::string g_peerFolder;

// The highest memory of our reads so far, this process's and the decoding
// program's (kB).
struct TReadPeaks {
    int64_t Self = 0, Decoder = 0;
};

// Our read of File at 8000 x 6000, its memory taken into Peaks.
bool OurRead(const std::vector<uint8_t>& File, TReadPeaks& Peaks)
{
    TMemoryStream S;
    S.WriteBuffer(File.data(), int64_t(File.size()));
    S.SetPosition(0);
    claim_probe::ResetPeak();
    const int64_t Base = claim_probe::StatusKb("self", "VmRSS");
    bool Done = false;
    {
        claim_probe::TChildSampler Children;
        TIEBitmap Bitmap;
        TIOParamsVals Params(nullptr);
        Done = MetafileDecodeStream(&S, &Bitmap, Params, false, 8000, 6000, true, 0xFFFFFF) ==
                   TIEMetafileRead::Done &&
               Bitmap.GetWidth() == 8000 && Bitmap.GetHeight() == 6000;
        Children.Stop();
        Peaks.Self = std::max(Peaks.Self, claim_probe::StatusKb("self", "VmHWM") - Base);
        Peaks.Decoder = std::max(Peaks.Decoder, Children.GrowthKb());
    }
    return Done;
}

void MillionRecordsBesidePeerRoad(benchmark::State& State, const std::vector<uint8_t>& File, TPairTimes& Times)
{
    const char* Tmp = std::getenv("TMPDIR");
    g_peerFolder = std::string(Tmp != nullptr && *Tmp != 0 ? Tmp : "/tmp") + "/quire-bench-metafile";
    mkdir(g_peerFolder.c_str(), 0700);
    const std::string Emf = g_peerFolder + "/million.emf", Svg = g_peerFolder + "/million.svg",
                      Png = g_peerFolder + "/million.png";
    std::ofstream(Emf, std::ios::binary)
        .write(reinterpret_cast<const char*>(File.data()), std::streamsize(File.size()));
    State.counters["file_MB"] = double(File.size()) / (1 << 20);
    bool Ok = true;
    TReadPeaks Peaks;
    RunPairs(
        State, Times, [&] { return MillisecondsOf([&] { return OurRead(File, Peaks); }, Ok); },
        [&] {
            return MillisecondsOf(
                [&] {
                    const std::string Command = "emf2svg-conv -p -i '" + Emf + "' -o '" + Svg +
                                                "' >/dev/null 2>&1 && rsvg-convert -w 8000 -h 6000 '" + Svg +
                                                "' -o '" + Png + "' >/dev/null 2>&1";
                    return std::system(Command.c_str()) == 0;
                },
                Ok);
        },
        "peer_ms");
    State.counters["peak_MB"] = double(Peaks.Self + Peaks.Decoder) / 1024;
    State.counters["self_MB"] = double(Peaks.Self) / 1024;
    State.counters["decoder_MB"] = double(Peaks.Decoder) / 1024;
    if (!Ok)
        State.SkipWithError("a read or the peer road failed (emf2svg-conv and rsvg-convert needed)");
    for (const std::string& Name : {Emf, Svg, Png})
        unlink(Name.c_str());
    rmdir(g_peerFolder.c_str());
}

void BM_MillionRecordsBesidePeerRoad(benchmark::State& State)
{
    MillionRecordsBesidePeerRoad(State, MillionRecords(), g_peerRoad);
}

void BM_MillionClippedRectanglesBesidePeerRoad(benchmark::State& State)
{
    MillionRecordsBesidePeerRoad(State, MillionClippedRectangles(), g_clippedPeerRoad);
}

BENCHMARK(BM_MetafileConversion)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvgCut)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvgParseAndBands)->Args({20000, 2000})->Args({200000, 2000})->Args({200000, 8000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetafileWholeRead)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipRegion)->Args({10000, 0})->Args({10000, 1})->Args({40000, 1})->Args({250000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodFill)->Args({2000, 0, 1})->Args({2000, 1, 1})->Args({4000, 0, 1})->Args({4000, 0, 0})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    const int Pairs = TakePairsOption(argc, argv, 3);
    RegisterPairs("MillionRecordsAt8000x6000BesideEmf2svgConvAndRsvgConvert", BM_MillionRecordsBesidePeerRoad, Pairs);
    RegisterPairs("MillionClippedRectanglesAt8000x6000BesideEmf2svgConvAndRsvgConvert",
                  BM_MillionClippedRectanglesBesidePeerRoad, Pairs);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("1,000,000-record EMF at 8000 x 6000, ours and emf2svg-conv + rsvg-convert");
    PrintPairRatio(g_peerRoad, "peer road");
    std::printf("1,000,000 rectangles under a clip at 8000 x 6000, ours and emf2svg-conv + rsvg-convert");
    PrintPairRatio(g_clippedPeerRoad, "peer road");
    return 0;
}
