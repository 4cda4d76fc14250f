#pragma once

// How a JPEG 2000 code stream codes a tile, as far as the shape and the
// order of its packets go: the coding-style segments (COD, COC) and the
// progression-order changes (POC) of the main header and of a tile's
// tile-part headers, applied in the order they come, a later one over an
// earlier one, as the library reads them. Read from the segments' bytes
// alone; only the standard library.

#include <cstddef>
#include <cstdint>
#include <vector>

// The most resolutions a component can have (32 decomposition levels).
constexpr int32_t J2kMostResolutions = 33;

// Code-block styles that change how a packet header splits a code block's
// passes into segments: the high-throughput blocks' too, whose cleanup
// pass is a segment of its own.
constexpr uint8_t J2kBlockBypass = 0x01;
constexpr uint8_t J2kBlockTerminateAll = 0x04;
constexpr uint8_t J2kBlockHighThroughput = 0x40;

struct TJ2kComponentStyle {
    int32_t Levels = 0;
    // Code-block size exponents (2 to 10).
    int32_t BlockWidth = 6, BlockHeight = 6;
    uint8_t BlockStyle = 0;
    // Precinct size exponents per resolution, the lowest first; 15 where
    // the style defines none.
    uint8_t PrecinctWidth[J2kMostResolutions] = {};
    uint8_t PrecinctHeight[J2kMostResolutions] = {};
};

enum TJ2kOrder : uint8_t { J2kLRCP = 0, J2kRLCP = 1, J2kRPCL = 2, J2kPCRL = 3, J2kCPRL = 4 };

// One progression: an order over the packets of the layers below LayerEnd,
// the resolutions and components in [Start, End).
struct TJ2kProgression {
    TJ2kOrder Order = J2kLRCP;
    int32_t ResolutionStart = 0, ResolutionEnd = 0;
    int32_t ComponentStart = 0, ComponentEnd = 0;
    int32_t LayerEnd = 0;
};

struct TJ2kCodingStyle {
    TJ2kOrder Order = J2kLRCP;
    int32_t Layers = 1;
    // Packets start with an SOP marker segment; headers end with an EPH
    // marker.
    bool Sop = false, Eph = false;
    std::vector<TJ2kComponentStyle> Components;
    // The progression-order changes, in order; none: Order over everything.
    std::vector<TJ2kProgression> Changes;
    // A COD segment was read.
    bool Defined = false;
};

// A style for Components components, none of them defined yet.
TJ2kCodingStyle J2kEmptyStyle(size_t Components);

// The segment's contents (after its length field) applied to Style; false
// when they are malformed or beyond what the library takes.
bool J2kApplyCod(const uint8_t* P, size_t Bytes, TJ2kCodingStyle& Style);
bool J2kApplyCoc(const uint8_t* P, size_t Bytes, TJ2kCodingStyle& Style);
bool J2kApplyPoc(const uint8_t* P, size_t Bytes, TJ2kCodingStyle& Style);

// The progressions a tile's packets follow: its changes, or its order over
// everything.
std::vector<TJ2kProgression> J2kProgressions(const TJ2kCodingStyle& Style);
