#pragma once

// Basic types shared by every part of the imaging library: pixel records,
// pixel formats with their size tables, storage locations, and the packed
// colour convention.

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Pixel records. All are byte-packed so that a row of pixels can be walked
// through a pointer to the record.

// One ie24RGB pixel or palette entry: memory order blue, green, red.
struct TRGB {
    uint8_t b;
    uint8_t g;
    uint8_t r;
};
static_assert(sizeof(TRGB) == 3, "TRGB must be exactly three bytes");

inline bool operator==(const TRGB& x, const TRGB& y)
{
    return x.b == y.b && x.g == y.g && x.r == y.r;
}

// One ie32RGB pixel: blue, green, red and a fourth byte (255 after conversions).
struct TRGBA {
    uint8_t b;
    uint8_t g;
    uint8_t r;
    uint8_t a;
};
static_assert(sizeof(TRGBA) == 4, "TRGBA must be exactly four bytes");

// One ieRGB48 pixel: three little-endian 16-bit words, red first.
#pragma pack(push, 1)
struct TRGB48 {
    uint16_t r;
    uint16_t g;
    uint16_t b;
};
#pragma pack(pop)
static_assert(sizeof(TRGB48) == 6, "TRGB48 must be exactly six bytes");

// One ieCMYK pixel; each byte is 255 minus the ink amount (255 = no ink).
struct TCMYK {
    uint8_t c;
    uint8_t m;
    uint8_t y;
    uint8_t k;
};
static_assert(sizeof(TCMYK) == 4, "TCMYK must be exactly four bytes");

// One ieCIELab pixel: L scaled to an unsigned byte, a and b signed.
struct TCIELab {
    uint8_t l;
    int8_t a;
    int8_t b;
};
static_assert(sizeof(TCIELab) == 3, "TCIELab must be exactly three bytes");

// ---------------------------------------------------------------------------
// Packed colours: a 32-bit value 0x00RRGGBB (blue in bits 0-7), which is how
// a TRGB travels as a single integer argument.

constexpr uint32_t TRGBToPacked(TRGB c)
{
    return uint32_t(c.b) | (uint32_t(c.g) << 8) | (uint32_t(c.r) << 16);
}

constexpr TRGB PackedToTRGB(uint32_t packed)
{
    return TRGB{uint8_t(packed & 0xFF), uint8_t((packed >> 8) & 0xFF), uint8_t((packed >> 16) & 0xFF)};
}

// ---------------------------------------------------------------------------
// Pixel formats. The codes are stored in files and tables: keep the order.

enum TIEPixelFormat : uint8_t {
    ieEmptyFormat = 0,
    ie1g = 1,      // 8 pixels per byte, leftmost in the top bit; 1 = white
    ie8p = 2,      // palette index
    ie8g = 3,      // grey byte
    ie16g = 4,     // grey little-endian word
    ie24RGB = 5,   // blue, green, red
    ie32f = 6,     // grey float 0.0 .. 1.0
    ieCMYK = 7,    // 255 minus ink, four bytes
    ieRGB48 = 8,   // red, green, blue words
    ieCIELab = 9,  // L, a, b
    ie32RGB = 10,  // blue, green, red, fourth byte
};

constexpr int IEPixelFormatCount = 11;

// The only source of bits per pixel and channels, indexed by the format code.
constexpr int32_t IEPixelFormatBitCount[IEPixelFormatCount] = {0, 1, 8, 8, 16, 24, 32, 32, 48, 24, 32};
constexpr int32_t IEPixelFormatChannels[IEPixelFormatCount] = {0, 1, 1, 1, 1, 3, 1, 4, 3, 3, 4};

constexpr int32_t BitCountOf(TIEPixelFormat f)
{
    return unsigned(f) < unsigned(IEPixelFormatCount) ? IEPixelFormatBitCount[f] : 0;
}

constexpr int32_t ChannelsOf(TIEPixelFormat f)
{
    return unsigned(f) < unsigned(IEPixelFormatCount) ? IEPixelFormatChannels[f] : 0;
}

// ---------------------------------------------------------------------------
// Where a bitmap keeps its pixels.

enum TIELocation : uint8_t {
    ieMemory = 0,   // one aligned block, or segments
    ieFile = 1,     // a self-deleting temporary file
    ieTBitmap = 2,  // a platform bitmap
};
