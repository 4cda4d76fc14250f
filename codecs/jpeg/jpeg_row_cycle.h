#pragma once

// The rows a JPEG decoder makes from no data, judged by whether they go on
// as a picture does. Zero data settle the arithmetic decoder, in every
// context, on the decision that context expects most; once settled it makes
// the same blocks over and over, in the cycle the picture's own blocks were
// in when the encoder left out the zero bytes they code to: one plain row
// for a blank page, the two bands of a checkerboard of flat blocks in turn,
// or, when the components' blocks cycle each with a period of its own (the
// luma's DC levels over three blocks, the chroma's over two MCUs), rows
// that come back only after the least common multiple of those periods in
// MCU rows. No fixed number of rows covers such a period, so the rows made
// from nothing are watched over the whole allowance taken without condition
// (a page's worth of pixels), and the shortest period with which the last
// half of them repeats is taken: every judged row must repeat the row that
// period above it. Data never coded for the frame (a real picture's header
// raised) keep making new rows, which repeat nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

class JpegRowCycle {
public:
    // Rows of RowBytes bytes. Rows from FirstWatched up to FirstJudged are
    // watched, those from FirstJudged on judged. The longest period taken
    // is half the watched rows, and the rows of that half are held (so the
    // memory follows the allowance the caller watches: half a page's worth
    // of pixels).
    JpegRowCycle(size_t RowBytes, int64_t FirstWatched, int64_t FirstJudged);

    // Row Y, the rows given in order (rows before FirstWatched are let
    // through unseen; a watched row not given repeats nothing). True for a
    // row before FirstJudged, and for a judged row that repeats the row a
    // period above it.
    bool Take(int64_t Y, const uint8_t* Row);

    // The period settled on (0 until the first judged row, or when the
    // watched rows repeat with none), and the longest that may be.
    int64_t Period() const { return FPeriod; }
    int64_t LongestPeriod() const { return FHalf; }

private:
    void SettlePeriod();
    uint8_t* Held(int64_t Y) { return FRows.data() + size_t(Y % FHalf) * FRowBytes; }

    size_t FRowBytes;
    int64_t FFirstWatched;
    int64_t FFirstJudged;
    int64_t FHalf;            // half the watched rows: the longest period, and the rows held
    int64_t FFirstSeen = -1;  // the first watched row that was given
    // Hashes of the watched rows (by row from FirstWatched), and the last
    // FHalf of them whole (by row number modulo FHalf).
    std::vector<uint64_t> FHashes;
    std::vector<uint8_t> FRows;
    int64_t FPeriod = 0;
    bool FSettled = false;
};
