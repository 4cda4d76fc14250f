#pragma once

// The on-disk blocks of icon (ICO) and cursor (CUR) files, little-endian:
// the 6-byte directory header, one 16-byte entry per image, and the images,
// each a DIB (a 40-byte BITMAPINFOHEADER whose height counts the XOR and the
// AND rows, the colour table, the XOR rows, the AND rows, all bottom row
// first and padded to 4 bytes) or a PNG stream.

#include <cstdint>
#include <cstring>

#include "io/bmp/bmp_layout.h"

constexpr int32_t IcoHeaderSize = 6;
constexpr int32_t IcoEntrySize = 16;
constexpr int32_t IcoDibHeaderSize = 40;

// Directory types.
constexpr uint16_t IcoTypeIcon = 1;
constexpr uint16_t IcoTypeCursor = 2;

// The PNG signature that starts an image kept as PNG.
constexpr uint8_t IcoPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

inline bool IcoStartsWithPng(const uint8_t* Bytes, int64_t Have)
{
    return Have >= 8 && std::memcmp(Bytes, IcoPngSignature, 8) == 0;
}

// Longest DIB header the readers accept (the V5 header); a longer size is a
// header lying about itself.
constexpr uint32_t IcoLongestDibHeader = 124;

// The largest picture the readers allocate when the stream does not hold its
// XOR rows: short data get zero rows and the abort flag, but a header that
// asks for more than this with fewer bytes than its rows need is refused
// before anything is allocated (real DIB icons are at most 256 x 256).
constexpr int64_t IcoShortDataPixelLimit = int64_t(1024) * 1024;

// XOR row length for width W at depth b; AND row length (1 bit a pixel).
constexpr int64_t IcoXorRowBytes(int64_t Width, int64_t Bits)
{
    return (Width * Bits + 31) / 32 * 4;
}
constexpr int64_t IcoAndRowBytes(int64_t Width)
{
    return (Width + 31) / 32 * 4;
}

struct TIcoHeader {
    uint16_t Reserved = 0;
    uint16_t Type = 0;
    uint16_t Count = 0;
};

inline TIcoHeader IcoParseHeader(const uint8_t* P)
{
    return TIcoHeader{BmpGet16(P), BmpGet16(P + 2), BmpGet16(P + 4)};
}

inline void IcoStoreHeader(const TIcoHeader& H, uint8_t* P)
{
    BmpPut16(P, H.Reserved);
    BmpPut16(P + 2, H.Type);
    BmpPut16(P + 4, H.Count);
}

// One directory entry. In a cursor Planes holds the hot spot's X and
// BitCount its Y.
struct TIcoEntry {
    uint8_t Width = 0;       // 0 = 256 (or more, for a PNG image)
    uint8_t Height = 0;      // 0 = 256
    uint8_t ColorCount = 0;  // 0 = 256 or more
    uint8_t Reserved = 0;
    uint16_t Planes = 0;
    uint16_t BitCount = 0;
    uint32_t Bytes = 0;   // bytes of the image
    uint32_t Offset = 0;  // of the image from the start of the file
};

inline TIcoEntry IcoParseEntry(const uint8_t* P)
{
    TIcoEntry E;
    E.Width = P[0];
    E.Height = P[1];
    E.ColorCount = P[2];
    E.Reserved = P[3];
    E.Planes = BmpGet16(P + 4);
    E.BitCount = BmpGet16(P + 6);
    E.Bytes = BmpGet32(P + 8);
    E.Offset = BmpGet32(P + 12);
    return E;
}

inline void IcoStoreEntry(const TIcoEntry& E, uint8_t* P)
{
    P[0] = E.Width;
    P[1] = E.Height;
    P[2] = E.ColorCount;
    P[3] = E.Reserved;
    BmpPut16(P + 4, E.Planes);
    BmpPut16(P + 6, E.BitCount);
    BmpPut32(P + 8, E.Bytes);
    BmpPut32(P + 12, E.Offset);
}
