// Copies between the bitmap container, the platform TBitmap and the
// selection mask.

#include "core/bitmap/container_copies.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/bitmap/iebitmap_access_scope.h"
#include "core/mask/iemask.h"
#include "core/util/bit_helpers.h"
#include "platform/graphics/bitmap.h"
#include "platform/system/exceptions.h"

namespace {

// Reads Count entries of Source's colour table into Bitmap's palette (blue,
// green, red); entries the platform does not deliver, and the rest of the
// 256, are black.
void TakeVclPalette(TBitmap* Source, TIEBitmap* Bitmap, int32_t Count)
{
    // The vector starts zeroed, so slots that GetPaletteEntries leaves unwritten stay black.
    std::vector<TPaletteEntry> Entries(size_t(std::max(Count, 0)));
    Source->GetPaletteEntries(0, Count, Entries.data());
    TRGB* Palette = Bitmap->GetPaletteBuffer();
    const int32_t Total = Bitmap->GetPaletteCount();
    for (int32_t I = 0; Palette && I < Total; ++I) {
        const TPaletteEntry E = I < Count ? Entries[size_t(I)] : TPaletteEntry{};
        Palette[I] = TRGB{E.peBlue, E.peGreen, E.peRed};
    }
}

uint16_t WordAt(const uint8_t* Row, int32_t X)
{
    // Joining the bytes low one first makes the result independent of the host's byte order and of
    // Row's alignment.
    return uint16_t(Row[2 * int64_t(X)] | (Row[2 * int64_t(X) + 1] << 8));
}

}  // namespace

void UnpackNibbleRow(const uint8_t* Source, uint8_t* Dest, int32_t Width)
{
    for (int32_t X = 0; X < Width; ++X) {
        const uint8_t B = Source[X / 2];
        // Byte 0xA3 gives index 10 for the even column and 3 for the odd one; with an odd Width
        // the last low nibble is ignored.
        Dest[X] = X % 2 == 0 ? uint8_t(B >> 4) : uint8_t(B & 0x0F);
    }
}

void Unpack15BitRow(const uint8_t* Source, uint8_t* Dest, int32_t Width)
{
    for (int32_t X = 0; X < Width; ++X) {
        const uint16_t W = WordAt(Source, X);
        uint8_t* P = Dest + 3 * int64_t(X);
        // Each sample moves to the top of its byte and the low three bits stay zero, so 31 becomes
        // 248; bit 15 is dropped.
        P[0] = uint8_t((W & 31) << 3);
        P[1] = uint8_t(((W >> 5) & 31) << 3);
        P[2] = uint8_t(((W >> 10) & 31) << 3);
    }
}

void Unpack16BitRow(const uint8_t* Source, uint8_t* Dest, int32_t Width)
{
    for (int32_t X = 0; X < Width; ++X) {
        const uint16_t W = WordAt(Source, X);
        uint8_t* P = Dest + 3 * int64_t(X);
        P[0] = uint8_t((W & 31) << 3);
        // Green has six bits here, so it shifts by two and 63 becomes 252. Red needs no mask
        // because nothing lies above it: 0xF800 gives 0, 0, 248.
        P[1] = uint8_t(((W >> 5) & 63) << 2);
        P[2] = uint8_t((W >> 11) << 3);
    }
}

