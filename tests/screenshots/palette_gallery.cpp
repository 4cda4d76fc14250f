// The palette dialog with a palette of 256 colours and the mouse over one
// entry, and the preview dialog's striped and brushed backgrounds, grabbed
// to PNG files.
//
//     palette_gallery PALETTE.png BACKGROUNDS.png

#include <cmath>
#include <cstdio>
#include <vector>

#include "imaging/startup/library_startup.h"
#include "dialogs/palette/iepaldlg.h"
#include "platform/graphics/bitmap.h"
#include "platform/windowing/controls/image_control.h"
#include "platform/windowing/forms/window_grab.h"
#include "platform/windowing/input/input_simulation.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/loop/application_instance.h"

// Takes two independent shots, so a failure of the first sets the exit code but does not stop the
// second. Both windows live in an inner block and are destroyed before ReleaseStaticInit(). Each
// is shown and its messages are processed before it is grabbed, and the palette dialog gets its
// simulated mouse move in between.
int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: palette_gallery PALETTE.png BACKGROUNDS.png\n");
        return 2;
    }
    CreateApplicationInstance(argc, argv);
    EnsureStaticInit();
    int Result = 0;
    {
        // Eight rows: hues around the circle, from dark to light.
        std::vector<TRGB> Palette(256);
        for (int i = 0; i < 256; ++i) {
            // The column, i % 32, sets the hue, and the row, i / 32, the lightness from 0.25 to
            // 0.95. Entry 105 is row 3, column 9: lightness 0.55 and a hue of about 101 degrees.
            const double Hue = (i % 32) / 32.0 * 6.283185307, Light = 0.25 + (i / 32) * 0.1;
            auto Channel = [&](double Shift) {
                // The colour swing is widest near lightness 0.6 and shrinks towards both ends. The
                // red of entry 105 comes to about 0.467, stored as 119.
                const double v = Light + 0.45 * std::cos(Hue - Shift) * (1 - std::fabs(Light - 0.6));
                // Clamped before the conversion, as light rows can exceed 1 and would wrap in a
                // byte.
                return uint8_t(std::lround(255 * std::fmin(1.0, std::fmax(0.0, v))));
            };
            // Blue, green and red follow the same cosine, 240, 120 and 0 degrees apart from red.
            Palette[size_t(i)] = TRGB{Channel(4.18879), Channel(2.094395), Channel(0)};
        }
        TVevuzIzPaletteDialog Dialog(nullptr);
        Dialog.SetPalette(Palette.data(), 256);
        Dialog.Show();
        Application->ProcessMessages();
        const TRect Cell = TVevuzIzPaletteDialog::CellRect(3 * 32 + 9);
        // Seven pixels in from the corner of the cell of entry 105, not on its edge.
        SimulateMouseMove(Dialog, Cell.Left + 7, Cell.Top + 7);
        Application->ProcessMessages();
        if (!GrabControlToPng(Dialog, argv[1])) {
            std::fprintf(stderr, "palette_gallery: cannot write %s\n", argv[1]);
            Result = 1;
        }
        Dialog.Hide();

        TForm Form(nullptr);
        Form.SetCaption("Preview backgrounds");
        Form.SetBounds(0, 0, 420, 160);
        TBitmap Striped, Brushed;
        // The two widths, 200 and 220, fill the form's 420 pixels side by side.
        PaintStripedBackground(Striped, 200, 160);
        PaintBrushedBackground(Brushed, 220, 160);
        auto* Left = new TImage(&Form);
        Left->SetParent(&Form);
        Left->SetBounds(0, 0, 200, 160);
        Left->Picture()->SetGraphic(&Striped);
        auto* Right = new TImage(&Form);
        Right->SetParent(&Form);
        Right->SetBounds(200, 0, 220, 160);
        Right->Picture()->SetGraphic(&Brushed);
        Form.Show();
        Application->ProcessMessages();
        if (!GrabControlToPng(Form, argv[2])) {
            std::fprintf(stderr, "palette_gallery: cannot write %s\n", argv[2]);
            Result = 1;
        }
    }
    ReleaseStaticInit();
    return Result;
}
