/*
 * Does the row arithmetic of the PNG format: bytes for a run of pixels, how far back the filters
 * look, the filters with their inverses, and a score for a filtered row. Nothing is kept between
 * calls, so the caller passes both the current row and the one above it. PngFilterRow and
 * PngUnfilterRow must mirror each other exactly, down to the shared Paeth predictor, or pictures
 * would not survive a round trip.
 */
#include "controls/png/png_layout.h"

#include <cstdlib>
#include <cstring>

#include <zlib.h>

const TAdam7Pass Adam7Passes[7] = {{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                                   {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}};

int64_t PngBytesForPixels(int64_t Pixels, uint8_t ColorType, uint8_t BitDepth)
{
    const int64_t p = Pixels * BitDepth;
    switch (ColorType) {
    case 0:
    // Rounds a part-filled last byte up: 5 pixels at depth 1 give (5 + 7) / 8 = 1 byte. The types
    // below fill whole bytes at their legal depths.
    case 3: return (p + 7) / 8;
    case 2: return p * 3 / 8;
    case 4: return p * 2 / 8;
    case 6: return p * 4 / 8;
    default: return 0;
    }
}

int32_t PngPixelOffset(uint8_t ColorType, uint8_t BitDepth)
{
    int32_t Offset = 1;
    switch (ColorType) {
    case 0: Offset = BitDepth == 16 ? 2 : 1; break;
    case 2: Offset = BitDepth * 3 / 8; break;
    case 4: Offset = BitDepth / 4; break;
    case 6: Offset = BitDepth / 2; break;
    default: break;
    }
    return Offset < 1 ? 1 : Offset;
}

bool PngLegalDepth(uint8_t ColorType, uint8_t BitDepth)
{
    switch (ColorType) {
    case 0: return BitDepth == 1 || BitDepth == 2 || BitDepth == 4 || BitDepth == 8 || BitDepth == 16;
    case 3: return BitDepth == 1 || BitDepth == 2 || BitDepth == 4 || BitDepth == 8;
    case 2:
    case 4:
    case 6: return BitDepth == 8 || BitDepth == 16;
    default: return false;
    }
}

static inline uint8_t Paeth(uint8_t a, uint8_t b, uint8_t c)
{
    // Needs int, as the estimate can leave the byte range: a = 200, b = 100, c = 20 give p = 280
    // and distances 80, 180 and 260, so a wins. Ties prefer a, then b.
    const int p = int(a) + int(b) - int(c);
    const int pa = std::abs(p - int(a)), pb = std::abs(p - int(b)), pc = std::abs(p - int(c));
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

bool PngUnfilterRow(uint8_t FilterType, uint8_t* Row, const uint8_t* Prev, size_t RowBytes, size_t PixelOffset)
{
    // The clamp keeps the loops over the first pixel inside a row shorter than PixelOffset.
    const size_t bpp = PixelOffset < RowBytes ? PixelOffset : RowBytes;
    switch (FilterType) {
    case 0: return true;
    case 1:
        // Must run left to right: Row[i - bpp] has to be restored already. The sum wraps modulo
        // 256, undoing the writer's subtraction.
        for (size_t i = bpp; i < RowBytes; ++i)
            Row[i] = uint8_t(Row[i] + Row[i - bpp]);
        return true;
    case 2:
        for (size_t i = 0; i < RowBytes; ++i)
            Row[i] = uint8_t(Row[i] + Prev[i]);
        return true;
    case 3:
        for (size_t i = 0; i < bpp; ++i)
            Row[i] = uint8_t(Row[i] + (Prev[i] >> 1));
        for (size_t i = bpp; i < RowBytes; ++i)
            Row[i] = uint8_t(Row[i] + ((int(Row[i - bpp]) + int(Prev[i])) >> 1));
        return true;
    case 4:
        // The first pixel has no left neighbour, and Paeth(0, b, 0) is b, so adding Prev is
        // enough.
        for (size_t i = 0; i < bpp; ++i)
            Row[i] = uint8_t(Row[i] + Prev[i]);
        for (size_t i = bpp; i < RowBytes; ++i)
            Row[i] = uint8_t(Row[i] + Paeth(Row[i - bpp], Prev[i], Prev[i - bpp]));
        return true;
    default: return false;
    }
}

void PngFilterRow(TFilter Filter, const uint8_t* Raw, const uint8_t* Prev, uint8_t* Out, size_t RowBytes,
                  size_t PixelOffset)
{
    const size_t bpp = PixelOffset < RowBytes ? PixelOffset : RowBytes;
    switch (Filter) {
    case pfNone: std::memcpy(Out, Raw, RowBytes); break;
    case pfSub:
        std::memcpy(Out, Raw, bpp);
        // Predicts from Raw, not Out, because the reader predicts from restored bytes; the two
        // buffers must not overlap.
        for (size_t i = bpp; i < RowBytes; ++i)
            Out[i] = uint8_t(Raw[i] - Raw[i - bpp]);
        break;
    case pfUp:
        for (size_t i = 0; i < RowBytes; ++i)
            Out[i] = uint8_t(Raw[i] - Prev[i]);
        break;
    case pfAverage:
        for (size_t i = 0; i < bpp; ++i)
            Out[i] = uint8_t(Raw[i] - (Prev[i] >> 1));
        for (size_t i = bpp; i < RowBytes; ++i)
            Out[i] = uint8_t(Raw[i] - ((int(Raw[i - bpp]) + int(Prev[i])) >> 1));
        break;
    case pfPaeth:
        for (size_t i = 0; i < bpp; ++i)
            Out[i] = uint8_t(Raw[i] - Prev[i]);
        for (size_t i = bpp; i < RowBytes; ++i)
            Out[i] = uint8_t(Raw[i] - Paeth(Raw[i - bpp], Prev[i], Prev[i - bpp]));
        break;
    }
}

int64_t PngFilterScore(const uint8_t* Row, size_t RowBytes)
{
    int64_t Score = 0;
    // Starts at 2 so that both look-backs exist. The row 7 7 3 7 scores 1, for its last byte.
    for (size_t j = 2; j < RowBytes; ++j)
        if (Row[j] == Row[j - 1] || Row[j] == Row[j - 2])
            ++Score;
    return Score;
}

uint32_t PngCrc(uint32_t Crc, const void* Data, size_t Size)
{
    // zlib's table-driven CRC-32 is the one PNG chunks carry.
    const auto* p = static_cast<const Bytef*>(Data);
    // zlib takes a 32-bit count, so larger buffers go in slices. With Size 0, Crc comes back
    // unchanged.
    while (Size > 0) {
        const uInt n = Size > 0x40000000u ? 0x40000000u : uInt(Size);
        Crc = uint32_t(crc32(Crc, p, n));
        p += n;
        Size -= n;
    }
    return Crc;
}
