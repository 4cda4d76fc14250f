// Pixels, palette and transparency of a PNG picture.

#include <climits>

#include "controls/png/pngimage.h"

namespace {

inline TColor QuadColor(const TPngQuad& q)
{
    // Red takes the low byte: red 1, green 2 and blue 3 give 0x030201.
    return TColor(q.Red) | TColor(q.Green) << 8 | TColor(q.Blue) << 16;
}

inline uint8_t StoredSample(const uint8_t* Row, int32_t X, int BitCount)
{
    switch (BitCount) {
    // The leftmost pixel sits in the highest bit: X = 10 reads byte 1 shifted right by 7 - 2 = 5.
    // In the 4-bit case, even columns likewise take the high half.
    case 1: return (Row[X >> 3] >> (7 - (X & 7))) & 1;
    case 4: return (Row[X >> 1] >> (X & 1 ? 0 : 4)) & 15;
    default: return Row[X];
    }
}

inline void SetStoredSample(uint8_t* Row, int32_t X, int BitCount, uint8_t v)
{
    switch (BitCount) {
    case 1: {
        const uint8_t Bit = uint8_t(0x80 >> (X & 7));
        // Clears the pixel's bit before setting it, so the seven neighbours in the byte keep their
        // values.
        Row[X >> 3] = uint8_t((Row[X >> 3] & ~Bit) | (v & 1 ? Bit : 0));
        break;
    }
    case 4: {
        const int Shift = X & 1 ? 0 : 4;
        Row[X >> 1] = uint8_t((Row[X >> 1] & ~(15 << Shift)) | ((v & 15) << Shift));
        break;
    }
    default: Row[X] = v; break;
    }
}

} // namespace

TPNGTransparencyMode TPNGObject::TransparencyMode() const
{
    // Item gives nullptr for an empty list and the cast passes it on, so a picture without a
    // header counts as opaque.
    const auto* H = dynamic_cast<const TChunkIHDR*>(Chunks.Item(0));
    if (!H)
        return ptmNone;
    const auto* Trns = Chunks.FirstChunkOfClass<TChunktRNS>();
    switch (H->ColorType) {
    case 0:
    // For grey and RGB the mere presence of a tRNS chunk decides, while a palette picture also
    // depends on its BitTransparency flag.
    case 2: return Trns ? ptmBit : ptmNone;
    case 3:
        if (!Trns)
            return ptmNone;
        return Trns->BitTransparency ? ptmBit : ptmPartial;
    case 4:
    case 6: return ptmPartial;
    default: return ptmNone;
    }
}

TColor TPNGObject::TransparentColor() const
{
    const auto* Trns = Chunks.FirstChunkOfClass<TChunktRNS>();
    // 0 is also black, so the result alone does not tell a black key from a missing tRNS chunk.
    return Trns ? Trns->TransparentColor() : 0;
}

int32_t TPngPalette::NearestIndex(TColor Color, int32_t Count) const
{
    const int R = Color & 0xFF, G = (Color >> 8) & 0xFF, B = (Color >> 16) & 0xFF;
    int32_t Best = 0;
    int64_t BestDistance = INT64_MAX;
    for (int32_t i = 0; i < Count && i < 256; ++i) {
        const TPaletteEntry& e = Entries[size_t(i)];
        const int64_t dr = e.peRed - R, dg = e.peGreen - G, db = e.peBlue - B;
        const int64_t d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index among equally near entries. A Count of 0 or
        // less skips the loop and gives index 0.
        if (d < BestDistance) {
            BestDistance = d;
            Best = i;
        }
    }
    return Best;
}

const TPngPalette* TPNGObject::GetPalette()
{
    const auto* H = dynamic_cast<const TChunkIHDR*>(Chunks.Item(0));
    if (!H || !H->HasPalette)
        return paletteHandle_.get();
    // Built from the header's colours once and then reused, so later changes to Colors stay unseen
    // until the handle is reset, as DeletePalette does.
    if (!paletteHandle_) {
        paletteHandle_ = std::make_unique<TPngPalette>();
        for (size_t i = 0; i < 256; ++i)
            paletteHandle_->Entries[i] = TPaletteEntry{H->Colors[i].Red, H->Colors[i].Green, H->Colors[i].Blue, 0};
    }
    return paletteHandle_.get();
}

TColor TPNGObject::GetPixel(int32_t X, int32_t Y)
{
    const auto* H = dynamic_cast<const TChunkIHDR*>(Chunks.Item(0));
    if (!H || X < 0 || Y < 0 || uint32_t(X) >= H->Width || uint32_t(Y) >= H->Height)
        return 0;
    const uint8_t* Row = H->StoredRow(Y);
    if (!Row)
        return 0;
    switch (H->ColorType) {
    case 2:
    case 6: {
        // Pixels are stored blue, green, red. X is widened before the multiplication so that the
        // offset cannot overflow.
        const uint8_t* p = Row + int64_t(X) * 3;
        return TColor(p[2]) | TColor(p[1]) << 8 | TColor(p[0]) << 16;
    }
    case 3: return QuadColor(H->Colors[StoredSample(Row, X, H->BitCount)]);
    case 0:
    case 4: {
        // A stored sample at its bit count scaled to 8 bits (a 2-bit
        // picture's samples are stored as 4-bit ones).
        const uint8_t s = StoredSample(Row, X, H->BitCount);
        // Multiplying by 255 or 17 spreads the samples over 0..255: a 4-bit 5 becomes 85. The grey
        // value then goes through GammaTable, which the palette and RGB cases do not use.
        const uint8_t v = GammaTable[H->BitCount == 1 ? s * 255 : H->BitCount == 4 ? s * 17 : s];
        return TColor(v) | TColor(v) << 8 | TColor(v) << 16;
    }
    default: return 0;
    }
}

void TPNGObject::SetPixel(int32_t X, int32_t Y, TColor Color)
{
    auto* H = dynamic_cast<TChunkIHDR*>(Chunks.Item(0));
    if (!H || X < 0 || Y < 0 || uint32_t(X) >= H->Width || uint32_t(Y) >= H->Height)
        return;
    uint8_t* Row = H->StoredRow(Y);
    if (!Row)
        return;
    // The alpha plane of a type 6 picture is left as it is; just the three colour bytes change.
    if (H->ColorType == 2 || H->ColorType == 6) {
        uint8_t* p = Row + int64_t(X) * 3;
        p[0] = uint8_t(Color >> 16), p[1] = uint8_t(Color >> 8), p[2] = uint8_t(Color);
    } else if (H->HasPalette) {
        // Only the entries the stored bits can name are candidates.
        const int32_t Index = GetPalette()->NearestIndex(Color, 1 << H->BitCount);
        SetStoredSample(Row, X, H->BitCount, uint8_t(Index));
    }
    Changed();
}
