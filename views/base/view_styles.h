#pragma once

// Settings types that every image view shares: how the area behind the
// image or the cells is painted, how a wallpaper is laid, and the
// parameters of each scroll bar.

#include <cstdint>

// Style of a background area (the painter of the single-image view draws
// each of them; the thumbnail grid uses it behind its cells and in them).
enum TIEBackgroundStyle : uint8_t {
    iebsSolid,
    iebsHorizontal,
    iebsVertical,
    iebsFDiagonal,
    iebsBDiagonal,
    iebsCross,
    iebsDiagCross,
    iebsChessboard,
    iebsDiagonals,
    iebsCropped,
    iebsCropShadow,
    iebsGradient,
    iebsSoftShadow,
    iebsPhotoLike
};

// Where a wallpaper goes: at the origin, stretched over the area, tiled.
enum TIEWallPaperStyle : uint8_t { iewoNormal, iewoStretch, iewoTile };

// Which scroll bars a view may show.
enum TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

// Settings of one scroll bar of a view.
struct TIEScrollBarParams {
    // Line step; -1 is one unit (a view's own unit: a pixel at its zoom, a
    // cell and its gap in the thumbnail grid).
    int32_t LineAmount = -1;
    // Page step; -1 is the client size in that direction.
    int32_t PageAmount = -1;
    // False: thumb-tracking notices are ignored, the view follows only when
    // the thumb is released.
    bool TrackThumb = true;
};
