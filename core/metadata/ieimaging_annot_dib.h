#pragma once

// The packed device-independent bitmaps (a 40-byte BITMAPINFOHEADER, the
// colour table, rows padded to 32 bits, last row first) in which imaging
// annotations keep their embedded pictures.

#include <cstdint>
#include <memory>
#include <vector>

class TIEBitmap;

// A packed DIB of the whole of Bitmap: 1 bit for ie1g, 8 bits with the
// palette for ie8p and the grey ramp for ie8g, 24 bits for ie24RGB and for
// every other format (through a converted copy). Empty for an empty bitmap.
std::vector<uint8_t> AnnotPackedDib(TIEBitmap& Bitmap, int32_t DpiX, int32_t DpiY);

// The picture of a packed DIB of Length bytes: ie1g for 1 bit (the bits as
// they are), ie24RGB otherwise, through the colour table for 4 and 8 bits,
// the colour masks for 16 and 32 bits. A layout it does not convert gives
// a bitmap of the DIB's size with its pixels unconverted; a header that
// does not fit Length, or a size beyond what the rows in Length can hold,
// gives nullptr.
std::unique_ptr<TIEBitmap> AnnotBitmapFromDib(const uint8_t* Dib, int64_t Length);
