#pragma once

// The JPEG 2000 decode as the decoding program (app/decode/) runs it:
// OpenJPEG's header reading and decode over the file's bytes in memory, at
// the resolution asked for, and the component planes turned into rows laid
// out as a bitmap's own block, so that the reader's bitmap takes over the
// result file instead of copying it. The decode cannot be stopped from
// inside (a one-tile picture is one long call of the library): in its own
// process it ends the moment the program is killed, and whatever the file
// makes the library allocate is that program's, not quirebind's.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "codecs/common/isolated_decode.h"

// A picture whose planes (one 32-bit sample per component sample, at the
// resolution decoded) take at most Whole bytes is decoded in one call of
// the library, the fastest road; a larger one by areas, the library asked
// for one area after another, so that its planes take about Band bytes: a
// tiled picture by bands of rows (whole rows of tiles where they fit in
// that; rows of whole tiles, or a few whole tiles, within Room where its
// tiles are decoded only whole), a decoder for each band; a one-tile picture by areas that one
// decoder decodes one after another, made again every few areas, all
// within Room (see Jpeg2000AreaPlan and DecodeBands).
struct TJpeg2000PlaneBudget {
    int64_t Whole = int64_t(160) << 20;
    int64_t Band = int64_t(32) << 20;
    // What the library may hold for a one-tile picture decoded by areas:
    // its state of the tile, an area's work, and what a decoder keeps from
    // one area to the next; for a tiled picture whose tiles are decoded
    // only whole, an area of whole tiles and the one tile decoded. The
    // decoding program's own needs and this process's stay within the rest
    // of 256 MB.
    int64_t Room = int64_t(216) << 20;
    // An area of a one-tile picture is a band of whole rows when it has at
    // least this many rows, else a window this many rows high.
    int64_t WindowRows = 512;
};

// What the index of a one-tile picture's code blocks, for the areas cut
// from it, may take of Budget's room.
inline int64_t Jpeg2000CutIndexBytes(const TJpeg2000PlaneBudget& Budget)
{
    return Budget.Room / 4;
}

// The budget the reader's decodes get; the tests lower it, to send small
// pictures down the banded road.
TJpeg2000PlaneBudget Jpeg2000PlaneBudget();
void SetJpeg2000PlaneBudget(const TJpeg2000PlaneBudget& Budget);

// What a picture decoded by bands or areas holds of the library's planes
// at once, for a picture whose planes take Planes bytes.
inline int64_t Jpeg2000HeldPlaneBytes(int64_t Planes, const TJpeg2000PlaneBudget& Budget)
{
    return Planes <= Budget.Whole ? Planes : std::min(Planes, Budget.Band);
}

// What OpenJPEG (2.5) holds for a tile whatever area of it is decoded,
// built when a decoder first reads the tile: its state of each code block
// and precinct, about 475 and 400 bytes (measured: 113 MB for the 262,144
// code blocks of a 32768 x 32768 grey tile), whatever the data.
inline int64_t Jpeg2000TileStateBytes(int64_t Blocks, int64_t Precincts)
{
    return Blocks * 475 + Precincts * 400;
}

// How a one-tile picture whose planes take Planes bytes, its tile of
// Blocks code blocks and Precincts precincts, is decoded within Budget:
// the planes of an area, and the areas one decoder decodes before it is
// made again. Measured with OpenJPEG 2.5 on tiles of up to 32768 x 32768
// grey samples in the decoding program, whose heap stays made between
// decodes: each call on a decoder that goes on parses the whole tile's
// packets again (18 ms in that tile) and keeps more (some 40 to 140 bytes a
// code block a call, the first the most); a new decoder costs as much
// again, building the tile's state; a window's work takes up to ten times
// its planes (26 bytes a sample where few code blocks hold data, 38 where
// all do), a band of whole rows seven. The plan is the one of least time
// whose state, area and what the decoder keeps fit in Budget.Room;
// AreaPlanes 0 when none does (the tile's state alone leaves no room for
// an area of a megasample, or of a band's planes if that is less).
// RowPlanes: the planes of a row of the picture (0: not known, windows
// assumed).
struct TJpeg2000AreaPlan {
    int64_t AreaPlanes = 0;
    int32_t AreasPerDecoder = 1;
};
TJpeg2000AreaPlan Jpeg2000AreaPlan(int64_t Blocks, int64_t Precincts, int64_t Planes, int64_t RowPlanes,
                                   const TJpeg2000PlaneBudget& Budget);
