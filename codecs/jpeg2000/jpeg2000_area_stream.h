#pragma once

// A one-tile JPEG 2000 code stream cut into smaller code streams, one for
// each area of the picture, without decoding anything: the tile's packets
// are read once for where each code block's data lie, and an area's code
// stream is its own picture on the same reference grid (the image offset
// at the area's corner) whose packets carry the area's code blocks only,
// their data copied as they are. The library then decodes an area at a
// cost that follows the area, where a call on the whole tile would parse
// every packet of the tile again and build its state of every code block.
//
// An area's edges lie on the code blocks' grid of every sub-band, so that
// each code block it holds is whole and codes the same samples; a margin
// of code blocks around the samples asked for keeps the wavelet's reach at
// the area's edges on real coefficients, so that the samples equal those
// of a decode of the whole tile. Only the standard library: the decoding
// program links it.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "codecs/jpeg2000/jpeg2000_codestream.h"
#include "codecs/jpeg2000/jpeg2000_coding.h"
#include "codecs/jpeg2000/jpeg2000_declared.h"
#include "codecs/jpeg2000/jpeg2000_geometry.h"

class TJ2kAreaStreams {
public:
    // The code stream of a JP2 file or a bare one in Data. False when it
    // is not a whole one-tile code stream of a kind cut here (packed
    // headers, subsampled components, high-throughput code blocks with
    // more than a cleanup and two refinement passes, a header segment not
    // known here, data that end before the last packet, state beyond
    // MostBytes): the caller decodes it as it is.
    bool Read(const uint8_t* Data, size_t Size, int64_t MostBytes);

    // Read refused the code stream as damaged in a way the library refuses
    // too (a tile-part cut short or out of order, nothing after the last
    // one, a packet header without its declared end marker): no decode of
    // it can succeed, whatever the road.
    bool Damaged() const { return FDamaged; }

    // Whether a tile of Blocks code blocks may be cut with MostBytes: the
    // index takes some bytes a block whatever the data.
    static bool MayIndex(int64_t Blocks, int64_t MostBytes) { return Blocks <= MostBytes / 2 / FixedBytesPerBlock; }

    // Some code blocks are high-throughput ones: the library decodes an
    // area's code stream whole only (its decode of part of one leaves
    // those blocks out).
    bool HighThroughput() const { return FHighThroughput; }

    // The step on the reference grid that area edges lie on, and the
    // margin an area keeps around the samples asked for of it.
    int64_t Step() const { return FStep; }
    int64_t Margin() const { return FMargin; }

    // The area whose code stream decodes the window [X0, X1) x [Y0, Y1)
    // (within the tile) as the whole tile does: the window with the
    // margin, its edges put out on the step, within the tile.
    struct TArea {
        int64_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    };
    TArea Around(int64_t X0, int64_t Y0, int64_t X1, int64_t Y1) const;

    // The code stream of Area, each edge on a multiple of Step() or the
    // tile's own, into Out. False when the area is not one. Its components
    // declared as Declared has them (the file's own by default): a decode
    // of one component of a stream whose components the colour transform
    // joins then hands back the transform's values as they are.
    // Only: the data of that component alone, the others' packets empty
    // (a decode of that component alone holds no more than its own).
    bool Write(const TArea& Area, std::vector<uint8_t>& Out, const TJ2kDeclared& Declared = {},
               int32_t Only = -1) const;
    // The main header of Stream, Area's code stream written with the same
    // number of declared components, written again for Declared, in place.
    bool Redeclare(const TArea& Area, std::vector<uint8_t>& Stream, const TJ2kDeclared& Declared) const;
    // The step shifts the first Components components' quantization
    // allows (see TJ2kDeclared).
    TJ2kQuantization::TShifts StepShifts(size_t Components) const { return FQuantization.StepShifts(Components); }

    // The code blocks and precincts of the area [X0, X1) x [Y0, Y1) (within
    // the tile), for the library's state an area's decode builds, and the
    // bytes of their data, which its code stream holds (and the library
    // its own copy).
    struct TWeight {
        TJ2kTileCounts Counts;
        int64_t DataBytes = 0;
        // The most bytes of them that one component's blocks hold.
        int64_t MostComponentBytes = 0;
    };
    TWeight Weigh(int64_t X0, int64_t Y0, int64_t X1, int64_t Y1) const;

