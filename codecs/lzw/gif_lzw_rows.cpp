// GIF's scan order of rows, shared by the LZW decoder and encoder.

#include "codecs/lzw/giflzw.h"

namespace {

// Interlace passes 1 to 4: first row and row step.
constexpr int32_t PassStart[5] = {0, 0, 4, 2, 1};
constexpr int32_t PassStep[5] = {1, 8, 8, 4, 2};

}  // namespace

int32_t GifNextRow(int32_t Row, int32_t& Pass, int32_t Height)
{
    if (Pass <= 0 || Pass > 4)
        return Row + 1;
    Row += PassStep[Pass];
    // A picture too small for a pass skips it.
    while (Row >= Height && Pass < 4) {
        ++Pass;
        Row = PassStart[Pass];
    }
    return Row >= Height ? Height : Row;
}
