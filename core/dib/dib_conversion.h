#pragma once

// Packed device-independent bitmaps (DIBs) to and from the library's
// bitmaps: a BITMAPINFOHEADER (40 bytes or one of its longer versions), an
// optional colour table or three colour masks, then the pixel rows padded to
// 32 bits, last row first unless the height is negative. Video frames come
// the same way, with a FOURCC code in the compression field for the YUV
// layouts that capture devices and decoders deliver.
//
// A packed DIB here is a block of bytes and its length: nothing is read
// before the header, the colour table and every row are known to lie inside
// the block (sizes in 64 bits). A DIB that does not fit its block converts
// nothing.

#include <cstdint>
#include <string>
#include <vector>

class TIEBitmap;
class TIEDibbitmap;

// Compression codes of the header besides the FOURCC codes.
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;

// The FOURCC code of four characters, first character in the low byte.
constexpr uint32_t IEFourCC(const char (&Code)[5])
{
    return uint32_t(uint8_t(Code[0])) | uint32_t(uint8_t(Code[1])) << 8 | uint32_t(uint8_t(Code[2])) << 16 |
           uint32_t(uint8_t(Code[3])) << 24;
}

// A packed DIB of the rectangle [X1, X2) x [Y1, Y2) of Bitmap, bottom-up:
// 1 bit (black and white table) for ie1g, 8 bits with the palette for ie8p
// and the grey ramp for ie8g, 24 bits for ie24RGB; every other format goes
// through an ie24RGB copy. X2 = 0 stands for the width and Y2 = 0 for the
// height. The header's resolution is Dpi x 39.3700787 pixels per metre. Four
// zero bytes follow the last row. Empty for an empty bitmap, a rectangle
// that is empty or leaves the bitmap, or when the memory cannot be had.
std::vector<uint8_t> _CopyBitmaptoDIBEx(TIEBitmap* Bitmap, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                                        int32_t DpiX, int32_t DpiY);

// Draws the packed DIB of Length bytes into Dib, allocated at the DIB's size
// with 1 bit for a 1-bit DIB and 24 bits otherwise. Bits, when given, holds
// the rows (BitsLength bytes) in place of the bytes after the colour table.
// The uncompressed depths 1, 4, 8, 16, 24 and 32 (16 and 32 also with colour
// masks) are drawn; other layouts leave the pixels black (sized only when
// their data could hold the rows at the header's depth). Returns the DIB's
// bit count, 0 when the header or the rows do not fit (Dib is then empty).
int32_t DIBToDibbitmap(const uint8_t* Dib, int64_t Length, TIEDibbitmap* Dest, const uint8_t* Bits = nullptr,
                       int64_t BitsLength = 0);

// Converts a video frame given as a packed DIB into Bitmap: ie1g for 1 bit,
// ie24RGB otherwise. Uncompressed rows as DIBToDibbitmap reads them (a 1-bit
// DIB is copied by rows, inverted when its colour entry 0 is the brighter
// one); with a FOURCC compression the YUV layouts I420, IYUV, YV12, YVU9,
// YUY2, YUNV, YVYU, UYVY, UYNV, cyuv, Y211, IYU1, IYU2, Y41P and CLJR, from
// Bits or else from the bytes after the header, each pixel through
// YUVToBGR. A layout it does not know leaves a bitmap of the frame's size
// with black pixels, provided its data could hold the rows at the header's
// depth. Returns the bit count; 0, with Bitmap emptied, for a nil DIB or one
// whose header, table, rows or frame data do not fit.
int32_t VideoDIBToBitmap(const uint8_t* Dib, int64_t Length, TIEBitmap* Bitmap, const uint8_t* Bits = nullptr,
                         int64_t BitsLength = 0);

// One studio-range BT.601 pixel: Out receives blue, green, red.
void YUVToBGR(int32_t Y, int32_t U, int32_t V, uint8_t* Out);

// Where the DIB routines tell what they do: the I/O component's debug log
// once the I/O module has started (nullptr before).
extern void (*IEDibLog)(const std::string& Message);
