// The single-image view gallery: a picture zoomed to 150 % over the soft
// shadow background, with a second layer over it (an elliptic, partly
// transparent picture turned by 12 degrees, its box shown), grabbed to a PNG
// file. With a second file, the same view then shows a rectangle selection
// with its grips and a three-by-three grid, grabbed to that file. With a
// third, the layer becomes current with a selection of its own and is
// grabbed while its bottom-right grip is being dragged by the mouse.
//
//     view_gallery OUTPUT.png [SELECTION.png [RESIZING.png]]

#include <cmath>
#include <cstdio>
#include <string>

#include "core/bitmap/iebitmap.h"
#include "imaging/startup/library_startup.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/loop/application_instance.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/forms/window_grab.h"
#include "platform/windowing/input/input_simulation.h"
#include "views/imageview/vevuzizview.h"
#include "views/layers/ielayer.h"

namespace {

// A landscape: sky, hills and a sun, so zoom and layers read at a glance.
void PaintLandscape(TIEBitmap& B, int32_t W, int32_t H)
{
    B.Allocate(W, H, ie24RGB);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X) {
            const double Hill = H * 0.62 + 18 * std::sin(X / 23.0) + 9 * std::sin(X / 7.0 + 1);
            const double SunD = std::hypot(X - W * 0.78, Y - H * 0.25);
            TRGB P;
            if (SunD < 22)
                P = TRGB{60, 210, 250};
            else if (Y > Hill)
                P = TRGB{uint8_t(40 + (Y * 30) / H), uint8_t(140 - (Y * 60) / H), uint8_t(50 + (X % 16 < 2 ? 20 : 0))};
            else
                P = TRGB{uint8_t(240 - (Y * 90) / H), uint8_t(200 - (Y * 60) / H), uint8_t(120 - (Y * 40) / H)};
            *B.PixelRGBPtr(X, Y) = P;
        }
}

// A striped picture inside an ellipse, transparent outside it.
void PaintBadge(TIEBitmap& B, int32_t W, int32_t H)
{
    B.Allocate(W, H, ie24RGB);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X) {
            *B.PixelRGBPtr(X, Y) = ((X + Y) / 8) % 2 ? TRGB{40, 60, 200} : TRGB{90, 200, 250};
            const double DX = (X - (W - 1) / 2.0) / (W / 2.0), DY = (Y - (H - 1) / 2.0) / (H / 2.0);
            B.SetAlpha(X, Y, DX * DX + DY * DY <= 1 ? 255 : 0);
        }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: view_gallery OUTPUT.png\n");
        return 2;
    }
    CreateApplicationInstance(argc, argv);
    EnsureStaticInit();
    const std::string Output = argv[1];
    int Result = 0;
    {
        TForm Form(nullptr);
        Form.SetCaption("Quirebind image view");
        Form.SetBounds(0, 0, 560, 400);

        auto* View = new TVevuzIzView(&Form);
        View->SetParent(&Form);
        View->SetBorderStyle(bsNone);
        View->SetBounds(0, 0, 560, 400);
        View->LockUpdate();
        View->SetBackground(RGB(236, 236, 240));
        View->SetBackgroundStyle(iebsSoftShadow);
        PaintLandscape(*View->GetIEBitmap(), 300, 200);

        const int32_t Badge = View->AddLayer();
        TIELayer* L = View->GetLayer(Badge);
        PaintBadge(*L->Bitmap, 110, 70);
        L->PosX = 40;
        L->PosY = 40;
        L->Transparency = 210;
        L->SetRotate(12);
        View->ShowAllBoxes = true;
        View->SetCurrentLayer(0);
        View->UnlockUpdate();
        View->SetZoom(150);

        Form.Show();
        Application->ProcessMessages();
        if (!GrabControlToPng(Form, Output)) {
            std::fprintf(stderr, "view_gallery: cannot write %s\n", Output.c_str());
            Result = 1;
        }
        if (Result == 0 && argc > 2) {
            View->SetSelectionBase(iesbBitmap);
            View->GridCount = 3;
            View->Select(150, 30, 280, 150, 0);
            Application->ProcessMessages();
            if (!GrabControlToPng(Form, argv[2])) {
                std::fprintf(stderr, "view_gallery: cannot write %s\n", argv[2]);
                Result = 1;
            }
        }
        if (Result == 0 && argc > 3) {
            // The layer current, a selection on it, then a press on its
            // bottom-right grip and a drag that is not released yet.
            View->Deselect();
            View->SetCurrentLayer(Badge);
            TIEMouseInteract Resize;
            Resize.Include(miMoveLayers);
            Resize.Include(miResizeLayers);
            View->SetMouseInteract(Resize);
            View->SetSelectionBase(iesbBitmap);
            View->GridCount = 1;
            View->Select(20, 18, 80, 62, 0);
            Application->ProcessMessages();
            const TRect Box = View->GetLayer(Badge)->ScreenRect;
            const int32_t Width = View->GetLayer(Badge)->GetWidth();
            bool Resizing = false;
            // The grip sits on the box's corner; the first point that takes
            // the press starts the drag.
            for (int32_t D = 0; D <= 3 && !Resizing; ++D) {
                const int32_t X = Box.Right - D, Y = Box.Bottom - D;
                SimulateMouseDown(*View, mbLeft, X, Y);
                for (int32_t Step = 1; Step <= 6; ++Step)
                    SimulateMouseMove(*View, X + Step * 12, Y + Step * 8, TShiftState{ssLeft});
                Resizing = View->GetLayer(Badge)->GetWidth() != Width;
                if (!Resizing)
                    SimulateMouseUp(*View, mbLeft, X + 72, Y + 48);
            }
            Application->ProcessMessages();
            if (!Resizing || !GrabControlToPng(Form, argv[3])) {
                std::fprintf(stderr, "view_gallery: cannot write %s\n", argv[3]);
                Result = 1;
            }
        }
    }
    ReleaseStaticInit();
    return Result;
}