bool CopyVclBitmapIntoMemory(TBitmap* Source, TIEBitmap* Bitmap)
{
    if (!Source || !Bitmap)
        return false;
    const TPixelFormat VclFormat = Source->PixelFormat();
    const bool Monochrome = VclFormat == pf1bit && Source->Monochrome();
    TIEPixelFormat Format;
    switch (VclFormat) {
    case pf1bit:
        Format = Monochrome ? ie1g : ie8p;
        break;
    case pf4bit:
    case pf8bit:
        Format = ie8p;
        break;
    case pf15bit:
    case pf16bit:
    case pf24bit:
        Format = ie24RGB;
        break;
    case pf32bit:
        Format = ie32RGB;
        break;
    default:
        return false;
    }
    const int32_t W = Source->Width(), H = Source->Height();
    if (!Bitmap->Allocate(W, H, Format))
        return false;
    // The colours go in after Allocate, which can free the old palette and build a new one.
    if (Format == ie8p)
        TakeVclPalette(Source, Bitmap, VclFormat == pf1bit ? 2 : VclFormat == pf4bit ? 16 : 256);

    TAccessModeScope WriteOnly(Bitmap, ieaWrite);
    // The two containers may pad rows differently, so the shorter length bounds the copy. Five
    // 24-bit pixels take 15 bytes: with 32-bit alignment on one side (16) and 8-bit on the other
    // (15), 15 are copied.
    const size_t RowBytes = size_t(std::min<int64_t>(Bitmap->GetRowLen(), Source->BytesPerLine()));
    for (int32_t Y = 0; Y < H; ++Y) {
        const uint8_t* From = Source->ScanLine(Y);
        uint8_t* To = Bitmap->GetScanline(Y);
        if (!From)
            break;
        // The switch goes by the source format because ie24RGB alone stands for three different
        // source layouts.
        switch (VclFormat) {
        case pf1bit:
            // Packed bits already have the ie1g layout. With colours, each bit is widened to a
            // byte holding 0 or 1, an index into the two entries read above.
            if (Monochrome)
                std::memcpy(To, From, RowBytes);
            else
                for (int32_t X = 0; X < W; ++X)
                    To[X] = GetBitAt(From, X) ? 1 : 0;
            break;
        case pf4bit:
            UnpackNibbleRow(From, To, W);
            break;
        case pf15bit:
            Unpack15BitRow(From, To, W);
            break;
        case pf16bit:
            Unpack16BitRow(From, To, W);
            break;
        default:
            // Only pf8bit, pf24bit and pf32bit arrive here, since the first switch turned the
            // unsupported formats away.
            std::memcpy(To, From, RowBytes);
            break;
        }
    }
    // Allocate returns early when size and format already match and may then leave the old Full
    // standing, so it is cleared here.
    Bitmap->Full = false;
    return true;
}

void CopyMaskIntoBitmap(TIEMask* Mask, TIEBitmap* Bitmap)
{
    if (!Bitmap)
        return;
    // Without a mask nothing is allocated here: Bitmap is filled as it stands.
    if (!Mask) {
        Bitmap->Fill(255);
        return;
    }
    const int32_t Depth = Mask->GetBitsPerPixel();
    if (Depth != 1 && Depth != 8)
        return;
    if (!Bitmap->Allocate(Mask->GetWidth(), Mask->GetHeight(), Depth == 1 ? ie1g : ie8g))
        return;
    TAccessModeScope WriteOnly(Bitmap, ieaWrite);
    const size_t RowBytes = size_t(std::min(Bitmap->GetRowLen(), Mask->GetRowLen()));
    for (int32_t Y = 0; Y < Mask->GetHeight(); ++Y)
        std::memcpy(Bitmap->GetScanline(Y), Mask->GetScanline(Y), RowBytes);
    // This has to follow Allocate, which resets Full whenever it replaces the storage.
    Bitmap->Full = Mask->Full;
}

void CopyBitmapIntoMask(TIEBitmap* Bitmap, TIEMask* Mask)
{
    if (!Bitmap || !Mask || Bitmap->IsEmpty())
        return;
    const TIEPixelFormat Format = Bitmap->GetPixelFormat();
    if (Format != ie1g && Format != ie8g)
        return;
    // The mask signals lack of memory by an exception, which ends here with the mask's bits freed;
    // other exceptions pass to the caller.
    try {
        Mask->Allocate(Bitmap->GetWidth(), Bitmap->GetHeight(), Format == ie1g ? 1 : 8);
    } catch (const EOutOfMemory&) {
        Mask->FreeBits();
        return;
    }
    TAccessModeScope ReadOnly(Bitmap, ieaRead);
    // As in the opposite direction, the shorter row length keeps the copy inside both buffers.
    const size_t RowBytes = size_t(std::min(Bitmap->GetRowLen(), Mask->GetRowLen()));
    for (int32_t Y = 0; Y < Mask->GetHeight(); ++Y)
        std::memcpy(Mask->GetScanline(Y), Bitmap->GetScanline(Y), RowBytes);
    Mask->Full = Bitmap->Full;
    // The box describes the pixels just copied, so a copied mask is not
    // taken for an empty one.
    Mask->SyncBoundingBox();
}
