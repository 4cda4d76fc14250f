#pragma once

// The on-disk layout of a Photoshop document, shared by the reader and the
// writer: the header, the colour modes, the image resources we know, the
// layer record's fixed fields, big-endian numbers and PackBits rows.

#include <cstdint>
#include <vector>

#include "core/hyiedefs.h"

inline constexpr char PsdSignature[4] = {'8', 'B', 'P', 'S'};
inline constexpr char PsdResourceSignature[4] = {'8', 'B', 'I', 'M'};
constexpr int32_t PsdHeaderSize = 26;
// Photoshop's own limit of channels in a document.
constexpr int32_t PsdMaxChannels = 56;
// Bytes of the colour mode data of an indexed document: 256 red, 256
// green, 256 blue.
constexpr int32_t PsdPaletteSize = 768;

enum TPsdColorMode : int32_t {
    psdBitmap = 0,
    psdGrayscale = 1,
    psdIndexed = 2,
    psdRGB = 3,
    psdCMYK = 4,
    psdMultichannel = 7,
    psdDuotone = 8,
    psdLab = 9,
};

enum TPsdCompression : uint16_t {
    psdRaw = 0,
    psdPackBits = 1,
    // Valid codings that are not read: a file using them is named as
    // unsupported, not as damaged. Any other number is damage.
    psdZip = 2,
    psdZipPrediction = 3,
};

inline bool PsdZipCompression(uint16_t Compression)
{
    return Compression == psdZip || Compression == psdZipPrediction;
}

// Image resource ids.
enum : uint16_t {
    psdResResolution = 1005,
    psdResIptc = 1028,
    psdResThumbnail = 1036,
    psdResIcc = 1039,
    psdResTransparentIndex = 1047,
    psdResXmp = 1060,
};
// The thumbnail resource: format, width, height, bytes per row, total
// size, compressed size (32 bits each), bits per pixel, planes (16 each),
// then the JPEG data.
constexpr int32_t PsdThumbnailHeaderSize = 28;

// Layer channel ids besides the colour channels 0, 1, ...
constexpr int32_t PsdChannelAlpha = -1;
constexpr int32_t PsdChannelUserMask = -2;
// Flags bit of a hidden layer.
constexpr uint8_t PsdLayerHidden = 2;
// Layer mask data of the short form: top, left, bottom, right, default
// colour, flags, two bytes of padding.
constexpr int32_t PsdMaskDataSize = 20;

struct TPsdHeader {
    int32_t Channels = 0;
    int32_t Height = 0;
    int32_t Width = 0;
    int32_t Depth = 0;
    int32_t Mode = 0;
};

// The 26 header bytes into H; false when the signature, version, channel
// count, depth or mode are not those of a document we take.
bool PsdParseHeader(const uint8_t* Bytes, TPsdHeader& H);
void PsdStoreHeader(const TPsdHeader& H, uint8_t* Bytes);

// Colour channels of a mode (bitmap, grey, indexed, multichannel, duotone:
// 1; RGB, Lab: 3; CMYK: 4); 0 for a mode we do not know.
int32_t PsdColorChannels(int32_t Mode);
// The pixel format a mode and depth are read into; ieEmptyFormat when
// there is none (32-bit documents, 16-bit bitmap or indexed ones).
TIEPixelFormat PsdPixelFormat(int32_t Mode, int32_t Depth);
// Whether the channel after the colour channels is transparency.
bool PsdModeHasAlpha(int32_t Mode);
// Bytes of one channel row: ceiling(Width x Depth / 8).
int64_t PsdRowBytes(int64_t Width, int32_t Depth);

inline uint16_t PsdGet16(const uint8_t* P) { return uint16_t((P[0] << 8) | P[1]); }
inline uint32_t PsdGet32(const uint8_t* P)
{
    return (uint32_t(P[0]) << 24) | (uint32_t(P[1]) << 16) | (uint32_t(P[2]) << 8) | P[3];
}
inline void PsdPut16(uint8_t* P, uint16_t V)
{
    P[0] = uint8_t(V >> 8);
    P[1] = uint8_t(V);
}
inline void PsdPut32(uint8_t* P, uint32_t V)
{
    P[0] = uint8_t(V >> 24);
    P[1] = uint8_t(V >> 16);
    P[2] = uint8_t(V >> 8);
    P[3] = uint8_t(V);
}

// Unpacks one PackBits row of InSize bytes into Out, which holds exactly
// OutSize bytes. A header n of 0..127 copies n + 1 bytes, -127..-1 repeats
// the next byte 1 - n times, -128 is no packet. A packet never paints past
// OutSize, and one that runs past the input is cut there. Returns the bytes
// painted; the rest of Out is left as it was.
int64_t PsdUnpackBits(const uint8_t* In, int64_t InSize, uint8_t* Out, int64_t OutSize);

// Appends Count bytes packed as PackBits to Out: runs of 3 to 128 equal
// bytes as run packets, the rest as literal packets of at most 128 bytes.
// Returns the bytes appended.
int64_t PsdPackBits(const uint8_t* In, int64_t Count, std::vector<uint8_t>& Out);
