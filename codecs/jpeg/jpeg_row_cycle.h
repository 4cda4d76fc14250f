#pragma once

// The rows a JPEG decoder makes from no data, judged by whether they go on
// as a picture does. Zero data settle the arithmetic decoder, in every
// context, on the decision that context expects most; once settled it makes
// the same few rows over and over: one plain row for a blank page, the two
// bands of a checkerboard of flat blocks (whose block-to-block differences
// alternate, each the one its context expects) in turn. So the rows are
// watched up to the first row judged, the shortest period their last rows
// repeat with is taken, and every judged row must repeat the row that
// period above it. Data never coded for the frame (a real picture's header
// raised) keep making new rows, which repeat nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

class JpegRowCycle {
public:
    // The longest period taken, in rows. The rows of one period are held,
    // so it bounds the memory: 64 rows of the widest CMYK row are 16 MB.
    static constexpr int64_t MaxPeriod = 64;

    // Rows of RowBytes bytes; rows from FirstJudged on are judged, the
    // 2 * MaxPeriod rows before it watched (fewer when the rows taken
    // without condition are fewer).
    JpegRowCycle(size_t RowBytes, int64_t FirstJudged);

    // Row Y, the rows given in order (rows before the first watched one
    // are let through unseen; a row not given is not watched). True for a row before FirstJudged,
    // and for a judged row that repeats the row a period above it.
    bool Take(int64_t Y, const uint8_t* Row);

    // The period settled on (0 until the first judged row, or when the
    // watched rows repeat with none).
    int64_t Period() const { return FPeriod; }

private:
    void SettlePeriod();

    size_t FRowBytes;
    int64_t FFirstJudged;
    int64_t FFirstWatched;
    int64_t FFirstSeen = -1;  // the first row watched that was given
    // Hashes of the watched rows, and the last MaxPeriod of them whole,
    // both by row number modulo their size.
    std::vector<uint64_t> FHashes;
    std::vector<uint8_t> FRows;
    int64_t FPeriod = 0;
    bool FSettled = false;
};
