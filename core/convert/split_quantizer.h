#pragma once

// A histogram quantizer: the picture's colours are counted in a cube of
// 32 x 32 x 32 cells (5 bits per channel), and the box of largest variance
// is split, channel by channel, until the palette is full or no box can be
// split. Each box gives one palette colour, its mean.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/hyiedefs.h"

class TIEBitmap;

struct TSplitBox {
    double Variance = 0;
    // Mean of red, green, blue in 5-bit units.
    double Mean[3] = {0, 0, 0};
    int64_t Count = 0;
    // Per channel (red, green, blue): counts per bin, first bin and one past
    // the last.
    int64_t Hist[3][32] = {};
    int32_t Low[3] = {0, 0, 0};
    int32_t High[3] = {32, 32, 32};
};

struct TSplitQuantizer {
    // Cells indexed red * 1024 + green * 32 + blue.
    std::vector<int64_t> Cube;
    std::vector<TSplitBox> Boxes;
    // Box index of each cell.
    std::vector<uint8_t> CellMap;
    int64_t TotalPixels = 0;
    int32_t NColors = 0;
};

// Splits the colour cube of an ie24RGB Bitmap into at most NColors boxes and
// writes their mean colours into Palette[0 .. boxes made - 1].
std::unique_ptr<TSplitQuantizer> SplitQuantizerBuild(TIEBitmap* Bitmap, TRGB* Palette, int32_t NColors);
int32_t SplitQuantizerColorIndex(const TSplitQuantizer& Quantizer, TRGB Color);
