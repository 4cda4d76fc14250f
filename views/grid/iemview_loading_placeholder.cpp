// TVevuzIzMView: the placeholder of a picture that cannot be shown - the
// application's, else the icon of the file's type from the desktop's icon
// theme, else a generic page drawn here.

#include <algorithm>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/file_icons.h"
#include "views/grid/iemview.h"

namespace {

// Paints the substitute picture into a 24-bit bitmap of cell size whose pixels lie in B, G, R
// order. DrawWrongImage works out a file name from the index and passes it to DrawPlaceholder,
// which returns as soon as one source has supplied the picture. Both icon painters write through
// the canvas, which clips at the bitmap's edges and blends by alpha, so they may compute positions
// outside it. The canvas only refers to the bitmap, which must outlive it.
struct TPlaceholderCanvas {
    TIEBitmap& Bitmap;

    void Put(int32_t X, int32_t Y, uint8_t R, uint8_t G, uint8_t B, uint8_t A = 255)
    {
        if (X < 0 || Y < 0 || X >= Bitmap.GetWidth() || Y >= Bitmap.GetHeight() || A == 0)
            return;
        uint8_t* P = Bitmap.MapRow(Y) + 3 * size_t(X);
        // Rounded blend: 200 at alpha 128 over 100 gives (25600 + 12700 + 127) / 255 = 150. Alpha
        // 255 stores the new value exactly.
        P[0] = uint8_t((B * A + P[0] * (255 - A) + 127) / 255);
        P[1] = uint8_t((G * A + P[1] * (255 - A) + 127) / 255);
        P[2] = uint8_t((R * A + P[2] * (255 - A) + 127) / 255);
        Bitmap.UnmapRow(Y);
    }
};

void FillBitmap(TIEBitmap& Bitmap, TColor Color)
{
    const TColor RGB = ColorToRGB(Color);
    for (int32_t Y = 0; Y < Bitmap.GetHeight(); ++Y) {
        uint8_t* Row = Bitmap.MapRow(Y);
        for (int32_t X = 0; X < Bitmap.GetWidth(); ++X) {
            Row[3 * X] = GetBValue(RGB);
            Row[3 * X + 1] = GetGValue(RGB);
            Row[3 * X + 2] = GetRValue(RGB);
        }
        Bitmap.UnmapRow(Y);
    }
}

// A sheet of paper with a folded corner and a cross: "no picture here".
void DrawGenericIcon(TIEBitmap& Bitmap, int32_t Size)
{
    // For Size 64 the sheet is 48 by 64 with a fold of 12: row 0 ends before x = 36, each row
    // below is one pixel longer, and from row 12 on the full width is drawn. The minimums keep a
    // recognisable shape for tiny sizes.
    TPlaceholderCanvas Canvas{Bitmap};
    const int32_t W = std::max(Size * 3 / 4, 6);
    const int32_t H = std::max(Size, 8);
    const int32_t Left = (Bitmap.GetWidth() - W) / 2;
    const int32_t Top = (Bitmap.GetHeight() - H) / 2;
    const int32_t Fold = std::max(W / 4, 2);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            // The folded corner is cut off the sheet.
            if (x >= W - Fold + y)
                continue;
            const bool Edge = x == 0 || y == 0 || x == W - 1 || y == H - 1 || x == W - Fold + y - 1;
            if (Edge)
                Canvas.Put(Left + x, Top + y, 96, 96, 96);
            else
                Canvas.Put(Left + x, Top + y, 255, 255, 255);
        }
    for (int32_t i = 0; i < Fold; ++i) {
        Canvas.Put(Left + W - Fold, Top + i, 96, 96, 96);
        Canvas.Put(Left + W - Fold + i, Top + Fold - 1, 96, 96, 96);
    }
    // The cross, a third of the sheet wide, in its middle.
    const int32_t Arm = std::max(W / 3, 2);
    const int32_t CX = Left + W / 2;
    const int32_t CY = Top + H / 2 + Fold / 2;
    // Both strokes are two pixels thick through t. For a sheet 48 wide, Arm is 16 and d runs from
    // -8 to 8.
    for (int32_t d = -Arm / 2; d <= Arm / 2; ++d)
        for (int32_t t = 0; t < 2; ++t) {
            Canvas.Put(CX + d + t, CY + d, 200, 32, 32);
            Canvas.Put(CX + d + t, CY - d, 200, 32, 32);
        }
}

}  // namespace

void TVevuzIzMView::DrawWrongImage(TIEBitmap* Bitmap, int32_t Index)
{
    std::string FileName = GetImageFileName(Index);
    // Cuts the name at the first "::", so "a.tif::3" is looked up as "a.tif" and the icon lookup
    // sees the real extension.
    const size_t Mark = FileName.find("::");
    if (Mark != std::string::npos)
        FileName.resize(Mark);
    DrawPlaceholder(Bitmap, Index, FileName);
}

void TVevuzIzMView::DrawPlaceholder(TIEBitmap* Bitmap, int32_t Index, const std::string& FileName)
{
    if (Bitmap == nullptr)
        return;
    if (OnWrongImage) {
        if (!Bitmap->Allocate(FThumbWidth, FThumbHeight, ie24RGB))
            return;
        bool Handled = false;
        OnWrongImage(this, Bitmap, Index, Handled);
        if (Handled)
            return;
    }
    // Allocated again because an event handler that declined may still have changed the bitmap's
    // size or format.
    if (!Bitmap->Allocate(FThumbWidth, FThumbHeight, ie24RGB))
        return;
    Bitmap->RemoveAlphaChannel(false, 0);
    FillBitmap(*Bitmap, GetImageBackground(Index));
    // The icon takes half the cell, as a file manager's large icon would.
    const int32_t Size = std::clamp(std::min(FThumbWidth, FThumbHeight) / 2, 1, 256);
    std::vector<uint8_t> Pixels;
    int32_t IconW = 0;
    int32_t IconH = 0;
    if (!FileName.empty() && FileTypeIcon(FileName, Size, Pixels, IconW, IconH)) {
        TPlaceholderCanvas Canvas{*Bitmap};
        // Centred by the size the lookup returned, which need not equal Size.
        const int32_t Left = (FThumbWidth - IconW) / 2;
        const int32_t Top = (FThumbHeight - IconH) / 2;
        for (int32_t y = 0; y < IconH; ++y)
            for (int32_t x = 0; x < IconW; ++x) {
                const uint8_t* P = Pixels.data() + (size_t(y) * size_t(IconW) + size_t(x)) * 4;
                Canvas.Put(Left + x, Top + y, P[2], P[1], P[0], P[3]);
            }
        return;
    }
    DrawGenericIcon(*Bitmap, Size);
}
