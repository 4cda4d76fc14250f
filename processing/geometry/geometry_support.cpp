// Shared plumbing of the geometry routines.

#include "processing/geometry/geometry_support.h"

#include <cstring>

#include "core/convert/pixel_helpers.h"

namespace geometry {

TRowsView::TRowsView(TIEBitmap* Bitmap, uint8_t Mode) : FBitmap(Bitmap), FSavedMode(Bitmap->AccessMode)
{
    Bitmap->AccessMode = Mode;
    const int32_t H = Bitmap->GetHeight();
    try {
        FRows.resize(size_t(H));
        for (int32_t Y = 0; Y < H; ++Y)
            FRows[size_t(Y)] = Bitmap->MapRow(Y);
    } catch (...) {
        Release();
        throw;
    }
}

TRowsView::~TRowsView()
{
    try {
        Release();
    } catch (...) {
        // A failed write-back has nowhere to go from a destructor; callers
        // that write call Release themselves and see it.
    }
}

void TRowsView::Release()
{
    if (FReleased)
        return;
    FReleased = true;
    FRows.clear();
    struct TRestore {
        TIEBitmap* B;
        uint8_t M;
        ~TRestore() { B->AccessMode = M; }
    } Restore{FBitmap, FSavedMode};
    FBitmap->UnmapAllRows();
}

std::unique_ptr<TIEBitmap> NewBitmapLike(TIEBitmap* Model)
{
    auto B = std::make_unique<TIEBitmap>();
    B->MinFileSize = Model->MinFileSize;
    B->AllocatorKind = Model->AllocatorKind;
    B->BilevelMode = Model->BilevelMode;
    B->PaletteUsed = Model->PaletteUsed;
    if (Model->GetLocation() != ieTBitmap)
        B->SetRowAlignment(Model->GetRowAlignment());
    return B;
}

bool AllocateLike(TIEBitmap& Bitmap, TIEBitmap* Model, int32_t Width, int32_t Height, TIEPixelFormat Format)
{
    if (Width < 1 || Height < 1 || !Bitmap.Allocate(Width, Height, Format))
        return false;
    if (Format == ie8p && Model && Model->GetPixelFormat() == ie8p)
        Model->CopyPaletteTo(&Bitmap);
    return true;
}

bool ReplacePixels(TIEBitmap* Bitmap, TIEBitmap* Result)
{
    if (Bitmap->GetLocation() == ieTBitmap) {
        // Others hold the platform bitmap (an image control's picture): it
        // must stay the one that carries the pixels.
        Bitmap->AssignImage(Result);
        return !Bitmap->IsEmpty();
    }
    TIEBitmap* Alpha = Bitmap->HasAlphaChannel() ? Bitmap->GetAlphaChannel() : nullptr;
    const bool WasAlphaChannel = Bitmap->IsAlphaChannel;
    Result->RemoveAlphaChannel(false, 0);
    Bitmap->AttachAlphaChannel(nullptr);  // the old channel is ours meanwhile
    Result->MoveStorageTo(Bitmap);
    Bitmap->IsAlphaChannel = WasAlphaChannel;
    if (Alpha) {
        Bitmap->AttachAlphaChannel(Alpha);
        const int32_t W = Bitmap->GetWidth(), H = Bitmap->GetHeight();
        if (Alpha->GetWidth() != W || Alpha->GetHeight() != H) {
            Alpha->SetWidth(W);
            Alpha->SetHeight(H);
            Alpha->Full = false;
        }
    }
    return true;
}

void ReplaceAlpha(TIEBitmap* Bitmap, std::unique_ptr<TIEBitmap> Alpha)
{
    TIEBitmap* Channel = Bitmap->GetAlphaChannel();
    if (!Channel)
        return;
    Alpha->MoveStorageTo(Channel);
    Channel->IsAlphaChannel = true;
    Channel->SyncFull();
}

void ColourToPixel(TIEPixelFormat Format, uint32_t Color, const TRGB* Palette, int32_t PaletteCount,
                   uint8_t* Pixel)
{
    const TRGB C = PackedToTRGB(Color);
    switch (Format) {
    case ie1g:
    case ieEmptyFormat:
        return;
    case ie8p:
        Pixel[0] = uint8_t(NearestPaletteIndex(Palette, PaletteCount, Color));
        return;
    case ie24RGB:
        std::memcpy(Pixel, &C, 3);
        return;
    case ie32RGB:
        std::memcpy(Pixel, &C, 3);
        Pixel[3] = 255;
        return;
    default: {
        // The library's own conversion of one pixel, so that the background
        // matches what a converted picture of that colour would hold.
        TIEBitmap One(1, 1, ie24RGB);
        std::memcpy(One.GetScanline(0), &C, 3);
        if (One.SetPixelFormat(Format))
            std::memcpy(Pixel, One.GetScanline(0), size_t(BytesPerPixel(Format)));
        else
            std::memset(Pixel, 0, size_t(BytesPerPixel(Format)));
        return;
    }
    }
}

}  // namespace geometry
