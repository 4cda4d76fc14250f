// Opening a memo of a vector-object view for editing in place: F2 on the
// selected memo hands its text and formats to the view's text editor,
// which lays the whole text out for the first time (every character
// measured and placed), then Esc closes the editor and the memo takes its
// text back. Memos of 1,000 and 10,000 characters in paragraphs of twelve
// words, with a bold and a larger word in each paragraph, in a memo object
// 400 pixels wide and tall enough to hold the text, at 100 %.
//
// No peer runs beside it: no other program edits this object in place.
// The figure to watch is the growth (the 10,000-character memo should take
// about ten times the 1,000-character one) and the share of the open and
// close around the layout itself, which bench_text_layout times alone.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_memo_text.h"
#include "core/bitmap/iebitmap.h"
#include "imaging/startup/library_startup.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/input/input_simulation.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/loop/application_instance.h"
#include "views/text/ietextc.h"
#include "views/vector/ievect.h"

namespace {

class TBenchVect : public TVevuzIzVect {
public:
    using TVevuzIzVect::TVevuzIzVect;
    TIETextControl* Memo() const { return FMemoEditor; }
};

void BM_MemoOpenForEditing(benchmark::State& State)
{
    const size_t Length = size_t(State.range(0));
    const int32_t Height = int32_t(Length / 40 * 18 + 100);
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 460, 400);
    auto* View = new TBenchVect(&Form);
    View->SetParent(&Form);
    View->SetBorderStyle(bsNone);
    View->SetScrollBars(ssNone);
    View->SetBounds(0, 0, 440, 380);
    View->GetIEBitmap()->Allocate(440, std::max(Height + 20, 380), ie24RGB);
    Form.Show();
    Application->ProcessMessages();

    TVectObject Record = *View->GetObjRecord(hobjTemplate);
    Record.Kind = vokMemo;
    Record.X1 = 10;
    Record.Y1 = 10;
    Record.X2 = 410;
    Record.Y2 = 10 + Height;
    Record.Text = bench::MemoText(Length, Record.MemoCharFormat);
    TIECharFormat Plain;
    Plain.FontName = "Liberation Sans";
    TIECharFormat Bold = Plain;
    Bold.FontStyle = 1;
    TIECharFormat Large = Plain;
    Large.FontHeight = -20;
    Record.MemoFormats = {Plain, Bold, Large};
    const int32_t H = View->AddObjectFrom(Record);
    View->SelectObj(H);

    constexpr uint16_t KeyF2 = VK_F1 + 1;
    for (auto _ : State) {
        SimulateKeyDown(*View, KeyF2);
        benchmark::DoNotOptimize(View->Memo()->LayoutCache().back());
        SimulateKeyDown(*View->Memo(), VK_ESCAPE);
    }
    if (View->GetObjRecord(H)->Text.size() != Length)
        State.SkipWithError("the memo lost its text");
    State.SetItemsProcessed(int64_t(State.iterations()) * int64_t(Length));
}
BENCHMARK(BM_MemoOpenForEditing)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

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
