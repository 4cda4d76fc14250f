// Writing and reading a five-layer stack of 6000 x 4000 ie24RGB layers
// (photo-like pixels, the upper four with an alpha channel) as a layers
// block with the deflated raw codec (-1) and, for the floor, the raw codec
// (-2), into and out of memory. Peer: zlib's own deflate/inflate of the
// same raw records (what the deflated codec cannot do faster than); the
// benchmark reports medians and the ratio ours / peer. Also the stack
// flattened into one picture without a view.

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/bench_support.h"
#include "core/bitmap/iebitmap.h"
#include "imaging/startup/library_startup.h"
#include "platform/windowing/loop/application_instance.h"
#include "views/imageview/vevuzizview.h"
#include "views/layers/ielayer.h"
#include "views/layers/layer_stack_flatten.h"

namespace {

constexpr int32_t W = 6000, H = 4000, LayerCount = 5;

std::unique_ptr<TVevuzIzView> MakeStack()
{
    auto View = std::make_unique<TVevuzIzView>(nullptr);
    View->SetLegacyBitmap(false);
    bench::FillPhotoLike(*View->GetIEBitmap(), W, H, 1);
    for (int32_t I = 1; I < LayerCount; ++I) {
        View->AddLayer();
        TIEBitmap* B = View->GetLayer(I)->Bitmap;
        bench::FillPhotoLike(*B, W, H, uint32_t(I + 1));
        TIEBitmap* A = B->GetAlphaChannel();
        for (int32_t Y = 0; Y < H; ++Y)
            std::fill_n(A->GetScanline(Y), W, uint8_t(Y * 255 / H));
        A->Full = false;
        View->GetLayer(I)->PosX = I * 10;
    }
    return View;
}

TVevuzIzView& Stack()
{
    static std::unique_ptr<TVevuzIzView> View = MakeStack();
    return *View;
}

void BM_WriteLayers(benchmark::State& State)
{
    const int32_t Codec = int32_t(State.range(0));
    TVevuzIzView& View = Stack();
    int64_t Bytes = 0;
    for (auto _ : State) {
        TMemoryStream Out;
        if (!View.WriteLayersBlock(Out, Codec))
            State.SkipWithError("write refused");
        Bytes = Out.GetSize();
    }
    State.counters["MB"] = double(Bytes) / 1e6;
}

void BM_ReadLayers(benchmark::State& State)
{
    const int32_t Codec = int32_t(State.range(0));
    TMemoryStream Block;
    Stack().WriteLayersBlock(Block, Codec);
    TVevuzIzView Target(nullptr);
    Target.SetLegacyBitmap(false);
    for (auto _ : State) {
        Block.SetPosition(0);
        if (!Target.ReadLayersBlock(Block))
            State.SkipWithError("read refused");
    }
}

// The five layers composed into one picture without a view (what reading a
// layers file in the conversion ends with).
void BM_FlattenLayers(benchmark::State& State)
{
    std::vector<TIELayer*> Layers;
    for (int32_t I = 0; I < LayerCount; ++I)
        Layers.push_back(Stack().GetLayer(I));
    TIEBitmap Flat;
    for (auto _ : State)
        if (!FlattenLayerStack(Layers, TLayerFlattenSettings{}, Flat))
            State.SkipWithError("flatten refused");
}

// zlib alone over the same five raw records: level 6 (the writer's
// level), then inflating them back.
void BM_ZlibPeer(benchmark::State& State)
{
    std::vector<std::vector<uint8_t>> Raws;
    for (int32_t I = 0; I < LayerCount; ++I) {
        TMemoryStream S;
        Stack().GetLayer(I)->Bitmap->SaveRawToStream(nullptr, &S);
        const auto* P = static_cast<const uint8_t*>(S.Memory());
        Raws.emplace_back(P, P + S.GetSize());
    }
    const bool Inflate = State.range(0) == 1;
    std::vector<std::vector<uint8_t>> Packed;
    for (const auto& R : Raws) {
        uLongf N = compressBound(uLong(R.size()));
        std::vector<uint8_t> Z(N);
        compress2(Z.data(), &N, R.data(), uLong(R.size()), 6);
        Z.resize(N);
        Packed.push_back(std::move(Z));
    }
    for (auto _ : State) {
        for (size_t I = 0; I < Raws.size(); ++I) {
            if (Inflate) {
                uLongf N = uLongf(Raws[I].size());
                std::vector<uint8_t> Out(N);
                uncompress(Out.data(), &N, Packed[I].data(), uLong(Packed[I].size()));
                benchmark::DoNotOptimize(Out.data());
            } else {
                uLongf N = compressBound(uLong(Raws[I].size()));
                std::vector<uint8_t> Z(N);
                compress2(Z.data(), &N, Raws[I].data(), uLong(Raws[I].size()), 6);
                benchmark::DoNotOptimize(Z.data());
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    CreateApplicationInstance(argc, argv);
    EnsureStaticInit();
    for (int32_t Codec : {-1, -2}) {
        benchmark::RegisterBenchmark("BM_WriteLayers", BM_WriteLayers)->Arg(Codec)->ArgName("codec")
            ->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark("BM_ReadLayers", BM_ReadLayers)->Arg(Codec)->ArgName("codec")
            ->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
    }
    benchmark::RegisterBenchmark("BM_FlattenLayers", BM_FlattenLayers)
        ->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("BM_ZlibPeer", BM_ZlibPeer)->Arg(0)->Arg(1)->ArgName("inflate")
        ->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
