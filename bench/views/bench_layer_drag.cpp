// Dragging a layer with the mouse over a 4000 x 3000 picture in a
// 1920 x 1080 single-image view with miMoveLayers: a press on a 1000 x 750
// layer, then one pointer move after another, each 7 pixels right and
// 3 down (turning back at the edges of the display). Timed per move:
//  - the view's handling of the move alone (the layer's new position, the
//    layout pass, the hint);
//  - the move followed by composing the back buffer of the whole display,
//    which is what the paint after the move costs.
// The yardstick is the frame of a 60 Hz display (16.7 ms): a move that
// takes longer makes the layer lag behind the pointer. A plain Qt
// QGraphicsView dragging a pixmap item over a pixmap is the peer that
// these figures are meant to be set beside.

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "core/bitmap/iebitmap.h"
#include "imaging/startup/library_startup.h"
#include "platform/windowing/loop/application_instance.h"
#include "views/imageview/vevuzizview.h"
#include "views/layers/ielayer.h"

namespace {

constexpr int32_t PictureWidth = 4000, PictureHeight = 3000;
constexpr int32_t LayerWidth = 1000, LayerHeight = 750;
constexpr int32_t ViewWidth = 1920, ViewHeight = 1080;

// The view's mouse handlers, reached as the platform reaches them.
class TDragView : public TVevuzIzView {
public:
    using TVevuzIzView::TVevuzIzView;
    using TVevuzIzView::MouseDown;
    using TVevuzIzView::MouseMove;
    using TVevuzIzView::MouseUp;
};

TDragView& View()
{
    static TDragView* V = [] {
        auto* Made = new TDragView(nullptr);
        Made->LockUpdate();
        Made->SetLegacyBitmap(false);
        Made->SetBorderStyle(bsNone);
        Made->SetBounds(0, 0, ViewWidth, ViewHeight);
        Made->SetOffscreenRendering(true);
        TIEBitmap* Photo = bench::NewPhotoLike(PictureWidth, PictureHeight, 77);
        Made->GetIEBitmap()->MinFileSize = INT64_MAX;
        Made->GetIEBitmap()->Assign(Photo);
        delete Photo;
        Made->UnlockUpdate();
        const int32_t L = Made->AddLayer();
        TIELayer* Layer = Made->GetLayer(L);
        TIEBitmap* Over = bench::NewPhotoLike(LayerWidth, LayerHeight, 78);
        Layer->Bitmap->Assign(Over);
        delete Over;
        Layer->PosX = 100;
        Layer->PosY = 100;
        Made->Update();
        // Shown once, as on screen, so that the layers' boxes are known.
        Made->PaintBackBuffer(Rect(0, 0, ViewWidth, ViewHeight));
        Made->SetMouseInteract(TIEMouseInteract{miMoveLayers});
        return Made;
    }();
    return *V;
}

// One drag: pressed inside the layer, moved Moves times, released.
template <class AfterMove>
void DragRun(benchmark::State& State, AfterMove&& After)
{
    TDragView& V = View();
    int32_t X = 300, Y = 300;
    V.MouseDown(mbLeft, TShiftState{ssLeft}, X, Y);
    int32_t DX = 7, DY = 3;
    for (auto _ : State) {
        if (X + DX < 10 || X + DX > ViewWidth - 10)
            DX = -DX;
        if (Y + DY < 10 || Y + DY > ViewHeight - 10)
            DY = -DY;
        X += DX;
        Y += DY;
        const auto T0 = bench::Clock::now();
        V.MouseMove(TShiftState{ssLeft}, X, Y);
        After(V);
        State.SetIterationTime(bench::Seconds(T0, bench::Clock::now()));
    }
    V.MouseUp(mbLeft, {}, X, Y);
    State.counters["layer_x"] = V.GetLayer(1)->PosX;
}

void BM_LayerDragMove(benchmark::State& State)
{
    DragRun(State, [](TDragView&) {});
}

void BM_LayerDragMoveAndCompose(benchmark::State& State)
{
    DragRun(State, [](TDragView& V) {
        V.PaintBackBuffer(Rect(0, 0, ViewWidth, ViewHeight));
        benchmark::DoNotOptimize(V.GetBackBuffer()->GetScanline(ViewHeight / 2));
    });
}

}  // namespace

BENCHMARK(BM_LayerDragMove)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_LayerDragMoveAndCompose)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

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