// The planes of the least area worth a decode: a megasample (a sixteenth
// of a small room), or a band, or the picture.
int64_t Jpeg2000LeastArea(int64_t Planes, const TJpeg2000PlaneBudget& Budget);
// The same where the state grows with the areas a decoder goes over (each
// group of areas cut into a code stream of its own): StateOf(Areas), the
// code blocks and precincts of the stream of that many areas, and the
// bytes of code-block data it holds (held twice: the stream and the
// library's copy).
struct TJpeg2000StreamState {
    int64_t Blocks = 0, Precincts = 0, DataBytes = 0;
};
TJpeg2000AreaPlan Jpeg2000AreaPlanFor(const std::function<TJpeg2000StreamState(int32_t)>& StateOf, int64_t Planes,
                                      int64_t RowPlanes, const TJpeg2000PlaneBudget& Budget);

struct TJpeg2000Request {
    // False: the answer alone, nothing decoded.
    bool Decode = true;
    // The reduction as the JPEG reader's scale takes it: 1 the full size,
    // 2, 3, 4 a half, a quarter, an eighth of each side; 0 the largest
    // reduction whose size still covers AskedWidth x AskedHeight. Never
    // more than the code stream's resolutions offer.
    int32_t Scale = 1;
    int32_t AskedWidth = 0, AskedHeight = 0;
    // The largest block of rows, and of the library's planes, allowed.
    int64_t MaxBytes = 0;
    TJpeg2000PlaneBudget Budget;
    // The code blocks and precincts of the largest tile (0: not known).
    int64_t TileBlocks = 0;
    int64_t TilePrecincts = 0;
};

// The program's answer, in the head's values; Answered says it is there.
struct TJpeg2000Answer {
    int32_t Answered = 0;
    // The size decoded and the picture's full size.
    int32_t Width = 0, Height = 0;
    int32_t FullWidth = 0, FullHeight = 0;
    // Halvings of each side decoded, and the most the code stream offers.
    int32_t Factor = 0;
    int32_t Resolutions = 0;
    // The bitmap's pixel format (TIEPixelFormat: ie1g or ie24RGB), the
    // first used component's precision and the colour samples a pixel has.
    int32_t Format = 0;
    int32_t BitsPerSample = 0;
    int32_t SamplesPerPixel = 0;
    // The code stream ended before its data did, or the library found its
    // data corrupt: the rows are what it made of them.
    int32_t Cut = 0;
    int32_t HasAlpha = 0;
    // The job failed for its bound, not for the file: no way of reading
    // the picture keeps within the memory a decode may use.
    int32_t BeyondMemory = 0;
    // The rows follow the head at DecodeHeadBytes, then 64 spare bytes:
    // the last row first, or the first first in a result written in bands
    // (the head's InBands), as a bitmap holds them in memory and in its
    // temporary file; with an alpha component its rows (8 bits, first row
    // first, AlphaRowLength each) at AlphaAt from the head's end.
    int64_t RowLength = 0;
    int64_t AlphaRowLength = 0;
    int64_t AlphaAt = 0;
};
static_assert(std::is_trivially_copyable_v<TJpeg2000Answer> &&
              sizeof(TJpeg2000Answer) <= sizeof(TDecodeHead::Values));

inline TJpeg2000Answer Jpeg2000AnswerOf(const TDecodeHead& Head)
{
    TJpeg2000Answer A;
    std::memcpy(&A, Head.Values, sizeof A);
    return A;
}

// The job's arguments, and back.
std::vector<std::string> Jpeg2000JobArgs(const TJpeg2000Request& Request);
bool Jpeg2000JobRequest(int Count, char** Args, TJpeg2000Request& Request);

// The halvings of each side Request asks of a picture of Width x Height,
// before the code stream's own bound.
int32_t Jpeg2000WantedFactor(const TJpeg2000Request& Request, int64_t Width, int64_t Height);

// Runs in the decoding program: the JP2 file or code stream of Size bytes
// at Data read, the answer written, and with Request.Decode the rows.
// False when the library refuses the data or the picture is beyond what
// the request allows.
bool Jpeg2000DecodeJob(const uint8_t* Data, size_t Size, const TJpeg2000Request& Request, TDecodeOutput& Output);
