/*
 * Writes a bitmap as a packed DIB and reads one back, working on the header fields byte by byte so
 * that the result does not depend on the machine's byte order. Writing reduces other pixel formats
 * to 24 bits first. Reading checks the header, the colour table and the rows against the given
 * length before it allocates the picture, then converts row by row, turning the bottom-up order
 * round.
 */
#include "core/metadata/ieimaging_annot_dib.h"

#include <cstring>

#include "core/bitmap/iebitmap.h"
#include "core/util/untrusted_input.h"
#include "platform/system/rounding.h"

namespace {

uint32_t Le32(const uint8_t* P)
{
    return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

void Put32(std::vector<uint8_t>& Out, uint32_t V)
{
    for (int i = 0; i < 4; ++i)
        Out.push_back(uint8_t(V >> (8 * i)));
}

void Put16(std::vector<uint8_t>& Out, uint16_t V)
{
    Out.push_back(uint8_t(V));
    Out.push_back(uint8_t(V >> 8));
}

int32_t MaskShift(uint32_t Mask)
{
    int32_t Shift = 0;
    // The test for zero is needed because a mask without bits would be shifted for ever. The mask
    // 0x03E0 gives 5.
    while (Mask != 0 && !(Mask & 1)) {
        Mask >>= 1;
        ++Shift;
    }
    return Shift;
}

int32_t MaskWidth(uint32_t Mask)
{
    int32_t Width = 0;
    // Counts the unbroken run of ones from the lowest set bit, so 0x7C00 gives 5 and an empty mask
    // 0.
    for (Mask >>= MaskShift(Mask); Mask & 1; Mask >>= 1)
        ++Width;
    return Width;
}

// A masked channel widened (or narrowed) to 8 bits.
uint8_t Channel(uint32_t Pixel, uint32_t Mask)
{
    const int32_t Width = MaskWidth(Mask);
    if (Width == 0)
        return 0;
    const uint32_t V = (Pixel & Mask) >> MaskShift(Mask);
    // Narrow channels repeat their top bits at the bottom so that full intensity stays full: for 5
    // bits, 31 becomes 31 << 3 | 31 >> 2 = 248 | 7 = 255.
    return Width >= 8 ? uint8_t(V >> (Width - 8)) : uint8_t(V << (8 - Width) | V >> (2 * Width - 8 > 0 ? 2 * Width - 8 : 0));
}

}  // namespace

std::vector<uint8_t> AnnotPackedDib(TIEBitmap& Bitmap, int32_t DpiX, int32_t DpiY)
{
    std::vector<uint8_t> Out;
    const int32_t W = Bitmap.GetWidth(), H = Bitmap.GetHeight();
    if (W <= 0 || H <= 0)
        return Out;
    const TIEPixelFormat Format = Bitmap.GetPixelFormat();
    if (Format != ie1g && Format != ie8p && Format != ie8g && Format != ie24RGB) {
        TIEBitmap Copy(W, H, ie24RGB);
        Copy.ConvertPixelFormat(&Bitmap);
        // The copy is ie24RGB, which passes the test above, so the recursion goes one level deep.
        return AnnotPackedDib(Copy, DpiX, DpiY);
    }
    const int32_t Bits = Format == ie1g ? 1 : Format == ie24RGB ? 24 : 8;
    // Rounded up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, which take 8 words or
    // 32 bytes.
    const int64_t RowBytes = (int64_t(W) * Bits + 31) / 32 * 4;
    Put32(Out, 40);
    Put32(Out, uint32_t(W));
    Put32(Out, uint32_t(H));
    Put16(Out, 1);
    Put16(Out, uint16_t(Bits));
    Put32(Out, 0);
    Put32(Out, 0);
    // The header wants pixels per metre, so 96 dpi becomes 3779 after truncation.
    Put32(Out, uint32_t(Trunc(DpiX * 39.3700787)));
    Put32(Out, uint32_t(Trunc(DpiY * 39.3700787)));
    Put32(Out, 0);
    Put32(Out, 0);
    if (Format == ie1g) {
        Put32(Out, 0);
        Put32(Out, 0xFFFFFFFF);
    } else if (Format == ie8p) {
        for (int32_t i = 0; i < 256; ++i) {
            // The colour count in the header is 0, which stands for a full table, so a shorter
            // palette must still be filled up to 256 entries.
            const TRGB C = i < Bitmap.GetPaletteCount() ? Bitmap.GetPaletteEntry(i) : TRGB{};
            Out.insert(Out.end(), {C.b, C.g, C.r, 0});
        }
    } else if (Format == ie8g) {
        for (int32_t i = 0; i < 256; ++i)
            Out.insert(Out.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
    }
    // Only the bytes that carry pixels are copied and the padding is written as zeros: a 10-pixel
    // row of 24 bits copies 30 bytes and adds 2.
    const int64_t Used = (int64_t(W) * Bits + 7) / 8;
    for (int32_t y = H - 1; y >= 0; --y) {
        const uint8_t* Row = Bitmap.GetScanline(y);
        const size_t At = Out.size();
        Out.insert(Out.end(), Row, Row + Used);
        Out.resize(At + size_t(RowBytes), 0);
    }
    Out.resize(Out.size() + 4, 0);
    return Out;
}

std::unique_ptr<TIEBitmap> AnnotBitmapFromDib(const uint8_t* Dib, int64_t Length)
{
    if (Dib == nullptr || Length < 40)
        return nullptr;
    const int64_t HeaderSize = Le32(Dib);
    const int64_t W = int32_t(Le32(Dib + 4)), H = int32_t(Le32(Dib + 8));
    const int32_t Bits = Dib[14] | Dib[15] << 8;
    const uint32_t Compression = Le32(Dib + 16);
    const int64_t Used = Le32(Dib + 32);
    // The height is read as signed, so a DIB stored top row first, which has a negative height, is
    // refused here.
    if (HeaderSize < 40 || HeaderSize > Length || W <= 0 || H <= 0 || Bits <= 0 || Bits > 32)
        return nullptr;
    const int64_t RowBytes = (W * Bits + 31) / 32 * 4;
    int64_t Table = 0;
    uint32_t Masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (Bits == 32)
        Masks[0] = 0xFF0000, Masks[1] = 0xFF00, Masks[2] = 0xFF;
    if (Bits <= 8)
        Table = (Used > 0 && Used <= (int64_t(1) << Bits) ? Used : int64_t(1) << Bits) * 4;
    else if ((Bits == 16 || Bits == 32) && Compression == 3) {
        if (HeaderSize + 12 > Length)
            return nullptr;
        for (int i = 0; i < 3; ++i)
            Masks[i] = Le32(Dib + HeaderSize + 4 * i);
        Table = 12;
    }
    const int64_t Rows = HeaderSize + Table;
    // The rows must be there: a DIB's size follows from its header.
    if (Rows > Length || RowBytes > (Length - Rows) / H)
        return nullptr;
    auto Bitmap = std::make_unique<TIEBitmap>();
    if (IECheckedImageBytes(W, H, Bits == 1 ? 1 : 24) < 0 ||
        !Bitmap->Allocate(int32_t(W), int32_t(H), Bits == 1 ? ie1g : ie24RGB))
        return nullptr;
    const uint8_t* Palette = Dib + HeaderSize;
    const int64_t Entries = Table / 4;
    const bool Converts = Compression <= 3 && (Bits == 1 || Bits == 4 || Bits == 8 || Bits == 16 ||
                                                (Bits == 24 && Compression == 0) || (Bits == 32 && (Compression == 0 || Compression == 3)));
    for (int64_t y = 0; y < H && Converts; ++y) {
        const uint8_t* Src = Dib + Rows + y * RowBytes;
        uint8_t* Dst = Bitmap->GetScanline(int32_t(H - 1 - y));
        if (Bits == 1) {
            std::memcpy(Dst, Src, size_t((W + 7) / 8));
            continue;
        }
        for (int64_t x = 0; x < W; ++x) {
            uint8_t* D = Dst + 3 * x;
            if (Bits == 4 || Bits == 8) {
                // For 4 bits the even pixel is the high half of the byte: 0x3A gives index 3, then
                // 10.
                const int64_t Index = Bits == 8 ? Src[x] : (x & 1) ? Src[x / 2] & 15 : Src[x / 2] >> 4;
                // A shortened table can be smaller than the largest index, and such pixels become
                // black instead of reading past the table.
                if (Index < Entries)
                    std::memcpy(D, Palette + 4 * Index, 3);
                else
                    D[0] = D[1] = D[2] = 0;
            } else if (Bits == 24) {
                std::memcpy(D, Src + 3 * x, 3);
            } else {
                const uint32_t P = Bits == 16 ? uint32_t(Src[2 * x] | Src[2 * x + 1] << 8) : Le32(Src + 4 * x);
                // Pixels are stored blue, green, red, while the masks are listed from red to blue.
                D[0] = Channel(P, Masks[2]);
                D[1] = Channel(P, Masks[1]);
                D[2] = Channel(P, Masks[0]);
            }
        }
    }
    return Bitmap;
}
