#pragma once

// Raster operations in the SVG the metafile players write: an element
// with the attribute data-rop="CC" (or "CC #rrggbb") is drawn as the
// platform draws a blit or a mix, per pixel and exactly, not composed over
// what lies below. CC is the ternary raster operation's index in
// hexadecimal (the truth table of source, pattern and destination: a bit
// of CC is the result where the pattern is 0xF0's bit, the source 0xCC's
// and the destination 0xAA's); the source is the element's own colour
// where it covers a pixel at least half, drawn without antialiasing; the
// pattern is the colour given, black without one. With "CC X Y" instead,
// the pattern is the picture of the element's data-rop-pattern attribute (a
// PNG data address), its pixels the document's user units, repeated from
// (X, Y) in the root's user space: a brush's hatch or bitmap, a pixel of
// it for each pixel of the device the picture was played on. Where that
// picture is transparent (a hatch's background in the transparent mode)
// the destination is left as it is.
//
// With data-rop-within="L T R B" (user units; a side may be -inf or inf)
// the operation is kept to the pixels whose middles lie from (L, T) up to
// (R, B): a figure cut into parts that overlap, each given a box of its
// own where the boxes tile the plane, is combined with each pixel once.
//
// Where nothing was drawn yet the destination is white, as the device a
// picture is played on starts white; such a pixel stays transparent where
// the operation leaves every destination as it is (a mask's transparent
// part), and becomes opaque wherever the result may differ from it.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

inline constexpr std::string_view SvgRopAttribute = "data-rop";
inline constexpr std::string_view SvgRopPatternAttribute = "data-rop-pattern";
inline constexpr std::string_view SvgRopWithinAttribute = "data-rop-within";

// A pattern's tile: Width x Height pixels of blue, green, red bytes and an
// opacity (0 or 255) each, repeated from (X, Y) in user units.
struct TSvgRopPattern {
    int32_t Width = 0, Height = 0;
    double X = 0, Y = 0;
    std::vector<uint8_t> Bgra;
};

struct TSvgRop {
    bool Active = false;
    uint8_t Code = 0xCC;
    uint8_t Pattern[3] = {0, 0, 0};  // red, green, blue
    // A pattern of many colours, in place of Pattern.
    std::shared_ptr<const TSvgRopPattern> Tile;
    // Where the target's pixels lie in user units: the pixel (PX, PY)
    // covers from (ViewX + PX * UnitsX, ViewY + PY * UnitsY).
    double ViewX = 0, ViewY = 0, UnitsX = 1, UnitsY = 1;
    // The box in user units the operation is kept to (data-rop-within).
    double WithinL = -INFINITY, WithinT = -INFINITY, WithinR = INFINITY, WithinB = INFINITY;
};

// The raster operation the first element of the piece that names one asks
// for; Active false when none does or its value is not understood.
TSvgRop SvgRasterOperation(std::string_view Piece);

// The target's columns Left up to Right and rows Top up to Bottom narrowed
// to the pixels the operation is kept to: those whose middles lie in its
// box, two boxes that share a side sharing no pixel.
void SvgRopKeep(const TSvgRop& Rop, int32_t& Left, int32_t& Top, int32_t& Right, int32_t& Bottom);

// The byte written as two hexadecimal digits at At of Text.
bool SvgHexByte(std::string_view Text, size_t At, uint8_t& Out);

// The operation applied where Drawn covers: both are Width x Rows pixels
// of premultiplied blue, green, red, alpha bytes, their rows DrawnStride
// and BandStride bytes apart, the first the target's pixel (Left, Top);
// Band, the destination, is changed in place.
void SvgApplyRop(const TSvgRop& Rop, const uint8_t* Drawn, int64_t DrawnStride, uint8_t* Band, int64_t BandStride,
                 int32_t Width, int32_t Rows, int32_t Left = 0, int32_t Top = 0);

// One byte of the ternary operation Code of pattern, source and
// destination bytes.
uint8_t SvgRopByte(uint8_t Code, uint8_t Pattern, uint8_t Source, uint8_t Destination);
