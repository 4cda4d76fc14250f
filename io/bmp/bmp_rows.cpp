// Row decoders of the BMP reader: stored rows into bitmap rows.

#include <algorithm>
#include <bit>

#include "core/util/numeric_routines.h"
#include "io/bmp/bmp_layout.h"
#include "io/bmp/bmp_read_parts.h"

// Expands stored BMP rows into palette indices or TRGB pixels, one row per call. For 16 and 32
// bits, each channel's shift and width come from its mask here, and the unpackers then apply
// Extract to every pixel. A zero mask skips this and leaves both fields at their initial values.
TBmpChannel::TBmpChannel(uint32_t AMask) : Mask(AMask)
{
    if (Mask != 0) {
        Shift = std::countr_zero(Mask);
        Bits = MaskBitWidth(int32_t(Mask));
    }
}

void BmpUnpack4(const uint8_t* Src, uint8_t* Dst, int32_t Width, const TRGB* Palette)
{
    for (int32_t x = 0; x < Width; ++x) {
        // The high nibble is the left pixel, so byte 0x3A yields 3 and then 10.
        const uint8_t Index = (x & 1) ? (Src[x >> 1] & 0x0F) : (Src[x >> 1] >> 4);
        if (Palette)
            reinterpret_cast<TRGB*>(Dst)[x] = Palette[Index];
        else
            Dst[x] = Index;
    }
}

void BmpUnpack8(const uint8_t* Src, uint8_t* Dst, int32_t Width, const TRGB* Palette)
{
    if (!Palette) {
        std::copy(Src, Src + Width, Dst);
        return;
    }
    TRGB* Out = reinterpret_cast<TRGB*>(Dst);
    for (int32_t x = 0; x < Width; ++x)
        Out[x] = Palette[Src[x]];
}

void BmpUnpack16(const uint8_t* Src, TRGB* Dst, int32_t Width, const TBmpChannel* Channels)
{
    for (int32_t x = 0; x < Width; ++x) {
        const uint32_t W = BmpGet16(Src + 2 * x);
        // Channels come in red, green, blue order while TRGB starts with blue, hence the reversed
        // indices.
        Dst[x] = TRGB{Channels[2].Extract(W), Channels[1].Extract(W), Channels[0].Extract(W)};
    }
}

void BmpUnpack32(const uint8_t* Src, TRGB* Dst, int32_t Width, const TBmpChannel* Channels, uint8_t* Alpha)
{
    for (int32_t x = 0; x < Width; ++x) {
        const uint32_t P = BmpGet32(Src + 4 * x);
        Dst[x] = TRGB{Channels[2].Extract(P), Channels[1].Extract(P), Channels[0].Extract(P)};
        // The fourth channel is read only when Alpha is given.
        if (Alpha)
            Alpha[x] = Channels[3].Extract(P);
    }
}
