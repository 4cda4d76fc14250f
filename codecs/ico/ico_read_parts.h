#pragma once

// The pieces of the icon and cursor readers: the directory (ico_directory.cpp)
// and the image it points at (ico_image_read.cpp).

#include <cstdint>
#include <memory>
#include <vector>

#include "codecs/ico/ico_layout.h"

class TStream;
class TIEBitmap;
class TIEMask;
class TIOParamsVals;
struct TIEProgressRecord;

// The directory of an icon or cursor file, read from its header on. False
// when the header or the entries are not all there (the stream's position is
// then undefined); Entries holds Header.Count entries when true.
bool IcoReadDirectory(TStream* Stream, TIcoHeader& Header, std::vector<TIcoEntry>& Entries);

// Where the image to read comes from and what the file says of it besides
// its own header.
struct TIcoImageSource {
    bool Cursor = false;
    // A program resource: no directory entry (Entry is all zero).
    bool Resource = false;
    TIcoEntry Entry;
};

// Reads the image at the stream's position: a PNG stream (handed to the PNG
// reader) or a DIB. Never raises; bad data set the abort flag.
void IcoReadImage(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                  TIEProgressRecord& Progress, std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha,
                  const TIcoImageSource& Source);
