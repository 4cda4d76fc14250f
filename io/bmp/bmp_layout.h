#pragma once

// The on-disk blocks of a BMP file, little-endian whatever the machine: the
// file header, the 12-byte core header and the info header family (40-byte
// info header, 64-byte OS/2 header, 108-byte V4 and 124-byte V5 headers,
// whose first 40 bytes agree and which carry the bit-field masks at bytes
// 40 to 55 from 52 bytes on).

#include <cstdint>

constexpr uint16_t BmpSignature = 0x4D42;  // "BM"

constexpr int32_t BmpFileHeaderSize = 14;
constexpr int32_t BmpCoreHeaderSize = 12;
constexpr int32_t BmpInfoHeaderSize = 40;
constexpr int32_t BmpOs2HeaderSize = 64;
// The part of a longer header that the reader looks at; the rest is skipped.
constexpr int32_t BmpHeaderReadSize = 64;

// Compression codes of the info header.
constexpr uint32_t BmpCompressNone = 0;
constexpr uint32_t BmpCompressRle8 = 1;
constexpr uint32_t BmpCompressRle4 = 2;
constexpr uint32_t BmpCompressBitFields = 3;

// BmpVersion values of the image parameters: the header kind.
constexpr uint8_t BmpVersionOther = 0;  // any other size (written as 40 bytes)
constexpr uint8_t BmpVersionInfo = 1;   // 40 bytes
constexpr uint8_t BmpVersionCore = 2;   // 12 bytes
constexpr uint8_t BmpVersionOs2 = 3;    // 64 bytes

// Bytes of one stored row: whole 32-bit words.
constexpr int64_t BmpRowBytes(int64_t Width, int64_t BitsPerPixel)
{
    return (Width * BitsPerPixel + 31) / 32 * 4;
}

inline uint16_t BmpGet16(const uint8_t* P)
{
    return uint16_t(P[0] | (P[1] << 8));
}
inline uint32_t BmpGet32(const uint8_t* P)
{
    return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}
inline void BmpPut16(uint8_t* P, uint32_t V)
{
    P[0] = uint8_t(V);
    P[1] = uint8_t(V >> 8);
}
inline void BmpPut32(uint8_t* P, uint32_t V)
{
    P[0] = uint8_t(V);
    P[1] = uint8_t(V >> 8);
    P[2] = uint8_t(V >> 16);
    P[3] = uint8_t(V >> 24);
}

struct TBmpFileHeader {
    uint16_t Type = 0;
    uint32_t FileSize = 0;
    uint32_t PixelOffset = 0;  // from the start of the file header
};

inline TBmpFileHeader BmpParseFileHeader(const uint8_t* P)
{
    return TBmpFileHeader{BmpGet16(P), BmpGet32(P + 2), BmpGet32(P + 10)};
}
inline void BmpStoreFileHeader(const TBmpFileHeader& H, uint8_t* P)
{
    BmpPut16(P, H.Type);
    BmpPut32(P + 2, H.FileSize);
    BmpPut32(P + 6, 0);  // two reserved words
    BmpPut32(P + 10, H.PixelOffset);
}

// The info header family, and the core header widened to it.
struct TBmpInfoHeader {
    uint32_t Size = 0;
    int32_t Width = 0;
    int32_t Height = 0;  // negative: top row first
    uint16_t Planes = 1;
    uint16_t BitCount = 0;
    uint32_t Compression = BmpCompressNone;
    uint32_t SizeImage = 0;
    int32_t XPelsPerMeter = 0;
    int32_t YPelsPerMeter = 0;
    uint32_t ClrUsed = 0;
    uint32_t ClrImportant = 0;
    // Only in headers of 52 bytes and more (not the OS/2 one).
    uint32_t RedMask = 0;
    uint32_t GreenMask = 0;
    uint32_t BlueMask = 0;
    uint32_t AlphaMask = 0;  // from 56 bytes on
};

// P holds the header's first BmpHeaderReadSize bytes (zero past its size).
inline TBmpInfoHeader BmpParseInfoHeader(const uint8_t* P)
{
    TBmpInfoHeader H;
    H.Size = BmpGet32(P);
    H.Width = int32_t(BmpGet32(P + 4));
    H.Height = int32_t(BmpGet32(P + 8));
    H.Planes = BmpGet16(P + 12);
    H.BitCount = BmpGet16(P + 14);
    H.Compression = BmpGet32(P + 16);
    H.SizeImage = BmpGet32(P + 20);
    H.XPelsPerMeter = int32_t(BmpGet32(P + 24));
    H.YPelsPerMeter = int32_t(BmpGet32(P + 28));
    H.ClrUsed = BmpGet32(P + 32);
    H.ClrImportant = BmpGet32(P + 36);
    if (H.Size >= 52 && H.Size != uint32_t(BmpOs2HeaderSize)) {
        H.RedMask = BmpGet32(P + 40);
        H.GreenMask = BmpGet32(P + 44);
        H.BlueMask = BmpGet32(P + 48);
        if (H.Size >= 56)
            H.AlphaMask = BmpGet32(P + 52);
    }
    return H;
}

// Writes the first 40 bytes; bytes past them are the caller's (zero).
inline void BmpStoreInfoHeader(const TBmpInfoHeader& H, uint8_t* P)
{
    BmpPut32(P, H.Size);
    BmpPut32(P + 4, uint32_t(H.Width));
    BmpPut32(P + 8, uint32_t(H.Height));
    BmpPut16(P + 12, H.Planes);
    BmpPut16(P + 14, H.BitCount);
    BmpPut32(P + 16, H.Compression);
    BmpPut32(P + 20, H.SizeImage);
    BmpPut32(P + 24, uint32_t(H.XPelsPerMeter));
    BmpPut32(P + 28, uint32_t(H.YPelsPerMeter));
    BmpPut32(P + 32, H.ClrUsed);
    BmpPut32(P + 36, H.ClrImportant);
}

// The core header: 16-bit unsigned width and height.
inline TBmpInfoHeader BmpParseCoreHeader(const uint8_t* P)
{
    TBmpInfoHeader H;
    H.Size = BmpGet32(P);
    H.Width = BmpGet16(P + 4);
    H.Height = BmpGet16(P + 6);
    H.Planes = BmpGet16(P + 8);
    H.BitCount = BmpGet16(P + 10);
    return H;
}
inline void BmpStoreCoreHeader(uint16_t Width, uint16_t Height, uint16_t BitCount, uint8_t* P)
{
    BmpPut32(P, uint32_t(BmpCoreHeaderSize));
    BmpPut16(P + 4, Width);
    BmpPut16(P + 6, Height);
    BmpPut16(P + 8, 1);
    BmpPut16(P + 10, BitCount);
}
