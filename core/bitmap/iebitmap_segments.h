#pragma once

// The segmented fallback of the bitmap's memory storage, apart from the
// bitmap so that its retry rule can be exercised with a failing allocator.

#include <cstdint>
#include <functional>
#include <vector>

// Segments below this size are not worth splitting a picture into.
constexpr int64_t IEMinSegmentBytes = 10485760;  // 10 MB

struct TIESegmentAllocator {
    std::function<void*(int64_t Bytes)> Alloc;  // zero-filled block or nullptr
    std::function<void(void*& Block)> Free;
};

// Splits Height rows of RowLen bytes into n zero-filled blocks, n = 4 first,
// then 8, 16, ... after a failure, while each block stays at least
// IEMinSegmentBytes and n stays below Height. On success Segments holds the n
// blocks (first rows first) and RowsPerSegment = ceiling(Height / n); on
// failure Segments is empty and RowsPerSegment 0.
void AllocateRowSegments(int32_t Height, int64_t RowLen, const TIESegmentAllocator& Allocator,
                         std::vector<uint8_t*>& Segments, int32_t& RowsPerSegment);

// Frees every block and empties the list.
void FreeRowSegments(const TIESegmentAllocator& Allocator, std::vector<uint8_t*>& Segments);

// GlobalAllocZero / GlobalFreeNil.
const TIESegmentAllocator& DefaultSegmentAllocator();
