// Hovering over a vector-object view of 1000 mixed objects (lines, boxes,
// ellipses, texts, rulers, polylines and angles on a 2000 x 1500 picture):
// the time of one mouse move in editing mode, which finds the object under
// the pointer for OnObjectOver and the grip under it for the cursor, and
// of the nearest-object search alone.
//
// No peer runs beside it: the figure is per move and should stay far below
// a frame (16 ms) on a full view.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "core/bitmap/iebitmap.h"
#include "imaging/startup/library_startup.h"
#include "platform/windowing/loop/application_instance.h"
#include "views/vector/ievect.h"

namespace {

class THoverView : public TVevuzIzVect {
public:
    using TVevuzIzVect::TVevuzIzVect;
    using TVevuzIzVect::MouseMove;
};

std::unique_ptr<THoverView> MixedView()
{
    auto View = std::make_unique<THoverView>(nullptr);
    View->LockUpdate();
    View->SetBorderStyle(bsNone);
    View->SetBounds(0, 0, 2000, 1500);
    View->SetOffscreenRendering(true);
    View->GetIEBitmap()->Allocate(2000, 1500, ie24RGB);
    View->UnlockUpdate();
    std::mt19937 Rng(7);
    std::uniform_int_distribution<int32_t> X(0, 1900), Y(0, 1400), Size(10, 100);
    const uint8_t Kinds[] = {vokLine, vokBox, vokEllipse, vokText, vokRuler, vokPolyline, vokAngle};
    for (int32_t I = 0; I < 1000; ++I) {
        TVectObject O;
        O.Kind = Kinds[I % 7];
        O.X1 = X(Rng);
        O.Y1 = Y(Rng);
        O.X2 = O.X1 + Size(Rng);
        O.Y2 = O.Y1 + Size(Rng);
        O.BrushStyle = I % 3 == 0 ? bsSolid : bsClear;
        O.PenWidth = 1 + I % 4;
        if (O.Kind == vokText)
            O.Text = U"hover";
        if (O.Kind == vokPolyline) {
            for (int32_t K = 0; K < 12; ++K)
                O.PolyPoints.push_back({O.X1 + (K * 37) % (O.X2 - O.X1 + 1), O.Y1 + (K * 53) % (O.Y2 - O.Y1 + 1)});
            O.PolyBase = TRect{O.X1, O.Y1, O.X2, O.Y2};
        }
        if (O.Kind == vokAngle) {
            O.AnglePoints[0] = {O.X2, O.Y1};
            O.AnglePoints[1] = {O.X1, O.Y1};
            O.AnglePoints[2] = {O.X1, O.Y2};
        }
        View->AddObjectFrom(O);
    }
    return View;
}

void BM_HoverMouseMove(benchmark::State& State)
{
    auto View = MixedView();
    View->SetVectorInteract(TVectInteract{vmiEditObjects});
    int32_t Over = 0;
    View->OnObjectOver = [&](TObject*, int32_t hobj) { Over += hobj >= 0; };
    View->SelectObj(10);
    View->SelectObj(500);
    int32_t Step = 0;
    for (auto _ : State) {
        // A pointer wandering over the whole view, never twice in a row at
        // one place.
        ++Step;
        View->MouseMove(TShiftState{}, (Step * 37) % 2000, (Step * 23) % 1500);
    }
    benchmark::DoNotOptimize(Over);
}
BENCHMARK(BM_HoverMouseMove)->Unit(benchmark::kMicrosecond);

void BM_FindObjectAtScreen(benchmark::State& State)
{
    auto View = MixedView();
    int32_t Step = 0;
    double D = 0;
    for (auto _ : State) {
        ++Step;
        benchmark::DoNotOptimize(View->FindObjectAtScreen((Step * 37) % 2000, (Step * 23) % 1500, D));
    }
}
BENCHMARK(BM_FindObjectAtScreen)->Unit(benchmark::kMicrosecond);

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
