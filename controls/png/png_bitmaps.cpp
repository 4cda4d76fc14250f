// Between PNG pictures and platform bitmaps: a bitmap assigned to a picture,
// a picture made a 24-bit bitmap (for drawing and AssignTo).

#include <cstring>

#include "controls/png/png_bitmap_copy.h"
#include "controls/png/png_layout.h"
#include "controls/png/pngimage.h"

// Turns stored rows into 24-bit rows. Both sides are asked for row y by number, so neither one's
// order in memory matters here. 24-bit rows are copied, shallower ones go pixel by pixel through
// the header's Colors.
void PngStoredToBitmap(const TChunkIHDR& H, TBitmap& Dest)
{
    Dest.SetPixelFormat(pf24bit);
    Dest.SetSize(int32_t(H.Width), int32_t(H.Height));
    for (int32_t y = 0; y < int32_t(H.Height); ++y) {
        const uint8_t* Src = H.StoredRow(y);
        uint8_t* Dst = Dest.ScanLine(y);
        // StoredRow gives null while the header holds no image data; such a row of Dest is left as
        // it is.
        if (!Src || !Dst)
            continue;
        if (H.BitCount == 24) {
            std::memcpy(Dst, Src, size_t(H.Width) * 3);
            continue;
        }
        for (uint32_t x = 0; x < H.Width; ++x) {
            uint8_t s;
            switch (H.BitCount) {
            // The leftmost pixel sits in the top bit: x = 10 reads byte 1 and shifts it right by
            // 5.
            case 1: s = (Src[x >> 3] >> (7 - (x & 7))) & 1; break;
            // Two pixels share a byte, the even one in the high half: x = 5 takes the low half of
            // byte 2. 2-bit pictures come this way too, since their rows are stored with 4 bits.
            case 4: s = (Src[x >> 1] >> (x & 1 ? 0 : 4)) & 15; break;
            default: s = Src[x]; break;
            }
            const TPngQuad& q = H.Colors[s];
            Dst[3 * x] = q.Blue, Dst[3 * x + 1] = q.Green, Dst[3 * x + 2] = q.Red;
        }
    }
}

// Rebuilds the picture from nothing. The header has to be added first, because TChunk::Header
// looks for it at item 0 and the chunks added later depend on it.
void TPNGObject::AssignBitmap(const TBitmap& Source, bool Transparent, TColor TransparentColor)
{
    const TPixelFormat Format = Source.PixelFormat();
    const bool Paletted = Format == pf1bit || Format == pf8bit;
    const int32_t W = Source.Width(), H = Source.Height() < 0 ? -Source.Height() : Source.Height();

    ClearChunks();
    // Saving a palette runs it through the inverse gamma table, so a table left by an earlier
    // picture would change the new colours.
    ResetGammaTables();
    auto* Header = static_cast<TChunkIHDR*>(Chunks.Add(std::make_unique<TChunkIHDR>(this)));
    Header->Width = uint32_t(W);
    Header->Height = uint32_t(H);
    Header->BitDepth = Paletted ? (Format == pf1bit ? 1 : 8) : 8;
    Header->ColorType = Paletted ? 3 : 2;
    Header->CompressionMethod = 0;
    Header->FilterMethod = 0;
    Header->InterlaceMethod = 0;
    interlacing_ = 0;
    if (W <= 0 || H <= 0) {
        ClearChunks();
        Changed();
        return;
    }
    // Needs the size, depth and colour type set above. It also clears Colors, so the palette can
    // be filled in only afterwards.
    Header->PrepareImageData();

    if (Paletted) {
        TPaletteEntry Entries[256];
        const int32_t n = Source.GetPaletteEntries(0, 256, Entries);
        for (int32_t i = 0; i < n; ++i)
            Header->Colors[size_t(i)] = TPngQuad{Entries[i].peBlue, Entries[i].peGreen, Entries[i].peRed, 0};
        const size_t RowBytes = size_t(PngBytesForPixels(W, 3, Header->BitDepth));
        for (int32_t y = 0; y < H; ++y)
            std::memcpy(Header->StoredRow(y), Source.ScanLine(y), RowBytes);
        auto* Palette = static_cast<TChunkPLTE*>(Chunks.Add(std::make_unique<TChunkPLTE>(this)));
        // The count follows the depth, 2 or 256, and not n; entries the source did not supply stay
        // black.
        Palette->Count = 1 << Header->BitDepth;
    } else {
        // Any deeper format goes through 24 bits.
        TBitmap Copy;
        Copy.Assign(Source);
        Copy.SetPixelFormat(pf24bit);
        for (int32_t y = 0; y < H; ++y)
            std::memcpy(Header->StoredRow(y), Copy.ScanLine(y), size_t(W) * 3);
    }
    // Comes after the palette is filled, as SetTransparentKey searches Colors for the key.
    if (Transparent) {
        auto* Trns = static_cast<TChunktRNS*>(Chunks.Add(std::make_unique<TChunktRNS>(this)));
        Trns->SetTransparentKey(TransparentColor);
    }
    Chunks.Add(std::make_unique<TChunkIDAT>(this));
    Chunks.Add(std::make_unique<TChunkIEND>(this));
    Changed();
}

void TPNGObject::Assign(const TBitmap& Source)
{
    AssignBitmap(Source, Source.Transparent(), ColorToRGB(Source.TransparentColor()));
}

// Without a header at item 0 the destination is left untouched.
void TPNGObject::AssignTo(TBitmap& Dest) const
{
    const auto* H = dynamic_cast<const TChunkIHDR*>(Chunks.Item(0));
    if (!H)
        return;
    PngStoredToBitmap(*H, Dest);
    if (TransparencyMode() == ptmBit) {
        Dest.SetTransparentColor(TransparentColor());
        Dest.SetTransparent(true);
    }
}
