#pragma once

// The GIF file layout shared by the reader, the writer and the frame
// remover (all numbers little-endian).

#include <cstdint>

namespace gif {

constexpr uint8_t ExtensionIntroducer = 0x21;
constexpr uint8_t ImageSeparator = 0x2C;
constexpr uint8_t Trailer = 0x3B;
constexpr uint8_t GraphicControlLabel = 0xF9;
constexpr uint8_t CommentLabel = 0xFE;

constexpr int32_t HeaderSize = 13;       // signature, version, screen descriptor
constexpr int32_t DescriptorSize = 9;    // after the separator byte
constexpr int32_t MaxPalette = 256;

// Screen descriptor / image descriptor packed fields.
constexpr uint8_t TableFlag = 0x80;
constexpr uint8_t InterlaceFlag = 0x40;
constexpr uint8_t TableSizeMask = 0x07;

inline int32_t TableEntries(uint8_t Packed)
{
    return 2 << (Packed & TableSizeMask);
}

inline uint16_t Word(const uint8_t* P)
{
    return uint16_t(P[0] | (P[1] << 8));
}

inline void PutWord(uint8_t* P, int32_t Value)
{
    P[0] = uint8_t(Value);
    P[1] = uint8_t(Value >> 8);
}

}  // namespace gif
