#pragma once

// Copies between the bitmap container and the system's other pixel
// containers: the platform TBitmap and the selection mask. TIEBitmap's
// CopyFromVclBitmap (memory and file locations), CopyFromMask and CopyToMask
// are these functions. Unsupported formats and depths do nothing; nothing
// raises.

#include <cstdint>

#include "core/bitmap/iebitmap.h"

class TIEMask;

// Source's pixels into Bitmap's memory or temporary-file storage, by
// Source's pixel format: pf1bit monochrome as ie1g; pf1bit with colours,
// pf4bit and pf8bit as ie8p with Source's colour table; pf15bit and pf16bit
// as ie24RGB (each 5- or 6-bit sample shifted up); pf24bit as ie24RGB and
// pf32bit as ie32RGB, rows copied. Full becomes False. False (Bitmap left as
// it was) for pfDevice, pfCustom and a nil Source; false with an empty
// Bitmap when the storage cannot be had.
bool CopyVclBitmapIntoMemory(TBitmap* Source, TIEBitmap* Bitmap);

// Pixel unpacking of the platform formats that have no pixel format of their
// own, one row of Width pixels (exposed for their tests).
// pf4bit: two palette indices per byte, high nibble first.
void UnpackNibbleRow(const uint8_t* Source, uint8_t* Dest, int32_t Width);
// pf15bit (5-5-5) and pf16bit (5-6-5) little-endian words to blue, green,
// red bytes.
void Unpack15BitRow(const uint8_t* Source, uint8_t* Dest, int32_t Width);
void Unpack16BitRow(const uint8_t* Source, uint8_t* Dest, int32_t Width);

// A 1-bit Mask becomes an ie1g Bitmap, an 8-bit one ie8g, at the mask's
// size, rows copied; Bitmap's Full takes the mask's. A nil Mask fills Bitmap
// with 255.
void CopyMaskIntoBitmap(TIEMask* Mask, TIEBitmap* Bitmap);

// An ie1g Bitmap becomes a 1-bit Mask, an ie8g one an 8-bit Mask, at the
// bitmap's size, rows copied; the mask's full flag takes Bitmap's Full and
// its box is computed from the pixels. Other formats leave the mask as it
// was.
void CopyBitmapIntoMask(TIEBitmap* Bitmap, TIEMask* Mask);