    // What the index of the code blocks' data holds.
    int64_t Bytes() const;

private:
    // The zero bit planes, the first contribution and the bytes of each
    // block.
    static constexpr int64_t FixedBytesPerBlock = 9;

    // A code block's data in one packet: its segments' passes and bytes
    // (from FSegments) and where the bytes start in Data (below 1 TB), in
    // 16 bytes: a tile of several layers has one for each layer of most
    // of its blocks.
    struct TContribution {
        uint32_t Block = 0;
        uint32_t FirstSegment = 0;
        uint32_t OffsetLow = 0;
        uint16_t Layer = 0;
        uint8_t OffsetHigh = 0;
        uint8_t Segments = 0;
        static constexpr uint64_t MostOffset = (uint64_t(1) << 40) - 1;
        uint64_t Offset() const { return uint64_t(OffsetHigh) << 32 | OffsetLow; }
        void SetOffset(uint64_t V)
        {
            OffsetLow = uint32_t(V);
            OffsetHigh = uint8_t(V >> 32);
        }
    };
    // A segment's bytes (below 16 MB, far more than a code block codes)
    // and passes.
    struct TSegment {
        uint32_t Packed = 0;
        static constexpr uint32_t MostBytes = (uint32_t(1) << 24) - 1;
        TSegment(uint32_t Bytes, uint32_t Passes) : Packed(Bytes | Passes << 24) {}
        uint32_t Bytes() const { return Packed & MostBytes; }
        uint32_t Passes() const { return Packed >> 24; }
    };
    // A sub-band's code blocks: the first one's number among the tile's,
    // and the grid of them (in code blocks, from the band's origin).
    struct TBandBlocks {
        uint32_t First = 0;
        int64_t Column0 = 0, Row0 = 0;
        int64_t Wide = 0, High = 0;
    };
    class TSink;
    friend class TSink;

    // Following: the bytes of the file after the code stream's Size.
    bool ReadHeaders(const uint8_t* Stream, size_t Size, size_t Following,
                     std::vector<std::pair<size_t, size_t>>& Data);
    // An area's main header, of the image size Siz, its components as
    // Declared has them, into Out.
    bool WriteHead(const TJ2kSiz& Siz, const TJ2kDeclared& Declared, std::vector<uint8_t>& Out) const;
    bool Index(const std::vector<std::pair<size_t, size_t>>& Data, int64_t MostBytes);
    // The area's own image-size values and its tile's geometry; false when
    // the area is none.
    bool AreaTile(int64_t X0, int64_t Y0, int64_t X1, int64_t Y1, const TJ2kCodingStyle& Style, TJ2kSiz& Siz,
                  TJ2kTile& Area) const;
    const TBandBlocks& BandOf(size_t Component, size_t Resolution, int32_t Band) const
    {
        return FBands[(Component * J2kMostResolutions + Resolution) * 3 + size_t(Band)];
    }

    const uint8_t* FStream = nullptr;
    TJ2kSiz FSiz;
    uint16_t FRsiz = 0;
    std::vector<uint8_t> FComponentBytes;
    std::vector<uint8_t> FCod;
    // The main header's segments an area's code stream keeps as they are
    // (COC, QCD, QCC, RGN), each with its marker and length.
    std::vector<uint8_t> FKept;
    TJ2kQuantization FQuantization;
    // The capabilities segment, with its marker and length, or none.
    std::vector<uint8_t> FCapabilities;
    TJ2kCodingStyle FStyle;
    TJ2kTile FTile;
    std::vector<TBandBlocks> FBands;
    std::vector<uint8_t> FZeroPlanes;
    // Each block's bytes of data, all its packets'.
    std::vector<uint32_t> FBlockBytes;
    std::vector<uint32_t> FFirst;
    std::vector<TContribution> FContributions;
    std::vector<TSegment> FSegments;
    int64_t FStep = 0, FMargin = 0;
    bool FHighThroughput = false;
    bool FDamaged = false;
};
