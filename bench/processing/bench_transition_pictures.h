#pragma once

// The full-HD pictures the transition benchmarks go from and to: 24-bit
// noise, so that no effect meets runs of equal pixels.

#include <cstdint>
#include <memory>

#include "platform/graphics/bitmap.h"

namespace bench {

constexpr int32_t TransitionWidth = 1920, TransitionHeight = 1080;

inline std::unique_ptr<TBitmap> TransitionPicture(uint32_t Seed)
{
    auto B = std::make_unique<TBitmap>();
    B->SetPixelFormat(pf24bit);
    B->SetSize(TransitionWidth, TransitionHeight);
    for (int32_t Y = 0; Y < TransitionHeight; ++Y) {
        uint8_t* Row = B->ScanLine(Y);
        for (int32_t X = 0; X < 3 * TransitionWidth; ++X) {
            Seed = Seed * 1664525u + 1013904223u;
            Row[X] = uint8_t(Seed >> 24);
        }
    }
    return B;
}

}  // namespace bench
