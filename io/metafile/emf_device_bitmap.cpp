/*
 * Rewrites a 16-bit program's bitmap as a packed DIB: a 40-byte header, a colour table and rows,
 * appended to one byte vector in that order. The input's sizes are checked first, so a refusal
 * leaves Dib, InfoBytes and Monochrome as they were. The colour table is made here, since the
 * input has none: two given colours for one bit, fixed device colours for four and eight.
 * InfoBytes is taken between table and rows, so it tells where the pixels begin.
 */
#include "io/metafile/emf_device_bitmap.h"

#include <algorithm>

namespace {

uint16_t Get16(const uint8_t* P)
{
    return uint16_t(P[0] | P[1] << 8);
}

void Put32(std::vector<uint8_t>& Out, uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        Out.push_back(uint8_t(V >> (8 * I)));
}

// The device's default colours (0xRRGGBB): the sixteen of a 4-bit device,
// and the twenty fixed ones of an 8-bit device's palette, ten at each end.
constexpr uint32_t SixteenColours[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                         0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                         0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
constexpr uint32_t FirstTen[10] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                   0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0};
constexpr uint32_t LastTen[10] = {0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                                  0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// A palette entry (blue, green, red, 0) of a 0xRRGGBB colour.
void PutEntry(std::vector<uint8_t>& Out, uint32_t RRGGBB)
{
    Out.insert(Out.end(), {uint8_t(RRGGBB), uint8_t(RRGGBB >> 8), uint8_t(RRGGBB >> 16), 0});
}

uint32_t FromColourRef(uint32_t C)
{
    return (C & 0xFF) << 16 | (C & 0xFF00) | (C >> 16 & 0xFF);
}

}  // namespace

bool WmfBitmap16Dib(const uint8_t* Data, size_t Size, size_t BitsAt, uint32_t Foreground, uint32_t Background,
                    std::vector<uint8_t>& Dib, size_t& InfoBytes, bool& Monochrome)
{
    if (Data == nullptr || Size < 10 || BitsAt < 10 || BitsAt > Size)
        return false;
    // Both sizes are signed 16-bit numbers, so a stored 0x8000 or more turns negative and is
    // refused below.
    const int32_t Width = int16_t(Get16(Data + 2)), Height = int16_t(Get16(Data + 4));
    const size_t RowBytes = Get16(Data + 6);
    const uint32_t Planes = Data[8], Depth = Data[9];
    if (Width <= 0 || Height <= 0 || Planes != 1 ||
        !(Depth == 1 || Depth == 4 || Depth == 8 || Depth == 24 || Depth == 32))
        return false;
    // A row fills whole 16-bit words: 9 pixels of one bit need (9 + 15) / 16 * 2 = 2 bytes.
    const size_t Least = (size_t(Width) * Depth + 15) / 16 * 2;
    // BitsAt was checked against Size above, so the subtraction cannot wrap.
    if (RowBytes < Least || RowBytes * size_t(Height) > Size - BitsAt)
        return false;
    Monochrome = Depth == 1;
    const uint32_t Colours = Depth <= 8 ? uint32_t(1) << Depth : 0;
    Dib.clear();
    for (const uint32_t V : {uint32_t(40), uint32_t(Width), uint32_t(-Height)})  // rows from the top
        Put32(Dib, V);
    Dib.insert(Dib.end(), {1, 0, uint8_t(Depth), 0});
    for (const uint32_t V : {0u, 0u, 0u, 0u, Colours, 0u})
        Put32(Dib, V);
    if (Depth == 1) {
        PutEntry(Dib, FromColourRef(Foreground));
        PutEntry(Dib, FromColourRef(Background));
    } else if (Depth == 4) {
        for (const uint32_t C : SixteenColours)
            PutEntry(Dib, C);
    } else if (Depth == 8) {
        for (uint32_t I = 0; I < 256; ++I)
            PutEntry(Dib, I < 10 ? FirstTen[I] : I >= 246 ? LastTen[I - 246] : 0);
    }
    InfoBytes = Dib.size();
    const size_t DibRow = (size_t(Width) * Depth + 31) / 32 * 4;
    const uint8_t* Bits = Data + BitsAt;
    for (int32_t Y = 0; Y < Height; ++Y) {
        const uint8_t* Row = Bits + size_t(Y) * RowBytes;
        // DIB rows are whole 32-bit words: the 9 one-bit pixels keep their 2 bytes and gain 2 zero
        // ones, while a source row longer than DibRow loses its tail.
        const size_t Kept = std::min(RowBytes, DibRow);
        Dib.insert(Dib.end(), Row, Row + Kept);
        Dib.resize(Dib.size() + (DibRow - Kept), 0);
    }
    return true;
}
