#pragma once

// The five lines of facts the open dialog shows about a previewed file:
// size in pixels and frames, colours, resolution, format, and the file and
// memory sizes, in the words of the dialog's language. Sizes are 64-bit, so
// a picture of several gigabytes is told as it is.

#include <cstdint>
#include <string>

#include "core/util/word_table.h"

class TIOParamsVals;

struct TPreviewFacts {
    std::string Size;        // "640 x 480 pixel   3 frames"
    std::string Colors;      // "16777216 Colors (24 bit)"
    std::string Resolution;  // "72 x 72 dpi"
    std::string Format;      // the format's description, or why it failed
    std::string Sizes;       // "File: 12 KB   Mem: 900 KB"
};

// Params nullptr gives five empty lines.
TPreviewFacts PreviewFactsOf(const TIOParamsVals* Params, int64_t FileSize, int32_t FrameCount, TMsgLanguage Language);

// "n byte" below 1024 bytes, else "n KB" (n div 1024).
std::string PreviewByteSize(int64_t Bytes, TMsgLanguage Language);
// The colour count of a depth: exact up to 30 bits, "2^n" above, except
// the 32-bit CMYK count of 16777216.
std::string PreviewColorCount(int32_t SamplesPerPixel, int32_t BitsPerSample);
// The bytes a picture takes in memory: rows of 1 bit (1-bit pictures) or 24
// bits per pixel, each a whole number of 32-bit words.
int64_t PreviewMemorySize(int64_t Width, int64_t Height, bool OneBit);
