// Where a large metafile's read spends its time: the conversion of its
// records to SVG in the decoding program, the cut of the SVG into pieces,
// and the parse and drawing of the pieces in bands; and the whole read.
// The input: an EMF of N small rectangles of changing colours over a
// 2000 x 2000 picture, written here record by record.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/params/ioparams.h"
#include "io/metafile/metafile_reader.h"
#include "platform/metafile/svg_pieces.h"
#include "platform/metafile/svg_raster.h"
#include "platform/system/streams.h"

namespace {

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
    Record(R, 14, {20, 0, 16, 20});  // the end
    ++Records;
    std::vector<uint8_t> F;
    Put32(F, 1);
    Put32(F, 108);
    for (const int64_t V : {0, 0, Size - 1, Size - 1})
        Put32(F, V);
    for (const int64_t V : {0, 0, Size * 2540 / 96 - 1, Size * 2540 / 96 - 1})
        Put32(F, V);
    for (const int64_t V : {int64_t(0x464D4520), int64_t(0x10000), int64_t(108 + R.size()), int64_t(Records + 1)})
        Put32(F, V);
    Put32(F, 2);  // handles, reserved
    for (const int64_t V : {0, 0, 0, 1920, 1080, 508, 286, 0, 0, 0, 508000, 285750})
        Put32(F, V);
    F.insert(F.end(), R.begin(), R.end());
    return F;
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
        if (!RenderSvgBands(In.Svg.Svg.data(), In.Svg.Svg.size(), In.Svg.ViewX, In.Svg.ViewY, In.Svg.ViewW,
                            In.Svg.ViewH, Side, Side,
                            [&](int32_t, int32_t, const uint8_t* Pixels, int64_t, bool) {
                                benchmark::DoNotOptimize(Pixels);
                                ++Bands;
                            }) != TSvgDrawn::Drawn)
            State.SkipWithError("the drawing failed");
        State.counters["bands"] = Bands;
    }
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

BENCHMARK(BM_MetafileConversion)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvgCut)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvgParseAndBands)->Args({20000, 2000})->Args({200000, 2000})->Args({200000, 8000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetafileWholeRead)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
