// The thumbnail grid gallery: a grid of 30 pictures of several shapes, set
// up as the program's picture list (80 x 80 cells, 6-pixel borders, flat,
// as many columns as fit, several pictures selected), with a file name
// under each cell, grabbed to a PNG file.
//
//     grid_gallery OUTPUT.png

#include <cstdio>
#include <memory>
#include <string>

#include "core/bitmap/iebitmap.h"
#include "imaging/startup/library_startup.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/loop/application_instance.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/forms/window_grab.h"
#include "views/grid/iemview.h"

namespace {

// A picture of Width x Height: a diagonal blend of two colours with a
// darker frame, so its shape shows inside the cell.
std::unique_ptr<TIEBitmap> Picture(int32_t Width, int32_t Height, TRGB A, TRGB B)
{
    auto Bitmap = std::make_unique<TIEBitmap>(Width, Height, ie24RGB);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            // T runs from 0 at the top left to 255 at the bottom right, as the mean of the
            // horizontal and vertical progress. In a 400 x 300 picture the pixel (200, 150) gives
            // (127 + 127) / 2 = 127. The max() keeps a picture one pixel wide or high from
            // dividing by zero.
            const int32_t T = (x * 255 / std::max(Width - 1, 1) + y * 255 / std::max(Height - 1, 1)) / 2;
            // The weights add up to 255, so each channel stays between those of A and B and fits a
            // byte. Blue 40 and 200 at T = 127 give 119.
            TRGB P{uint8_t((A.b * (255 - T) + B.b * T) / 255), uint8_t((A.g * (255 - T) + B.g * T) / 255),
                   uint8_t((A.r * (255 - T) + B.r * T) / 255)};
            if (x < 2 || y < 2 || x >= Width - 2 || y >= Height - 2)
                P = TRGB{uint8_t(P.b / 2), uint8_t(P.g / 2), uint8_t(P.r / 2)};
            *Bitmap->PixelRGBPtr(x, y) = P;
        }
    return Bitmap;
}

}  // namespace

// Fills the grid while its painting is locked, selects a few cells once it is unlocked, then shows
// the form and grabs it. The exit code is 2 for a missing argument and 1 for a failed grab.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: grid_gallery OUTPUT.png\n");
        return 2;
    }
    CreateApplicationInstance(argc, argv);
    EnsureStaticInit();
    const std::string Output = argv[1];
    int Result = 0;
    {
        // The inner block destroys the form, and the grid it owns, before ReleaseStaticInit()
        // runs.
        TForm Form(nullptr);
        Form.SetCaption("Quirebind thumbnail grid");
        Form.SetBounds(0, 0, 560, 390);

        auto* Grid = new TVevuzIzMView(&Form);
        Grid->SetParent(&Form);
        Grid->SetBorderStyle(bsNone);
        Grid->SetBounds(0, 0, 560, 390);
        // Paired with UnlockPaint() after the fill loop; the settings and all 30 pictures go in
        // between.
        Grid->LockPaint();
        Grid->SetThreadPoolSize(0);
        Grid->SetStoreType(ietThumb);
        Grid->SetThumbWidth(80);
        Grid->SetThumbHeight(80);
        Grid->SetHorizBorder(6);
        Grid->SetVertBorder(6);
        Grid->SetStyle(iemsFlat);
        Grid->SetGridWidth(-1);
        Grid->SetBackground(RGB(247, 245, 248));
        Grid->SetThumbnailsBackground(RGB(247, 245, 248));
        Grid->SetThumbnailsBorderWidth(1);
        Grid->SetThumbnailsBorderColor(clSilver);
        Grid->SetSelectionWidth(3);
        Grid->SetSelectionColor(RGB(2, 127, 186));
        // Needed for the five selected cells further down.
        Grid->SetEnableMultiSelect(true);

        const TRGB Colours[][2] = {
            {{40, 90, 200}, {200, 230, 250}}, {{30, 140, 60}, {220, 240, 160}}, {{20, 40, 180}, {120, 200, 250}},
            {{120, 40, 120}, {240, 190, 230}}, {{60, 60, 60}, {230, 230, 230}}, {{150, 110, 20}, {250, 230, 160}},
        };
        const int32_t Shapes[][2] = {{400, 300}, {300, 400}, {640, 360}, {200, 200}, {60, 40}, {900, 300}};
        for (int32_t I = 0; I < 30; ++I) {
            const int32_t Index = Grid->AppendImage();
            const auto& C = Colours[I % 6];
            const auto& S = Shapes[(I * 7) % 6];
            auto P = Picture(S[0], S[1], C[0], C[1]);
            // P keeps ownership and frees its bitmap at the end of each pass.
            Grid->StoreImageBitmap(Index, P.get());
            TIEMText* Caption = Grid->GetImageBottomText(Index);
            // The same colour as the grid's background, so the text shows no box of its own.
            Caption->Background = RGB(247, 245, 248);
            Caption->TruncSide = 0;
            // Every fifth picture gets a longer name: I = 3 gives "page-4-scanned.jpg", while I =
            // 4 gives "page-5.png".
            Caption->SetCaption("page-" + std::to_string(I + 1) + (I % 5 == 3 ? "-scanned.jpg" : ".png"));
        }
        Grid->UnlockPaint();
        Grid->BeginSelectImages();
        // Indices count from 0, so 1 selects "page-2.png" and 14 selects "page-15.png".
        for (int32_t I : {1, 2, 7, 9, 14})
            Grid->SetSelectedImage(I);
        Grid->EndSelectImages();

        Form.Show();
        Application->ProcessMessages();
        Grid->SetFocus();
        Application->ProcessMessages();
        if (!GrabControlToPng(Form, Output)) {
            std::fprintf(stderr, "grid_gallery: cannot write %s\n", Output.c_str());
            // Recorded instead of returned, so that the cleanup below still runs.
            Result = 1;
        }
    }
    ReleaseStaticInit();
    return Result;
}
