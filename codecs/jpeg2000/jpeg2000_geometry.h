#pragma once

// Where a JPEG 2000 tile's packets lie on its grids: each component's
// resolutions, their precincts, the sub-bands and the code blocks a
// precinct holds of each, as the image-size and coding-style segments
// define them. Only the standard library.

#include <cstdint>
#include <vector>

#include "codecs/jpeg2000/jpeg2000_coding.h"

struct TJ2kSiz;

// A / 2^N rounded down and up, for A of either sign (a grid's origin may
// lie before a band's).
inline int64_t J2kFloorShift(int64_t A, int32_t N)
{
    return A >= 0 ? A >> N : -((-A + (int64_t(1) << N) - 1) >> N);
}

inline int64_t J2kCeilShift(int64_t A, int32_t N)
{
    return -J2kFloorShift(-A, N);
}

// A sub-band of a resolution, on its own grid: its area, the precincts'
// grid (their size exponents and the first one's start) and the code
// blocks' size exponents.
struct TJ2kBand {
    int64_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    int32_t PrecinctX = 0, PrecinctY = 0;
    int64_t OriginX = 0, OriginY = 0;
    int32_t BlockX = 0, BlockY = 0;
};

struct TJ2kResolution {
    int64_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    int32_t PrecinctX = 15, PrecinctY = 15;
    // Precincts across and down (0 for a resolution without samples).
    int64_t PrecinctsWide = 0, PrecinctsHigh = 0;
    int32_t BandCount = 0;
    TJ2kBand Bands[3];
};

struct TJ2kTileComponent {
    int64_t Dx = 1, Dy = 1;
    std::vector<TJ2kResolution> Resolutions;
};

struct TJ2kTile {
    // On the reference grid.
    int64_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    std::vector<TJ2kTileComponent> Components;
};

// The tile of index Tile (counted across, then down) with Style; false
// when the sizes leave it no samples or Style defines no component.
bool J2kTileGeometry(const TJ2kSiz& Siz, const TJ2kCodingStyle& Style, uint32_t Tile, TJ2kTile& Out);

// The code blocks precinct Precinct (counted across, then down) holds of
// band Band: across and down, 0 where they do not meet.
void J2kPrecinctBlocks(const TJ2kResolution& Resolution, const TJ2kBand& Band, int64_t Precinct, int64_t& Wide,
                       int64_t& High);

// The tile's precincts and code blocks, every component and resolution.
struct TJ2kTileCounts {
    int64_t Precincts = 0;
    int64_t Blocks = 0;
};
TJ2kTileCounts J2kCountTile(const TJ2kTile& Tile);
