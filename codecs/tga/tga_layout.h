#pragma once

// The Targa file layout shared by the reader and the writer: the 18-byte
// header, the footer, the extension area and the date they carry.

#include <cstdint>
#include <cstring>

constexpr int32_t TgaHeaderSize = 18;
constexpr int32_t TgaFooterSize = 26;
constexpr int32_t TgaExtensionSize = 495;
// The footer's signature, its terminating 0 byte included.
constexpr char TgaSignature[] = "TRUEVISION-XFILE.";
constexpr int32_t TgaSignatureSize = 18;

// Offsets inside the extension area.
constexpr int32_t TgaExtAuthor = 2;         // 41 bytes, zero-terminated
constexpr int32_t TgaExtDate = 367;         // six 16-bit values
constexpr int32_t TgaExtJobName = 379;      // 41 bytes, zero-terminated
constexpr int32_t TgaExtKeyColor = 470;     // 0, red, green, blue
constexpr int32_t TgaExtAspect = 474;       // numerator, denominator
constexpr int32_t TgaExtGamma = 478;        // numerator, denominator
constexpr int32_t TgaExtTextSize = 41;

struct TTgaHeader {
    uint8_t IdLength = 0;
    uint8_t ColorMapType = 0;
    uint8_t ImageType = 0;
    uint16_t MapFirst = 0;
    uint16_t MapLength = 0;
    uint8_t MapEntrySize = 0;
    uint16_t XOrigin = 0;
    uint16_t YOrigin = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t Depth = 0;
    uint8_t Descriptor = 0;
};

inline uint16_t TgaGet16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

inline uint32_t TgaGet32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void TgaPut16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

inline void TgaPut32(uint8_t* p, uint32_t v)
{
    TgaPut16(p, v & 0xFFFF);
    TgaPut16(p + 2, v >> 16);
}

inline TTgaHeader TgaParseHeader(const uint8_t* b)
{
    TTgaHeader H;
    H.IdLength = b[0];
    H.ColorMapType = b[1];
    H.ImageType = b[2];
    H.MapFirst = TgaGet16(b + 3);
    H.MapLength = TgaGet16(b + 5);
    H.MapEntrySize = b[7];
    H.XOrigin = TgaGet16(b + 8);
    H.YOrigin = TgaGet16(b + 10);
    H.Width = TgaGet16(b + 12);
    H.Height = TgaGet16(b + 14);
    H.Depth = b[16];
    H.Descriptor = b[17];
    return H;
}

inline void TgaStoreHeader(const TTgaHeader& H, uint8_t* b)
{
    b[0] = H.IdLength;
    b[1] = H.ColorMapType;
    b[2] = H.ImageType;
    TgaPut16(b + 3, H.MapFirst);
    TgaPut16(b + 5, H.MapLength);
    b[7] = H.MapEntrySize;
    TgaPut16(b + 8, H.XOrigin);
    TgaPut16(b + 10, H.YOrigin);
    TgaPut16(b + 12, H.Width);
    TgaPut16(b + 14, H.Height);
    b[16] = H.Depth;
    b[17] = H.Descriptor;
}

inline bool TgaKnownImageType(uint8_t Type)
{
    return (Type >= 1 && Type <= 3) || (Type >= 9 && Type <= 11);
}

inline bool TgaKnownDepth(uint8_t Depth)
{
    return Depth == 1 || Depth == 4 || Depth == 8 || Depth == 15 || Depth == 16 || Depth == 24 || Depth == 32;
}

inline bool TgaKnownMapEntrySize(uint8_t Size)
{
    return Size == 15 || Size == 16 || Size == 24 || Size == 32;
}

// A date and time of the extension area.
struct TTgaDateTime {
    int32_t Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

// The date-time value (days since 30 December 1899, the fraction the time
// of day) of a valid date; false for a month, day or time out of range or a
// year outside 1 to 2499.
bool TgaEncodeDateTime(const TTgaDateTime& D, double& Value);
// The date and time of a value; false (and all zeros) when its year lies
// outside 1 to 2499 or the value is not a number.
bool TgaDecodeDateTime(double Value, TTgaDateTime& D);
// Today at midnight, local time.
double TgaToday();
