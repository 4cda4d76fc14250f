#pragma once

// The PCX file header, the run-length coding of its lines and the DCX
// container's fixed values, shared by the reader, the writer and the
// container code.

#include <array>
#include <cstdint>
#include <vector>

class TStream;


constexpr int64_t PcxHeaderSize = 128;
constexpr uint8_t PcxManufacturer = 10;
// The 256-colour palette after an 8-bit picture's data: a marker byte 12,
// then 256 red, green, blue entries.
constexpr uint8_t PcxPaletteMarker = 12;
constexpr int64_t PcxEndPaletteSize = 768;
// A coded byte with the top two bits set is a run count in its low six bits.
constexpr uint8_t PcxRunFlag = 0xC0;
constexpr int32_t PcxMaxRun = 63;

constexpr uint32_t DcxMagic = 0x3ADE68B1;
// Entries of the page table, its 0 terminator included.
constexpr int32_t DcxMaxTableEntries = 1024;
constexpr int32_t DcxMaxPages = DcxMaxTableEntries - 1;

struct TPcxHeader {
    uint8_t Manufacturer = PcxManufacturer;
    uint8_t Version = 5;
    uint8_t Encoding = 1;
    uint8_t BitsPerPixel = 8;
    uint16_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;
    uint16_t HRes = 0, VRes = 0;
    // 16 entries of red, green, blue.
    std::array<uint8_t, 48> Palette{};
    uint8_t Planes = 1;
    uint16_t BytesPerLine = 0;
    uint16_t PaletteInfo = 1;
};

void PcxParseHeader(const uint8_t* Bytes, TPcxHeader& Header);
void PcxStoreHeader(const TPcxHeader& Header, uint8_t* Bytes);

inline uint16_t PcxGet16(const uint8_t* P) { return uint16_t(P[0] | (P[1] << 8)); }
inline uint32_t PcxGet32(const uint8_t* P)
{
    return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}
inline void PcxPut16(uint8_t* P, uint16_t V)
{
    P[0] = uint8_t(V);
    P[1] = uint8_t(V >> 8);
}
inline void PcxPut32(uint8_t* P, uint32_t V)
{
    for (int i = 0; i < 4; ++i)
        P[i] = uint8_t(V >> (8 * i));
}

// Decodes the lines of one picture, one after the other, from a block in
// memory or from a stream (through a buffer of its own, never reading more
// than the picture's bytes). A run may carry on into the next line, as some
// writers let it; whatever it carries is kept for that line and never
// written past the line being filled.
class TPcxLineDecoder {
public:
    TPcxLineDecoder(const uint8_t* Data, int64_t Size, bool Coded);
    TPcxLineDecoder(TStream* Stream, int64_t Size, bool Coded);

    // Fills Line[0 .. Count - 1]. False when the data ended first; the
    // bytes not reached are then 0. A stream that raises passes it on.
    bool Fill(uint8_t* Line, int64_t Count);

private:
    // The next buffer of data; false at their end.
    bool Refill();

    TStream* FStream = nullptr;
    int64_t FLeft = 0;  // bytes of the stream not read yet
    std::vector<uint8_t> FBuffer;
    const uint8_t* FPos = nullptr;
    const uint8_t* FEnd = nullptr;
    bool FCoded;
    int32_t FPending = 0;  // bytes of a run still to give out
    uint8_t FValue = 0;
};

// Appends the run-length coding of Line[0 .. Count - 1] to Out: runs of 2 to
// 63 equal bytes as count and byte, a single byte as itself unless it has
// the top two bits set (then as a run of 1).
void PcxEncodeLine(const uint8_t* Line, int64_t Count, std::vector<uint8_t>& Out);
// The same coding written at Out, which has room for 2 * Count bytes (the
// most it can take); returns the end of what was written.
uint8_t* PcxEncodeLineAt(const uint8_t* Line, int64_t Count, uint8_t* Out);
