#pragma once

// The order of a JPEG 2000 tile's packets: its progressions one after the
// other, each a nest of layers, resolutions, components and precincts (the
// position-driven orders over the precincts' places on the reference
// grid), a packet that an earlier progression gave not given again. As
// the library orders them, a precinct placed where its loops never stop
// has no packets. Only the standard library.

#include <cstdint>
#include <functional>

#include "codecs/jpeg2000/jpeg2000_coding.h"
#include "codecs/jpeg2000/jpeg2000_geometry.h"

struct TJ2kPacketId {
    int32_t Layer = 0;
    int32_t Component = 0;
    int32_t Resolution = 0;
    // Within the resolution (across, then down), and among all the tile's
    // precincts (every component's, every resolution's, in that order).
    int64_t Precinct = 0;
    int64_t TilePrecinct = 0;
};

enum class TJ2kOrderEnd {
    Done,      // every packet was visited
    Stopped,   // the visitor asked to stop
    OutOfWork, // Steps ran out
    TooLarge,  // the tile has more precincts than the order is worked out for
};

// Visits the tile's packets in order until Visit answers false. Every
// packet the loops pass (a packet given before included) takes a step of
// Steps, which is lowered by those taken. The tile's precincts, at most
// MostPrecincts, are numbered for TilePrecinct.
TJ2kOrderEnd J2kVisitPackets(const TJ2kTile& Tile, const TJ2kCodingStyle& Style, int64_t MostPrecincts,
                             int64_t& Steps, const std::function<bool(const TJ2kPacketId&)>& Visit);
