#pragma once

// Where a JPEG 2000 file's code stream lies and how many of its bytes carry
// it, read with small bounded reads before the library sees any of it. A
// JP2 file's code stream is found through its boxes, whatever comes before
// it (metadata boxes may be any size); a code stream's data are counted by
// its own structure (the main header's segments, each tile-part's length,
// the end-of-code-stream marker), never by the file's size, so that bytes
// padded after the code stream carry nothing.

#include <cstdint>
#include <vector>

#include "platform/system/streams.h"

// What the image-size segment declares.
struct TJ2kSiz {
    uint64_t X = 0, Y = 0, X0 = 0, Y0 = 0;
    uint64_t TileWidth = 0, TileHeight = 0, TileX0 = 0, TileY0 = 0;
    // Each component's step on the reference grid.
    std::vector<uint8_t> Dx, Dy;
};

// The image-size segment's sizes, from P at its Xsiz field: the picture's,
// its offset, the tiles' and their offset, each four bytes big-endian.
inline void J2kReadSizes(const uint8_t* P, TJ2kSiz& S)
{
    uint64_t* const Fields[8] = {&S.X, &S.Y, &S.X0, &S.Y0, &S.TileWidth, &S.TileHeight, &S.TileX0, &S.TileY0};
    for (int I = 0; I < 8; ++I, P += 4)
        *Fields[I] = uint64_t(P[0]) << 24 | uint64_t(P[1]) << 16 | uint64_t(P[2]) << 8 | P[3];
}

// A JP2 box's head at P, of which Available bytes are at hand, its box
// starting Remaining bytes before the end of what holds it: its length (a
// last box of length 0 runs to that end; a length past it is the caller's
// to judge), the bytes the head takes and the box's type. False when the
// head is cut or its length is shorter than itself.
inline bool J2kBoxHead(const uint8_t* P, uint64_t Available, uint64_t Remaining, uint64_t& Length,
                       uint32_t& HeadBytes, uint32_t& Type)
{
    const auto Be32 = [](const uint8_t* Q) {
        return uint32_t(Q[0]) << 24 | uint32_t(Q[1]) << 16 | uint32_t(Q[2]) << 8 | Q[3];
    };
    if (Available < 8 || Remaining < 8)
        return false;
    Length = Be32(P);
    Type = Be32(P + 4);
    HeadBytes = 8;
    if (Length == 1) {
        if (Available < 16 || Remaining < 16)
            return false;
        Length = uint64_t(Be32(P + 8)) << 32 | Be32(P + 12);
        HeadBytes = 16;
    } else if (Length == 0) {
        Length = Remaining;
    }
    return Length >= HeadBytes;
}

struct TJ2kCodestream {
    // The code stream's first byte (its SOC marker), counted from the
    // stream's position, and the bytes the file holds from there on: a
    // JP2 code-stream box's contents, else the rest of the stream.
    int64_t Start = 0;
    int64_t Length = 0;
    // The image-size segment was read and its sizes are ones the library
    // takes; without it, the library refuses the file itself.
    bool SizFound = false;
    TJ2kSiz Siz;
};

// Finds the code stream of the JP2 file (Jp2) or bare code stream at the
// stream's position, and reads its image-size segment. False when the file
// holds no code stream where one must be: a JP2 file without a
// code-stream box, or whose boxes break off before one. The stream's
// position is restored.
bool J2kLocateCodestream(TStream* Stream, bool Jp2, TJ2kCodestream& Found);

// The code stream's bytes up to where its data end: the main header's
// segments and the tile-parts their lengths give, up to the end-of-code-
// stream marker, to a segment that breaks the structure, or to the file's
// end; a last tile-part of unknown length runs to the code stream's end
// less the zeros padded there. Zeros a tile-part ends with are not counted:
// a length may be declared over padding. The walk stops as soon as Enough
// bytes are counted (the answer is then at least Enough). The stream's
// position is restored.
int64_t J2kDataBytes(TStream* Stream, const TJ2kCodestream& Codestream, int64_t Enough);

// The bytes of [From, To) of the code stream (a tile-part's data) less the
// zeros it ends with; RunsToEnd: a last tile-part of unknown length, less
// the zeros around a final end marker too.
int64_t J2kUnpaddedBytes(TStream* Stream, const TJ2kCodestream& Codestream, int64_t From, int64_t To,
                         bool RunsToEnd);
