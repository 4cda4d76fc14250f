#pragma once

// Types of the rendering of a TIEBitmap onto a 24-bit bitmap: the blend
// operations, the inclusive clipping rectangle, and the run that
// RenderBitmap hands to the row painter of the source's pixel format.

#include <cstdint>

class TIEBitmap;

// How a source pixel s combines with the destination pixel d (BlendPixel).
// Codes above ieboOddRows change nothing.
enum TIEBlendOperation : uint8_t {
    ieboCopy = 0,
    ieboAdd = 1,
    ieboDifference = 2,
    ieboDivide = 3,
    ieboMultiply = 4,
    ieboOr = 5,
    ieboAnd = 6,
    ieboXor = 7,
    ieboLighten = 8,
    ieboDarken = 9,
    ieboAverage = 10,
    ieboScreen = 11,
    ieboNegation = 12,
    ieboExclusion = 13,
    ieboOverlay = 14,
    ieboHardLight = 15,
    ieboSoftLight = 16,
    ieboSoftLightMix = 17,
    ieboColorDodge = 18,
    ieboColorBurn = 19,
    ieboReverseDodge = 20,
    ieboReverseBurn = 21,
    ieboSoftDodge = 22,
    ieboSoftBurn = 23,
    ieboReflect = 24,
    ieboGlow = 25,
    ieboFreeze = 26,
    ieboHeat = 27,
    ieboSubtractive = 28,
    ieboInterpolation = 29,
    ieboLinearLight = 30,
    ieboRedOnly = 31,
    ieboGreenOnly = 32,
    ieboBlueOnly = 33,
    ieboHue = 34,
    ieboSaturation = 35,
    ieboColor = 36,
    ieboHueLightness = 37,
    ieboAnaglyphGray = 38,
    ieboAnaglyphColor = 39,
    ieboAnaglyphDubois = 40,
    ieboEvenRows = 41,
    ieboOddRows = 42,
};

// An inclusive rectangle X1..X2, Y1..Y2 (both corners belong to it), the
// form of RenderBitmap's clip.
struct TIERectangle {
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
};

// One painting job for a row painter. The painted area X1..X2, Y1..Y2 lies
// inside Dest; every entry of the two tables lies inside the source.
struct TIERenderRun {
    uint8_t* const* DestRows = nullptr;  // DestRows[y]: row y of Dest, all rows
    TIEBitmap* Dest = nullptr;
    TIEBlendOperation BlendOp = ieboCopy;
    bool ReuseRows = false;
    int32_t StepX = 16384;  // source pixels per destination pixel, 16384 = 1:1
    int32_t StepY = 16384;
    int32_t X1 = 0, Y1 = 0, X2 = -1, Y2 = -1;
    int32_t DestX = 0, DestY = 0;
    int32_t SrcX = 0, SrcY = 0;  // source pixel of destination (DestX, DestY)
    // ColumnTable[x - X1]: source column of destination column x;
    // RowTable[y - Y1]: source row of destination row y. Both null when
    // SpanCopy is set.
    const int32_t* ColumnTable = nullptr;
    const int32_t* RowTable = nullptr;
    // The plain 24-bit 1:1 copy: each destination row span comes from the
    // source row span at the same offset, which lies wholly inside the source.
    bool SpanCopy = false;
    // The with-alpha painters: the source's alpha channel counts (it has the
    // source's size), and the opacity 0..255 of the whole source.
    bool UseAlpha = false;
    int32_t Transparency = 255;
};
