#pragma once

// The inner workings of the two-pass filter: the contributor lists (which
// source pixels make each target pixel, and how much) and the row loops of
// both passes. Internal to core/resample/.

#include <cstdint>
#include <vector>

#include "core/resample/resample_filters.h"

// One list per target index: the span of source indices Start .. Start +
// Count - 1 and a float weight for each, the weights of a list summing to 1.
// Weights that fall on the same source index (mirrored at the edges) are
// merged, so each span is contiguous and the loops need no index table.
struct TContributors {
    std::vector<int32_t> Start;
    std::vector<int32_t> Count;
    // Offset of each list's first weight in Weights (and x 4 in Weights4).
    std::vector<int64_t> Offset;
    std::vector<float> Weights;
    // Each weight four times over, for pixels read as four floats.
    std::vector<float> Weights4;
    int32_t MaxCount = 0;
};

// The scale of a pass from Source to Target pixels: corner to corner,
// (Target - 1) / (Source - 1), or Target / Source when either is 1.
double CornerScale(int32_t Source, int32_t Target);

// Lists for TargetLength target indices over SourceLength source indices.
// Target i sits at source position i / Scale; shrinking stretches the kernel
// by 1 / Scale. With WithWeights4 the four-fold weights are made too. False
// when memory cannot be had.
bool BuildContributors(TContributors& Lists, int32_t SourceLength, int32_t TargetLength, double Scale,
                       const TResampleKernel& Kernel, bool WithWeights4);

// Horizontal pass of one row of three-byte pixels: Scratch holds room for
// 4 x SourceWidth floats. Writes Lists' target count of pixels to Target.
void FilterRow3(const uint8_t* Source, int32_t SourceWidth, const TContributors& Lists, float* Scratch,
                uint8_t* Target);
// The same for one-byte pixels (Scratch: SourceWidth floats).
void FilterRow1(const uint8_t* Source, int32_t SourceWidth, const TContributors& Lists, float* Scratch,
                uint8_t* Target);
// Vertical pass of one target row: Bytes bytes, each the weighted sum of the
// same byte of Count rows.
void FilterColumns(const uint8_t* const* Rows, const float* Weights, int32_t Count, int64_t Bytes, uint8_t* Target);

// Bits of a 1-bit row (most significant first) as bytes 0 and 255.
void ExpandBits(const uint8_t* Bits, int32_t Width, uint8_t* Bytes);
