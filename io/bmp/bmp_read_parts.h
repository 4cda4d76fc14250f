#pragma once

// The pieces of the BMP reader: what the headers say about the pixel data,
// and the row decoders that turn one stored row into a bitmap row.

#include <cstdint>

#include "core/hyiedefs.h"

class TStream;
class TIOParamsVals;
struct TIEProgressRecord;

// What the headers say, checked: the sizes are positive and fit the stream
// position handed back (the first byte of the pixel data).
struct TBmpImage {
    int32_t Width = 0;
    int32_t Height = 0;
    bool TopDown = false;
    int32_t BitCount = 0;
    uint32_t Compression = 0;
    // The header's image size in bytes (0 when it gives none).
    uint32_t SizeImage = 0;
    // Channel masks of 16- and 32-bit pixels: red, green, blue, alpha.
    uint32_t Masks[4] = {0, 0, 0, 0};
    // The colour table widened to 256 entries; indices past the table's own
    // entries are black.
    TRGB Palette[256] = {};
    int32_t PaletteCount = 0;
    // Bytes of run-length data from the pixel position, never more than the
    // stream holds.
    int64_t RleSize = 0;
};

// Reads the file header (unless NoFileHeader or Params.IsResource), the
// core or info header, the masks and the colour table; fills Params and
// Image and leaves the stream at the pixel data. False, with the abort flag
// set, when a header is not there or says what cannot be.
bool BmpReadHeaders(TStream* Stream, int64_t DataSize, bool NoFileHeader, TIOParamsVals& Params,
                    TIEProgressRecord& Progress, TBmpImage& Image);

// One channel of a bit-field pixel: its mask, lowest set bit and width.
struct TBmpChannel {
    uint32_t Mask = 0;
    int32_t Shift = 0;
    int32_t Bits = 0;

    explicit TBmpChannel(uint32_t AMask = 0);
    // The channel's value scaled to 8 bits: wider channels keep their top
    // bits, narrower ones are shifted up.
    uint8_t Extract(uint32_t Pixel) const
    {
        const uint32_t V = (Pixel & Mask) >> Shift;
        return uint8_t(Bits >= 8 ? V >> (Bits - 8) : V << (8 - Bits));
    }
};

// The decoders of one stored row (Src) into a bitmap row (Dst) of Width
// pixels. Palette: 256 entries; nullptr writes indices (ie8p).
void BmpUnpack4(const uint8_t* Src, uint8_t* Dst, int32_t Width, const TRGB* Palette);
void BmpUnpack8(const uint8_t* Src, uint8_t* Dst, int32_t Width, const TRGB* Palette);
void BmpUnpack16(const uint8_t* Src, TRGB* Dst, int32_t Width, const TBmpChannel* Channels);
// Alpha (nullable) receives each pixel's alpha channel value.
void BmpUnpack32(const uint8_t* Src, TRGB* Dst, int32_t Width, const TBmpChannel* Channels, uint8_t* Alpha);
