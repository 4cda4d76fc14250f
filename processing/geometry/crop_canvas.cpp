// Crops, canvas changes and the opaque bounds of an alpha channel. Results
// are built aside and put in place only when complete.

#include <algorithm>
#include <cstring>

#include "core/bitmap/iebitmap_access_scope.h"
#include "processing/geometry/geometry_routines.h"
#include "processing/geometry/geometry_support.h"

using namespace geometry;

namespace {

// A new plane of Width x Height like Plane (format, palette, storage),
// filled with Fill, receiving Plane's pixels from (SrcX, SrcY) at (DestX,
// DestY). Null when no storage can be had.
std::unique_ptr<TIEBitmap> Recut(TIEBitmap* Plane, int32_t Width, int32_t Height, bool DoFill, double Fill,
                                 int32_t SrcX, int32_t SrcY, int32_t DestX, int32_t DestY)
{
    std::unique_ptr<TIEBitmap> Result = NewBitmapLike(Plane);
    if (!AllocateLike(*Result, Plane, Width, Height, Plane->GetPixelFormat()))
        return nullptr;
    if (DoFill)
        Result->Fill(Fill);
    Plane->CopyRectTo(Result.get(), SrcX, SrcY, DestX, DestY, Plane->GetWidth(), Plane->GetHeight());
    return Result;
}

// Both planes recut the same way, then put in place together.
bool RecutBoth(TIEBitmap* Bitmap, int32_t Width, int32_t Height, bool DoFill, double Fill, double AlphaFill,
               int32_t SrcX, int32_t SrcY, int32_t DestX, int32_t DestY)
{
    try {
        std::unique_ptr<TIEBitmap> Pixels = Recut(Bitmap, Width, Height, DoFill, Fill, SrcX, SrcY, DestX, DestY);
        if (!Pixels)
            return false;
        std::unique_ptr<TIEBitmap> Alpha;
        if (Bitmap->HasAlphaChannel()) {
            Alpha = Recut(Bitmap->GetAlphaChannel(), Width, Height, DoFill, AlphaFill, SrcX, SrcY, DestX, DestY);
            if (!Alpha)
                return false;
        }
        if (!ReplacePixels(Bitmap, Pixels.get()))
            return false;
        if (Alpha)
            ReplaceAlpha(Bitmap, std::move(Alpha));
        return true;
    } catch (...) {
        return false;
    }
}

// Offset of old content inside the new extent by alignment (0 start,
// 1 centre, 2 end); negative when the content is larger.
int32_t AlignOffset(int32_t Old, int32_t New, uint8_t Align)
{
    const int64_t Room = int64_t(New) - Old;
    if (Align == 1)
        return int32_t(Room / 2);
    if (Align == 2)
        return int32_t(Room);
    return 0;
}

}  // namespace

void GetOpaqueBounds(TIEBitmap* Bitmap, TRect& Rect)
{
    const int32_t W = Bitmap->GetWidth(), H = Bitmap->GetHeight();
    Rect = {0, 0, W - 1, H - 1};
    if (!Bitmap->HasAlphaChannel())
        return;
    TIEBitmap* Alpha = Bitmap->GetAlphaChannel();
    if (!Alpha || Alpha->GetWidth() < W || Alpha->GetHeight() < H)
        return;
    // One pass over the rows: the first and last opaque row, and the
    // leftmost and rightmost opaque column of any row.
    int32_t Left = W, Right = -1, Top = H, Bottom = -1;
    TAccessModeScope ReadOnly(Alpha, ieaRead);
    for (int32_t Y = 0; Y < H; ++Y) {
        const uint8_t* Row = Alpha->GetScanline(Y);
        const uint8_t* First = std::find_if(Row, Row + W, [](uint8_t A) { return A != 0; });
        if (First == Row + W)
            continue;
        if (Top == H)
            Top = Y;
        Bottom = Y;
        Left = std::min(Left, int32_t(First - Row));
        int32_t Last = W - 1;
        while (Row[Last] == 0)
            --Last;
        Right = std::max(Right, Last);
    }
    Rect = {Left, Top, Right, Bottom};
}

bool CropBitmap(TIEBitmap* Bitmap, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    if (!Bitmap || Bitmap->IsEmpty())
        return false;
    if (X2 < X1)
        std::swap(X1, X2);
    if (Y2 < Y1)
        std::swap(Y1, Y2);
    const int32_t W = Bitmap->GetWidth(), H = Bitmap->GetHeight();
    if (X2 < 0 || Y2 < 0 || X1 >= W || Y1 >= H)
        return true;  // nothing of the bitmap inside: nothing to keep or to cut
    X1 = std::max(X1, 0);
    Y1 = std::max(Y1, 0);
    X2 = std::min(X2, W - 1);
    Y2 = std::min(Y2, H - 1);
    if (X1 == 0 && Y1 == 0 && X2 == W - 1 && Y2 == H - 1)
        return true;
    return RecutBoth(Bitmap, X2 - X1 + 1, Y2 - Y1 + 1, false, 0, 0, X1, Y1, 0, 0);
}

bool ResizeCanvasChecked(TIEBitmap* Bitmap, int32_t NewWidth, int32_t NewHeight, double Background,
                         int32_t AlphaFill, uint8_t HorizAlign, uint8_t VertAlign)
{
    if (!Bitmap || Bitmap->IsEmpty() || NewWidth < 1 || NewHeight < 1)
        return false;
    const int32_t DX = AlignOffset(Bitmap->GetWidth(), NewWidth, HorizAlign);
    const int32_t DY = AlignOffset(Bitmap->GetHeight(), NewHeight, VertAlign);
    return RecutBoth(Bitmap, NewWidth, NewHeight, true, Background, AlphaFill, std::max(0, -DX), std::max(0, -DY),
                     std::max(0, DX), std::max(0, DY));
}
