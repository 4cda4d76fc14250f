#pragma once

// Colour tables and copies of platform bitmaps, as the bitmap's
// platform-bitmap location needs them.

#include <memory>

#include "platform/graphics/bitmap.h"

class TIEBitmap;

// Gives an 8-bit platform bitmap the 256-level grey colour table.
void SetGrayPalette(TBitmap* Bitmap);
// True when every entry i of the colour table has red = green = blue = i
// (and the table has 256 entries).
bool HasGrayPalette(TBitmap* Bitmap);
// When Source is 8-bit and Dest is ie8p: the colour table into Dest's
// palette.
void CopyVclPalette(TBitmap* Source, TIEBitmap* Dest);
// Source's size, pixel format, colour table and pixels into Dest; an empty
// Source leaves Dest 1 x 1 in Source's format.
void CopyVclBitmap(TBitmap* Source, TBitmap* Dest);
// A new copy of Source (CopyVclBitmap into a fresh bitmap).
std::unique_ptr<TBitmap> CloneVclBitmap(TBitmap* Source);

struct TIEProgressRecord;
// A 1-bit Source into Dest as 24 bits: set bits white, clear bits black,
// whatever Source's colour table. Progress is reported after every row.
void VclBitmap1To24(TBitmap* Source, TBitmap* Dest, TIEProgressRecord& Progress);
