#pragma once

// Flood fills in the SVG the metafile players write. A fill needs the
// pixels drawn before it, which no SVG element can ask for: the player
// writes an element marked data-flood="M #rrggbb X Y", painted with the
// brush and clipped as the fill is, covering all the fill may reach; the
// renderer draws everything before it on one surface of the whole
// picture, finds the pixels the fill takes, and paints the element there
// alone.
//
// M is B (fill outward from the seed up to the colour given, the border)
// or S (fill the seed's area of the colour given, the surface). X, Y is
// the seed in the document's own user space (its root's, whatever groups
// the element lies in). The area is 4-connected in the target's pixels,
// within the pixels the element covers at least half (its clip), and
// compares colours exactly, a pixel where nothing was drawn counting as
// the device's white. A seed outside the clip or of the border colour, or
// not of the surface colour, fills nothing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view SvgFloodAttribute = "data-flood";

struct TSvgFlood {
    bool Active = false;
    bool Surface = false;
    uint8_t Colour[3] = {0, 0, 0};  // red, green, blue
    double X = 0, Y = 0;
};

// Whether the document holds a flood fill: it is then drawn on one surface
// of the whole picture (SvgFloodBytes).
bool SvgFloods(std::string_view Document);

// The flood fill the piece's marked element asks for; Active false when
// none does or its value is not understood.
TSvgFlood SvgFloodFill(std::string_view Piece);

// The piece with the marked element painted black: what it covers is
// where the fill may reach.
std::string SvgFloodAreaPiece(const std::string& Piece);

// The memory a drawing of Width x Height that floods holds besides its
// parsed pieces: the whole picture's surface, the part of it a marked
// element is drawn on alone, and the fill's own marks and walk.
int64_t SvgFloodBytes(int32_t Width, int32_t Height);

// One bit a pixel of a Width x Height surface, rows one after another.
struct TSvgPixelBits {
    int32_t Width = 0, Height = 0;
    std::vector<uint64_t> Words;
    void Reset(int32_t W, int32_t H);
    bool Get(int32_t X, int32_t Y) const
    {
        const uint64_t I = uint64_t(Y) * uint64_t(Width) + uint64_t(X);
        return (Words[I >> 6] >> (I & 63)) & 1;
    }
    void Set(int32_t X, int32_t Y)
    {
        const uint64_t I = uint64_t(Y) * uint64_t(Width) + uint64_t(X);
        Words[I >> 6] |= uint64_t(1) << (I & 63);
    }
};

// The fill from the seed pixel (SeedX, SeedY) over Pixels (premultiplied
// blue, green, red, alpha, rows Stride bytes apart, Inside's size): the
// pixels it takes set in Filled, and the first and last rows it reached.
// False when its walk would hold more than SvgFloodBytes allows (a maze of
// a great many runs): nothing is then filled.
bool SvgFloodWalk(const TSvgFlood& Flood, const uint8_t* Pixels, int64_t Stride, const TSvgPixelBits& Inside,
                  int32_t SeedX, int32_t SeedY, TSvgPixelBits& Filled, int32_t& FirstRow, int32_t& LastRow);
