// A repaint of a 1920 x 1080 vector-object view holding 200 translucent
// texts with soft shadows: every text is composited (colour, alpha and
// shadow) and blended onto the view's back buffer, as each repaint does.
// The second benchmark draws the same texts opaque and without shadows,
// straight onto the buffer: the cost of compositing is the difference.
//
// No peer runs beside it: ImageMagick's -draw has no per-object shadow or
// blend step, so a ratio would compare different work.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/bitmap/iebitmap.h"
#include "imaging/startup/library_startup.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/logfont.h"
#include "platform/windowing/loop/application_instance.h"
#include "views/vector/ievect.h"

namespace {

constexpr int32_t W = 1920, H = 1080;

std::unique_ptr<TVevuzIzVect> TextView(bool Composited)
{
    auto View = std::make_unique<TVevuzIzVect>(nullptr);
    View->LockUpdate();
    View->SetBorderStyle(bsNone);
    View->SetBounds(0, 0, W, H);
    View->SetOffscreenRendering(true);
    View->GetIEBitmap()->Allocate(W, H, ie24RGB);
    View->GetIEBitmap()->Fill(double(RGB(200, 220, 240)));
    View->UnlockUpdate();
    for (int32_t I = 0; I < 200; ++I) {
        TVectObject O;
        O.Kind = vokText;
        O.X1 = (I * 137) % (W - 260);
        O.Y1 = (I * 71) % (H - 40);
        O.X2 = O.X1 + 250;
        O.Y2 = O.Y1 + 34;
        O.Text = U"Quirebind text " + std::u32string(1, char32_t(U'A' + I % 26));
        LOGFONTA F;
        F.lfHeight = -22;
        std::snprintf(F.lfFaceName, sizeof F.lfFaceName, "Liberation Sans");
        O.Font = F;
        O.PenColor = RGB(uint8_t(I * 37), uint8_t(I * 91), uint8_t(I * 53));
        O.PenStyle = psClear;
        O.BrushStyle = bsClear;
        if (Composited) {
            O.Transparency = 160;
            O.SoftShadow.Enabled = true;
            O.SoftShadow.Radius = 3;
            O.SoftShadow.OffsetX = 3;
            O.SoftShadow.OffsetY = 3;
        }
        View->AddObjectFrom(O);
    }
    return View;
}

void Repaint(benchmark::State& State, bool Composited)
{
    auto View = TextView(Composited);
    TIEBitmap Buffer(W, H, ie24RGB);
    Buffer.SetLocation(ieTBitmap);
    TBitmap* Target = Buffer.GetVclBitmap();
    for (auto _ : State) {
        Buffer.Fill(double(RGB(200, 220, 240)));
        View->PaintObjects(Target);
        benchmark::DoNotOptimize(Buffer.GetScanline(H / 2)[W / 2]);
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * 200);
}

void BM_RepaintShadowedTranslucentTexts(benchmark::State& State)
{
    Repaint(State, true);
}
BENCHMARK(BM_RepaintShadowedTranslucentTexts)->Unit(benchmark::kMillisecond);

void BM_RepaintOpaqueTexts(benchmark::State& State)
{
    Repaint(State, false);
}
BENCHMARK(BM_RepaintOpaqueTexts)->Unit(benchmark::kMillisecond);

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
