#pragma once

// Small drawings the views share: the two-colour 3-D frame, a boxed text
// that keeps what it covers, the translucent hint box, and the dimming of
// everything round a rectangle (the navigator's visible area). None keeps
// state; they draw at once on the canvas they are given.

#include <cstdint>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics.h"

class TIECanvas;

// A one-pixel frame: left and top edges in TopLeftColor, bottom and right
// in BottomRightColor, drawn as canvas lines (each leaves out its end pixel,
// so the top-right corner stays as it was).
void DrawFrame3D(TCanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor TopLeftColor,
                 TColor BottomRightColor);
// The same frame through an antialiased canvas, in its pen's width (solid,
// copy mode); antialiased, the lines run on the pixel centres with both
// ends drawn.
void DrawFrame3D(TIECanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor TopLeftColor,
                 TColor BottomRightColor);

// Draws Text in a filled, framed box at (X, Y), moved so that it starts at
// 0 or more and ends left of MaxX and above MaxY (the start wins when the
// box is larger: X may come back negative); X and Y return where it went.
// SaveBitmap receives the pixels the box covers, so the caller can put them
// back. The canvas keeps Font and Brush.
void DrawTextBoxSaving(TCanvas& Canvas, int32_t& X, int32_t& Y, const std::string& Text, const TFont& Font,
                       const TBrush& Brush, TBitmap& SaveBitmap, int32_t MaxX, int32_t MaxY, TColor TopLeftColor,
                       TColor BottomRightColor);

// The view's hint: Text in black 9-point Arial on a half-transparent light
// yellow box with an antialiased white and grey frame, as wide as the
// wider of Text and Template. X and Y are held at 0 or more and returned.
void DrawHintBox(TCanvas& Canvas, int32_t& X, int32_t& Y, const std::string& Text, const std::string& Template);

// Darkens the area (AreaLeft, AreaTop, AreaWidth, AreaHeight) outside the
// rectangle (Left, Top, Right, Bottom), every pixel once, with translucent
// black; nothing when the rectangle is empty.
void DimOutsideRect(TCanvas& Canvas, int32_t AreaLeft, int32_t AreaTop, int32_t AreaWidth, int32_t AreaHeight,
                    int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
