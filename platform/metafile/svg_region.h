#pragma once

// Clip regions of many rectangles in the SVG the metafile players write. A
// renderer fills a clip path again for every element it clips, and a
// region of tens of thousands of rectangles costs it more than all the
// rest of a picture; such a region is written instead as a group marked
// data-clip-region="url(#ID)", ID naming a clipPath marked
// data-clip-region="rects" whose one path holds rectangles, each
// "M L,T H R V B H L Z", in bands of equal top and bottom from the top
// down, each band's rectangles from the left, none overlapping (the
// document's user units). The renderer never sees that definition: the
// raster pass
// draws what the group holds alone and lays it over the pixels below only
// inside the region's runs of pixels (its edges rounded to the nearest
// edges of pixels, a half up, without antialiasing, as the platform
// clips).

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view SvgClipRegionAttribute = "data-clip-region";

// Pixels of the target as bands of rows, each a sorted list of disjoint
// runs of columns.
class TSvgRegion {
public:
    struct TBand {
        int32_t Top, Bottom;
        uint32_t First, Count;  // its runs: Count pairs from Runs[First]
    };

    bool Empty() const { return FBands.empty(); }
    // The runs of row Y, pairs of left edge and right edge past the end;
    // Count pairs, none where the row is outside the region.
    const int32_t* Row(int32_t Y, size_t& Count) const;
    // The box that holds it: columns Left to Right and rows Top to Bottom,
    // past the end.
    int32_t Left() const { return FBands.empty() ? 0 : FLeft; }
    int32_t Top() const { return FBands.empty() ? 0 : FBands.front().Top; }
    int32_t Right() const { return FBands.empty() ? 0 : FRight; }
    int32_t Bottom() const { return FBands.empty() ? 0 : FBands.back().Bottom; }
    // The memory it holds.
    int64_t Bytes() const;
    // The pixels both hold.
    TSvgRegion Intersected(const TSvgRegion& Other) const;

    // Adds the run (L, R) to the band (Top, Bottom), below the bands added
    // so far or on the last of them, right of its runs; false when it is
    // not in that order.
    bool Add(int32_t Top, int32_t Bottom, int32_t L, int32_t R);

private:
    std::vector<TBand> FBands;
    std::vector<int32_t> FRuns;
    int32_t FLeft = INT32_MAX, FRight = INT32_MIN;
};

// Whether the piece names a clip region.
bool SvgNamesClipRegion(std::string_view Piece);

// The last region read, kept for the pieces after it that name it again:
// a document's definitions have names of their own.
struct TSvgRegionCache {
    std::string Name;
    std::shared_ptr<const TSvgRegion> Region;
};

// The region the piece's groups are clipped by, in pixels of a target on
// which the user space's (ViewX, ViewY) is the corner of pixel (0, 0) and
// a unit ScaleX x ScaleY pixels. Every region definition the piece holds
// is taken out of it, named or not: the renderer has no use for one. Null
// when the piece names none; empty when the one it names is missing
// or not in the form above (nothing of the piece is then drawn). Several
// named: the pixels all of them hold.
std::shared_ptr<const TSvgRegion> SvgTakeClipRegion(std::string& Piece, double ViewX, double ViewY, double ScaleX,
                                                    double ScaleY, TSvgRegionCache& Cache);
