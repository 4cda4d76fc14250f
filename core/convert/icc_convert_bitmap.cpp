#include "core/bitmap/iebitmap.h"
#include "core/metadata/ieicc.h"

namespace {

// Row layout of a pixel format, -1 for formats the profiles cannot take.
int32_t LayoutOf(TIEPixelFormat Format)
{
    switch (Format) {
    case ie8g: return iccGray;
    case ie24RGB: return iccBGR;
    case ieCMYK: return iccInvertedCMYK;
    case ieRGB48: return iccRGB48;
    case ieCIELab: return iccLab;
    default: return -1;
    }
}

}  // namespace

bool TIEICC::ConvertBitmap(TIEBitmap* Bitmap, TIEPixelFormat TargetFormat, TIEICC* Dest)
{
    if (Bitmap == nullptr)
        return false;
    const int32_t SourceLayout = LayoutOf(Bitmap->GetPixelFormat());
    const int32_t TargetLayout = LayoutOf(TargetFormat);
    if (SourceLayout < 0 || TargetLayout < 0)
        return false;
    const int32_t Width = Bitmap->GetWidth();
    const int32_t Height = Bitmap->GetHeight();
    TIEBitmap Work;
    if (!Work.Allocate(Width, Height, TargetFormat))
        return false;
    for (int32_t Row = 0; Row < Height; ++Row) {
        // Without a transform the picture would turn black: leave it as it was.
        if (!TransformRow(Dest, SourceLayout, TargetLayout, 0, 0, Bitmap->GetScanline(Row), Work.GetScanline(Row),
                          Width))
            return false;
    }
    FreeTransform();
    Bitmap->AssignImage(&Work);
    return true;
}
