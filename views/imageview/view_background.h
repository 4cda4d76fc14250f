#pragma once

// The background painter the views share: the fourteen background styles
// behind a picture, with the wallpaper over them. The single-image view
// paints it under its first layer, the thumbnail grid behind its cells.
// It draws at once on the canvas it is given (a back buffer's canvas) and
// keeps no state.

#include <cstdint>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/graphics.h"
#include "views/base/view_styles.h"

// Paints the area (AreaX, AreaY, AreaX + AreaWidth, AreaY + AreaHeight) of
// Canvas in Style and Color, then the wallpaper when WallPaper holds a
// picture. ImageRect is where the picture lies (right and bottom
// exclusive); the framing styles (cropped, crop shadow, soft shadow, photo)
// draw round it. TargetBitmap is the pf24bit bitmap behind Canvas when
// there is one: the chessboard and the shadows then write its rows
// directly, and the soft shadow needs it (without it that style paints
// nothing). Designing paints the framing styles as a plain fill. Limit,
// when given, keeps the direct row writes inside it as the canvas's
// clipping keeps the canvas drawing (right and bottom exclusive).
void PaintBackgroundArea(bool Designing, TCanvas& Canvas, TBitmap* TargetBitmap, TIEWallPaperStyle WallPaperStyle,
                         TGraphic* WallPaper, TColor GradientEnd, TBrushStyle ChessBrush, int32_t ChessSize,
                         const TRect& ImageRect, int32_t AreaWidth, int32_t AreaHeight, int32_t AreaX,
                         int32_t AreaY, TColor Color, TIEBackgroundStyle Style, const TRect* Limit = nullptr);

// The chessboard alone over the area: squares of ChessSize from the area's
// top-left corner. With a pf24bit TargetBitmap and a solid brush the rows
// are written directly (first square Color, the next its inverse);
// otherwise squares are filled through Canvas starting with the inverse.
void PaintChessboard(TCanvas& Canvas, TBitmap* TargetBitmap, TBrushStyle ChessBrush, int32_t ChessSize,
                     const TRect& Area, TColor Color, const TRect* Limit = nullptr);

// The darkened six-pixel band right of and below the picture.
void PaintCropShadow(TCanvas& Canvas, TBitmap* TargetBitmap, const TRect& ImageRect, const TRect* Limit = nullptr);

// The blurred shadow round the picture (radius 2.5), written into the rows
// of TargetBitmap (pf24bit); nothing without one.
void PaintSoftShadow(TBitmap* TargetBitmap, const TRect& ImageRect, const TRect* Limit = nullptr);
