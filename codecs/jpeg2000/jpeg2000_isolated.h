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
#include <string>
#include <type_traits>
#include <vector>

#include "codecs/common/isolated_decode.h"

// A picture whose planes (one 32-bit sample per component sample, at the
// resolution decoded) take at most Whole bytes is decoded in one call of
// the library, the fastest road; a larger one by bands of rows, the
// library asked for one area after another, so that its planes take about
// Band bytes (a tiled picture: whole rows of tiles where they fit in that).
// A one-tile picture of more than WindowsFrom bytes of planes is decoded
// by windows instead: 512 rows high, as wide as Window bytes of planes
// allow, each by a decoder of its own (see DecodeBands).
struct TJpeg2000PlaneBudget {
    int64_t Whole = int64_t(160) << 20;
    int64_t Band = int64_t(32) << 20;
    // The bands one decoder of a one-tile picture decodes before it reads
    // the tile again from the start: the library keeps something of every
    // area it decoded (about a fifth of the area's planes) until the
    // decoder is closed, and a new read costs the parse of the tile's
    // packets, a small part of a band's decode.
    int32_t BandsPerRead = 8;
    int64_t WindowsFrom = int64_t(1) << 30;
    int64_t Window = int64_t(12) << 20;
};

// The budget the reader's decodes get; the tests lower it, to send small
// pictures down the banded road.
TJpeg2000PlaneBudget Jpeg2000PlaneBudget();
void SetJpeg2000PlaneBudget(const TJpeg2000PlaneBudget& Budget);

// What the library's planes hold at once for a picture whose planes take
// Planes bytes.
inline int64_t Jpeg2000HeldPlaneBytes(int64_t Planes, const TJpeg2000PlaneBudget& Budget)
{
    return Planes <= Budget.Whole ? Planes : std::min(Planes, Budget.Band);
}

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
    // The code stream ended before its data did: the rows are what it held.
    int32_t Cut = 0;
    int32_t HasAlpha = 0;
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
