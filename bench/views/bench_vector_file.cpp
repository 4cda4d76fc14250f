// Saving and loading a vector-object file of 10,000 objects (boxes, lines
// with arrow heads, texts with a font, polylines of 24 points, memos with
// formats, in turn) through a file in the temporary folder
// (QUIRE_BENCH_INPUTS, else /tmp). Peer: zlib alone deflating and
// inflating the same record bytes at the writer's level, the floor of what
// the block costs; medians and the ratio ours / peer are reported.

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "imaging/startup/library_startup.h"
#include "core/streams/iestreams.h"
#include "platform/system/files.h"
#include "platform/windowing/loop/application_instance.h"
#include "views/text/ietextc.h"
#include "views/vector/ievect.h"

namespace {

// Times writing and reading one shared set of vector objects against plain zlib on the same
// records. The set is built once, on first use, and the save, load and peer benchmarks all take it
// from there, so building it stays outside the timed loops. Save and load go through one file
// path, which main removes after the last run. The peer works in memory only and touches no file.
constexpr int32_t ObjectCount = 10000;

std::string FilePath()
{
    // A variable that is set but empty counts as unset, so the file then goes to /tmp.
    const char* Base = std::getenv("QUIRE_BENCH_INPUTS");
    return std::string(Base && *Base ? Base : "/tmp") + "/quire_bench_vector.iev";
}

std::unique_ptr<TVevuzIzVect> MakeObjects()
{
    auto View = std::make_unique<TVevuzIzVect>(nullptr);
    View->SetLegacyBitmap(false);
    View->GetIEBitmap()->Allocate(2000, 2000, ie24RGB);
    LOGFONTA Font;
    Font.lfHeight = -14;
    std::snprintf(Font.lfFaceName, sizeof Font.lfFaceName, "Liberation Sans");
    TIECharFormat Bold;
    Bold.FontStyle = 1;
    // The index drives everything, so each run builds identical objects, 2,000 of each of the five
    // kinds.
    for (int32_t I = 0; I < ObjectCount; ++I) {
        TVectObject R;
        // The remainders keep objects inside the 2000 x 2000 picture: X1 is at most 1899, so X2 is
        // at most 1899 + 20 + 79 = 1998.
        R.X1 = (I * 37) % 1900, R.Y1 = (I * 53) % 1900;
        R.X2 = R.X1 + 20 + I % 80, R.Y2 = R.Y1 + 10 + I % 60;
        R.Name = "object " + std::to_string(I);
        switch (I % 5) {
        case 0: R.Kind = vokBox; break;
        case 1: R.Kind = vokLine, R.EndShape = 2; break;
        case 2:
            R.Kind = vokText;
            R.Text = U"Label number " + std::u32string(size_t(1 + I % 9), U'x');
            R.Font = Font;
            break;
        case 3:
            R.Kind = vokPolyline;
            for (int32_t P = 0; P < 24; ++P)
                R.PolyPoints.push_back({R.X1 + P * 3, R.Y1 + (P * P) % 40});
            // The box follows from the points: the last X offset is 23 * 3 = 69, and a remainder
            // of 40 cannot exceed 39.
            R.PolyBase = {R.X1, R.Y1, R.X1 + 69, R.Y1 + 39};
            break;
        default:
            R.Kind = vokMemo;
            R.Text = U"A memo of two\nlines of text";
            R.Font = Font;
            R.MemoFormats = {TIECharFormat{}, Bold};
            // One format index per character of the text, so the sizes must match; only the first
            // character takes entry 1, the bold one.
            R.MemoCharFormat.assign(R.Text.size(), 0);
            R.MemoCharFormat[0] = 1;
            break;
        }
        View->AddObjectFrom(R);
    }
    return View;
}

TVevuzIzVect& Objects()
{
    static std::unique_ptr<TVevuzIzVect> View = MakeObjects();
    return *View;
}

void BM_SaveVectorFile(benchmark::State& State)
{
    TVevuzIzVect& View = Objects();
    int64_t Bytes = 0;
    for (auto _ : State) {
        // Opening and closing the file are part of the timed iteration, since the stream lives
        // inside the loop body.
        TIEWideFileStream File(FilePath(), fmCreate);
        View.WriteVectorBlock(File);
        Bytes = File.GetSize();
    }
    State.counters["KB"] = double(Bytes) / 1e3;
}

void BM_LoadVectorFile(benchmark::State& State)
{
    {
        // The inner scope closes the stream before the first load opens the same file.
        TIEWideFileStream File(FilePath(), fmCreate);
        Objects().WriteVectorBlock(File);
    }
    TVevuzIzVect Target(nullptr);
    Target.SetLegacyBitmap(false);
    // Target is reused, so the count check also requires that each load replaces the previous
    // objects: appending would give 20,000 on the second pass.
    for (auto _ : State)
        if (!Target.LoadVectorFile(FilePath()) || Target.ObjectsCount() != ObjectCount)
            State.SkipWithError("load refused");
}

// zlib alone over the record bytes of the same objects.
void BM_ZlibPeer(benchmark::State& State)
{
    TMemoryStream Records;
    Objects().WriteObject(Records, hobjAll);
    // Raw points into the stream's memory, so Records must stay alive and unchanged while it is
    // used.
    const auto* Raw = static_cast<const uint8_t*>(Records.Memory());
    const uLong RawSize = uLong(Records.GetSize());
    uLongf PackedSize = compressBound(RawSize);
    std::vector<uint8_t> Packed(PackedSize);
    // PackedSize goes in as the buffer's capacity and comes out as the packed length, which the
    // inflating run needs as its input size.
    compress2(Packed.data(), &PackedSize, Raw, RawSize, Z_DEFAULT_COMPRESSION);
    const bool Inflate = State.range(0) == 1;
    for (auto _ : State) {
        if (Inflate) {
            // zlib overwrites N with the length produced, so it is set again for each call.
            uLongf N = RawSize;
            std::vector<uint8_t> Out(N);
            uncompress(Out.data(), &N, Packed.data(), PackedSize);
            benchmark::DoNotOptimize(Out.data());
        } else {
            uLongf N = compressBound(RawSize);
            std::vector<uint8_t> Z(N);
            compress2(Z.data(), &N, Raw, RawSize, Z_DEFAULT_COMPRESSION);
            benchmark::DoNotOptimize(Z.data());
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The final 0 keeps a platform already chosen in the environment; the call must precede
    // creating the application.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    CreateApplicationInstance(argc, argv);
    EnsureStaticInit();
    benchmark::RegisterBenchmark("BM_SaveVectorFile", BM_SaveVectorFile)
        ->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("BM_LoadVectorFile", BM_LoadVectorFile)
        ->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("BM_ZlibPeer", BM_ZlibPeer)->Arg(0)->Arg(1)->ArgName("inflate")
        ->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(FilePath().c_str());
    return 0;
}
