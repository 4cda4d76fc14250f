#pragma once

// What a JPEG 2000 code stream's packets carry: each tile's packet headers
// read in the tile's progression, over the data of its tile-parts (or over
// the headers packed in PPM and PPT segments), for the bytes of code-block
// data they declare. Bytes after a tile's last packet, or in packets that
// declare nothing, carry nothing, whatever they are: a stream padded
// inside a declared tile-part length, or in a last tile-part that runs to
// its end, with bytes that read as empty packets claims no more than its
// packets hold. The walk is bounded: it stops once enough is counted, and
// its work and its state are capped; a tile whose packets it cannot walk
// cheaply is counted by its tile-parts' lengths instead.

#include <cstdint>

#include "codecs/jpeg2000/jpeg2000_codestream.h"
#include "codecs/jpeg2000/jpeg2000_geometry.h"
#include "platform/system/streams.h"

struct TJ2kCarried {
    // Bytes of code-block data the packets declare and the stream holds
    // (at least Enough once that many are counted).
    int64_t Bytes = 0;
    // Tile-parts counted by their length instead (less the zeros they end
    // with), and whether the whole stream was.
    int64_t Unwalked = 0;
    bool Whole = false;
    // Bytes of the walked tiles' data that no packet took.
    int64_t Unused = 0;
};

// The code stream's carried bytes, the stream's position restored.
TJ2kCarried J2kCarriedBytes(TStream* Stream, const TJ2kCodestream& Codestream, int64_t Enough);

// The precincts and code blocks of the code stream's largest tile: the
// first tile with its first tile-part's coding style, and its neighbours
// with the main header's; false when the headers do not tell them. The
// stream's position is restored.
bool J2kLargestTile(TStream* Stream, const TJ2kCodestream& Codestream, TJ2kTileCounts& Counts);
