// Painting a thumbnail grid of 10,000 pictures in a 1920 x 1080 window:
// 80 x 80 cells with 6-pixel borders (the program's picture list), each
// holding an 80 x 60 picture, every cell captioned, the current picture
// framed.
//
// - Full repaint: PaintTo into a 1920 x 1080 back buffer of 32 bits (what
//   the grid's own Paint uses for its plain background styles) with the
//   display copies made (the steady state: every later paint of the same
//   cells).
// - Scroll step: the origin moves one wheel row (86 pixels) down, wrapping
//   at the end, and the grid paints again; the cells coming into view make
//   their display copies then, as they do on screen.
// - Repaint after Update: every display copy dropped first, so each visible
//   cell scales its picture again (a change of settings).
//
// The peer is what a plain Qt grid does for the same frame: the target
// filled, then QPainter::drawImage of an 80 x 60 picture at each visible
// cell (platform/graphics/painter_peer.h). Ours and the peer alternate;
// the report gives medians and the median of the per-pair ratios. Frames
// above 16 ms would miss a 60 Hz refresh.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "bench/bench_support.h"
#include "core/bitmap/iebitmap.h"
#include "imaging/startup/library_startup.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/painter_peer.h"
#include "platform/windowing/loop/application_instance.h"
#include "views/grid/iemview.h"

