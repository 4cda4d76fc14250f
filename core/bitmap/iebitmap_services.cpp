// Services of the bitmap that other units of the library provide: the
// conversion between pixel formats, the canvas operations and the copies
// to and from the platform bitmap and the selection mask.

#include "core/bitmap/canvas_resize.h"
#include "core/bitmap/container_copies.h"
#include "core/bitmap/iebitmap.h"
#include "core/convert/pixel_conversion.h"

bool TIEBitmap::ChangePixelFormat(TIEPixelFormat NewFormat)
{
    return ChangeBitmapPixelFormat(this, NewFormat);
}

void TIEBitmap::ConvertPixelFormat(TIEBitmap* Source)
{
    ::ConvertPixelFormat(this, Source);
}

bool TIEBitmap::CopyFromVclBitmap(TBitmap* Bitmap)
{
    if (!Bitmap)
        return false;
    if (Location == ieTBitmap)
        return CopyVclBitmapIntoVclLocation(Bitmap);
    return CopyVclBitmapIntoMemory(Bitmap, this);
}

void TIEBitmap::CopyFromMask(TIEMask* Mask)
{
    CopyMaskIntoBitmap(Mask, this);
}

void TIEBitmap::CopyToMask(TIEMask* Mask)
{
    CopyBitmapIntoMask(this, Mask);
}

void TIEBitmap::ResizeCanvas(int32_t NewWidth, int32_t NewHeight, double Background, int32_t AlphaFill,
                             uint8_t HorizontalAlign, uint8_t VerticalAlign)
{
    ResizeBitmapCanvas(this, NewWidth, NewHeight, Background, AlphaFill, HorizontalAlign, VerticalAlign);
}

void TIEBitmap::MoveRegion(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t DestX, int32_t DestY, double Fill,
                           bool FillSource)
{
    MoveBitmapRegion(this, X1, Y1, X2, Y2, DestX, DestY, Fill, FillSource);
}

void TIEBitmap::MergeAlphaRectTo(TIEBitmap* Dest, int32_t SrcX, int32_t SrcY, int32_t DestX, int32_t DestY,
                                 int32_t Width, int32_t Height)
{
    MergeBitmapAlphaRect(this, Dest, SrcX, SrcY, DestX, DestY, Width, Height);
}
