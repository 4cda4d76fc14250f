// The alpha channel: a second bitmap of 8-bit grey with the owner's size,
// 0 transparent and 255 opaque, created opaque on first use.

#include <algorithm>

#include "core/bitmap/iebitmap.h"
#include "core/convert/pixel_helpers.h"

// The channel is ie8g, one byte per pixel. An owner whose pixels live in a platform bitmap gets
// its channel in memory; any other owner's location is taken over as it is. Fill(255) also leaves
// the new channel's Full flag set.
std::unique_ptr<TIEBitmap> TIEBitmap::CreateAlphaChannel(int32_t Width, int32_t Height, TIELocation Location)
{
    auto Alpha = std::make_unique<TIEBitmap>();
    Alpha->VclBitmapNotOwned = false;
    Alpha->MemoryNotOwned = false;
    Alpha->IsAlphaChannel = true;
    Alpha->Location = Location == ieTBitmap ? ieMemory : Location;
    Alpha->Allocate(Width, Height, ie8g);
    Alpha->Fill(255);
    return Alpha;
}

// Returns null on an alpha channel itself. Otherwise the channel is created on the first call,
// owned through the raw pointer and deleted by RemoveAlphaChannel.
TIEBitmap* TIEBitmap::GetAlphaChannel()
{
    if (IsAlphaChannel)
        return nullptr;
    if (!AlphaChannel) {
        // Must come before Width and Height are read for the new channel.
        if (Location == ieTBitmap)
            SyncFromVclBitmap();
        AlphaChannel = CreateAlphaChannel(Width, Height, Location).release();
    }
    return AlphaChannel;
}

uint8_t TIEBitmap::GetAlpha(int32_t X, int32_t Y)
{
    if (IsAlphaChannel)
        return GetScanline(Y)[X];
    // Even a read can allocate the channel here, on the first call.
    return GetAlphaChannel()->GetScanline(Y)[X];
}

void TIEBitmap::SetAlpha(int32_t X, int32_t Y, uint8_t Value)
{
    TIEBitmap* Target = IsAlphaChannel ? this : GetAlphaChannel();
    Target->GetScanline(Y)[X] = Value;
    // Any value below 255 ends the Full promise of the owner as well as of the channel. Writing
    // 255 does not restore either flag.
    if (Value != 255) {
        Target->Full = false;
        Full = false;
    }
}

// Bitmap is stored, not copied, and RemoveAlphaChannel later deletes it, so it must come from new
// and have no other owner.
void TIEBitmap::AttachAlphaChannel(TIEBitmap* Bitmap)
{
    // An alpha channel never has one of its own.
    if (IsAlphaChannel || Bitmap == this)
        return;
    AlphaChannel = Bitmap;
    if (Bitmap)
        Bitmap->IsAlphaChannel = true;
}

void TIEBitmap::RemoveAlphaChannel(bool Merge, TColor Background)
{
    if (IsAlphaChannel || !AlphaChannel)
        return;
    // Only ie24RGB is blended; in other formats the channel is dropped and the pixels stay as they
    // are.
    if (Merge && GetPixelFormat() == ie24RGB) {
        const TRGB Bg = TColorToTRGB(Background);
        // An attached channel may differ in size from its owner, so only the shared area is
        // blended.
        const int32_t Rows = std::min(Height, AlphaChannel->GetHeight());
        const int32_t Columns = std::min(Width, AlphaChannel->GetWidth());
        for (int32_t Y = 0; Y < Rows; ++Y) {
            const uint8_t* Alpha = AlphaChannel->GetScanline(Y);
            uint8_t* Row = GetScanline(Y);
            for (int32_t X = 0; X < Columns; ++X) {
                // Widened to a signed int because sample minus background can be negative. With
                // background 100, sample 200 and A 128, the result is 100 + (12800 >> 8) = 150; A
                // 0 gives the background itself.
                const int32_t A = Alpha[X];
                uint8_t* P = Row + int64_t(X) * 3;
                // A signed product shifted right: floor toward the background.
                P[0] = uint8_t(Bg.b + (((P[0] - Bg.b) * A) >> 8));
                P[1] = uint8_t(Bg.g + (((P[1] - Bg.g) * A) >> 8));
                P[2] = uint8_t(Bg.r + (((P[2] - Bg.r) * A) >> 8));
            }
        }
    }
    delete AlphaChannel;
    AlphaChannel = nullptr;
}