namespace {

using bench::Clock;
using bench::Median;

constexpr int32_t ViewWidth = 1920;
constexpr int32_t ViewHeight = 1080;
constexpr int32_t Images = 10000;
constexpr int32_t Cell = 80;
constexpr int32_t Border = 6;
constexpr int32_t PictureWidth = 80;
constexpr int32_t PictureHeight = 60;

TVevuzIzMView& Grid()
{
    static TVevuzIzMView* G = [] {
        auto* Made = new TVevuzIzMView(nullptr);
        Made->SetBorderStyle(bsNone);
        Made->SetBounds(0, 0, ViewWidth, ViewHeight);
        Made->LockPaint();
        Made->SetThreadPoolSize(0);
        Made->SetThumbWidth(Cell);
        Made->SetThumbHeight(Cell);
        Made->SetHorizBorder(Border);
        Made->SetVertBorder(Border);
        Made->SetStyle(iemsFlat);
        Made->SetGridWidth(-1);
        Made->SetEnableMultiSelect(true);
        TIEBitmap Picture;
        bench::FillPhotoLike(Picture, PictureWidth, PictureHeight, 77);
        for (int32_t I = 0; I < Images; ++I) {
            const int32_t Index = Made->AppendImage();
            Made->StoreImageBitmap(Index, &Picture);
            Made->GetImageBottomText(Index)->SetCaption("page-" + std::to_string(I + 1) + ".jpg");
        }
        Made->UnlockPaint();
        Made->SetSelectedImage(0);
        return Made;
    }();
    return *G;
}

TPainterPeer& Peer()
{
    static TPainterPeer* P = [] {
        TIEBitmap Picture;
        bench::FillPhotoLike(Picture, PictureWidth, PictureHeight, 77);
        auto* Made = new TPainterPeer(PictureWidth, PictureHeight, false);
        for (int32_t Y = 0; Y < PictureHeight; ++Y)
            Made->SetSourceRow(Y, Picture.GetScanline(Y), nullptr);
        return Made;
    }();
    return *P;
}

TBitmap& BackBuffer()
{
    static TBitmap* B = [] {
        auto* Made = new TBitmap;
        Made->SetPixelFormat(pf32bit);
        Made->SetSize(ViewWidth, ViewHeight);
        return Made;
    }();
    return *B;
}

// The peer's frame: the cells of the grid's visible rows at the same origin.
double PeerFrame(int32_t ViewY)
{
    TPainterPeer& Qt = Peer();
    const auto T0 = Clock::now();
    Qt.SetTarget(ViewWidth, ViewHeight, TPainterPeer::ptBGR24, 0xF0, 0xF0, 0xF0);
    const int32_t Step = Cell + Border;
    const int32_t Columns = (ViewWidth - Border) / Step;
    const int32_t FirstRow = ViewY / Step;
    for (int32_t Row = FirstRow; Row * Step - ViewY < ViewHeight; ++Row)
        for (int32_t Col = 0; Col < Columns; ++Col) {
            if (int64_t(Row) * Columns + Col >= Images)
                break;
            Qt.Draw(Border + Col * Step, Border + Row * Step - ViewY + (Cell - PictureHeight) / 2, PictureWidth,
                    PictureHeight, false);
        }
    benchmark::DoNotOptimize(Qt.TargetPixel(ViewWidth / 2, ViewHeight / 2));
    return bench::Seconds(T0, Clock::now()) * 1e3;
}

double OursFrame(TVevuzIzMView& G)
{
    TBitmap& B = BackBuffer();
    const auto T0 = Clock::now();
    G.PaintTo(&B);
    benchmark::DoNotOptimize(B.ScanLine(ViewHeight / 2));
    return bench::Seconds(T0, Clock::now()) * 1e3;
}

void BM_FullRepaint(benchmark::State& State)
{
    TVevuzIzMView& G = Grid();
    G.SetViewY(0);
    OursFrame(G);  // the visible cells make their display copies once
    bench::TPairTimes Sides;
    bench::RunPairs(
        State, Sides, [&] { return OursFrame(G); }, [&] { return PeerFrame(0); }, "qt_ms");
    std::printf("full repaint, %d thumbnails in 1920 x 1080: ours %.3f ms, Qt %.3f ms", Images, Median(Sides.Ours),
                Median(Sides.Peer));
    bench::PrintPairRatio(Sides, "Qt");
}

void BM_ScrollStep(benchmark::State& State)
{
    TVevuzIzMView& G = Grid();
    G.SetViewY(0);
    const int32_t Row = Cell + Border;
    int32_t Y = 0;
    bench::TPairTimes Sides;
    bench::RunPairs(
        State, Sides,
        [&] {
            const auto T0 = Clock::now();
            Y = Y + Row > G.MaxViewY() ? 0 : Y + Row;
            G.SetViewY(Y);
            const double Paint = OursFrame(G);
            (void)Paint;
            return bench::Seconds(T0, Clock::now()) * 1e3;
        },
        [&] { return PeerFrame(Y); }, "qt_ms");
    std::printf("scroll step of one row (new cells make their copies): ours %.3f ms, Qt %.3f ms", Median(Sides.Ours),
                Median(Sides.Peer));
    bench::PrintPairRatio(Sides, "Qt");
}

void BM_RepaintAfterUpdate(benchmark::State& State)
{
    TVevuzIzMView& G = Grid();
    G.SetViewY(0);
    bench::TPairTimes Sides;
    bench::RunPairs(
        State, Sides,
        [&] {
            G.Update();  // drops every display copy (not timed)
            return OursFrame(G);
        },
        [&] { return PeerFrame(0); }, "qt_ms");
    std::printf("repaint with every visible copy made anew: ours %.3f ms, Qt %.3f ms", Median(Sides.Ours),
                Median(Sides.Peer));
    bench::PrintPairRatio(Sides, "Qt");
}

}  // namespace

int main(int argc, char** argv)
{
    CreateApplicationInstance(argc, argv);
    EnsureStaticInit();
    const int Pairs = bench::TakePairsOption(argc, argv, 60);
    benchmark::Initialize(&argc, argv);
    bench::RegisterPairs("FullRepaint", BM_FullRepaint, Pairs);
    bench::RegisterPairs("ScrollStep", BM_ScrollStep, Pairs * 2);
    bench::RegisterPairs("RepaintAfterUpdate", BM_RepaintAfterUpdate, Pairs / 2 + 1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReleaseStaticInit();
    return 0;
}
