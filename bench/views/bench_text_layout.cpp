// The first layout of a 10,000-character memo: the text editor control
// lays out and draws a memo of words in paragraphs of twelve, with a bold
// word and a larger word in every paragraph, into a 400-pixel-wide area
// tall enough to hold it all. Every character is measured (the cache is
// empty, as after a new text) and drawn at its baseline.
//
// No peer runs beside it: Qt's own text layout shapes whole runs, where
// this control measures and places character by character with a format
// each, so a ratio would compare different work. The figure to watch is
// the growth: the 10,000-character memo should take about ten times the
// 1,000-character one (no quadratic step in wrapping or placing).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_memo_text.h"
#include "imaging/startup/library_startup.h"
#include "platform/graphics/bitmap.h"
#include "platform/windowing/loop/application_instance.h"
#include "views/canvas/iegdiplus.h"
#include "views/text/ietextc.h"

namespace {

void BM_TextFirstLayout(benchmark::State& State)
{
    const size_t Length = size_t(State.range(0));
    std::vector<int32_t> Indices;
    const std::u32string Text = bench::MemoText(Length, Indices);
    TIECharFormat Plain;
    Plain.FontName = "Liberation Sans";
    TIECharFormat Bold = Plain;
    Bold.FontStyle = 1;
    TIECharFormat Large = Plain;
    Large.FontHeight = -20;
    TIETextControl Control(nullptr);
    TBitmap Target;
    Target.SetPixelFormat(pf24bit);
    const int32_t Height = int32_t(Length / 40 * 18 + 100);
    Target.SetSize(400, std::min(Height, 30000));
    for (auto _ : State) {
        Control.SetContent(Text, Indices, {Plain, Bold, Large});
        TIECanvas Canvas(*Target.Canvas(), true, false);
        Control.LayoutAndDraw(Canvas, 0, 0, 400, Height);
        benchmark::DoNotOptimize(Control.LayoutCache().back());
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * int64_t(Length));
}
BENCHMARK(BM_TextFirstLayout)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    CreateApplicationInstance(argc, argv);
    EnsureStaticInit();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReleaseStaticInit();
    return 0;
}
