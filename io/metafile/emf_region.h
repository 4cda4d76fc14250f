#pragma once

// A clip region as GDI keeps one: device pixels as bands of rows, each band
// a sorted list of disjoint runs of columns, combined by the five region
// operations. Coordinates are pixel edges: the rectangle (0, 0)-(2, 2)
// holds four pixels.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "io/metafile/emf_geometry.h"

enum class TEmfRegionOp { And = 1, Or = 2, Xor = 3, Diff = 4, Copy = 5 };

class TEmfRegion {
public:
    struct TBand {
        int32_t Top, Bottom;
        std::vector<int32_t> Runs;  // pairs of left, right edges
    };

    static TEmfRegion Rect(int32_t L, int32_t T, int32_t R, int32_t B);
    // The pixels whose centres the polygons hold (even-odd or winding).
    static TEmfRegion FromPolygons(const std::vector<std::vector<TEmfPoint>>& Polygons, bool Winding);

    bool Empty() const { return FBands.empty(); }
    const std::vector<TBand>& Bands() const { return FBands; }
    // This region combined with B by Op (Copy takes B).
    TEmfRegion Combined(const TEmfRegion& B, TEmfRegionOp Op) const;
    // This region combined with the rectangle (L, T)-(R, B) by Op, in
    // place: the bands the rectangle's rows cross are all that change.
    void CombineRect(int32_t L, int32_t T, int32_t R, int32_t B, TEmfRegionOp Op);
    // Every edge moved, none past Far either way.
    void Offset(int32_t DX, int32_t DY);
    static constexpr int32_t Far = 1 << 30;
    // The part of the region within the rectangle (L, T)-(R, B), found
    // by the rows it crosses.
    TEmfRegion Cropped(int32_t L, int32_t T, int32_t R, int32_t B) const;
    // The number of runs of all bands.
    size_t Runs() const;

private:
    void Push(int32_t Top, int32_t Bottom, std::vector<int32_t>&& Runs);
    std::vector<TBand> FBands;
};
