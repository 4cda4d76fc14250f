// A PNG picture through the clipboard, carried as a platform bitmap.

#include "controls/png/pngimage.h"
#include "platform/graphics/canvas.h"
#include "platform/windowing/input/clipboard_bitmap.h"

void TPNGObject::LoadFromClipboardFormat(uint32_t Format)
{
    TBitmap Bitmap;
    LoadBitmapFromClipboardFormat(Bitmap, Format);
    AssignBitmap(Bitmap, false, clBlack);
}

void TPNGObject::SaveToClipboardFormat(uint32_t& Format)
{
    TBitmap Bitmap;
    if (Width() > 0 && Height() > 0) {
        Bitmap.SetSize(Width(), Height());
        // A new bitmap of the windowing library starts white, and the
        // translucent parts of the picture blend with what is under them:
        // the white is filled in here, since ours start at zero.
        TCanvas& Canvas = *Bitmap.Canvas();
        Canvas.Brush()->SetColor(clWhite);
        Canvas.Brush()->SetStyle(bsSolid);
        Canvas.FillRect(Rect(0, 0, Width(), Height()));
        Draw(Canvas, Rect(0, 0, Width(), Height()));
    }
    // An empty picture is refused there, the clipboard left as it is.
    SaveBitmapToClipboardFormat(Bitmap, Format);
}
