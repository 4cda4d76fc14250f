#pragma once

// What the engine's own effects work on: the rows of the from, to and
// frame pictures (24-bit, blue, green, red) and the few settings they read.
// Internal to the engine.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/graphics/colors.h"

class TBitmap;
class TTransitionRandom;

struct TEngineFrame {
    TBitmap* FromBitmap = nullptr;
    TBitmap* ToBitmap = nullptr;
    TBitmap* FrameBitmap = nullptr;
    std::vector<const uint8_t*> From;
    std::vector<const uint8_t*> To;
    std::vector<uint8_t*> Frame;
    int32_t W = 0;
    int32_t H = 0;
    TColor Background = 0;  // packed red, green, blue
    TTransitionRandom* Random = nullptr;
    int32_t* RandomCount = nullptr;

    // Takes the row addresses again (canvas drawing may move them).
    void TakeRows();
};

// The engine's own effects, types iettCrossDissolve to iettCenterZoom2;
// Step is already within 0..1024.
void DrawBasicEffect(int32_t Type, int32_t Step, TEngineFrame& F);

// Block copy of Src's w x h pixels at (SrcX, SrcY) to (DstX, DstY) of the
// frame, cut to both pictures. Src must not be the frame.
void CopyBlock(TEngineFrame& F, const std::vector<const uint8_t*>& Src, int32_t DstX, int32_t DstY, int32_t SrcX,
               int32_t SrcY, int32_t w, int32_t h);

// Runs Body(First, Last) over rows [0, Rows) on every core when the frame
// is large enough to pay for it; the rows are independent, so the frame is
// the same as one core's.
void ForEachRowBand(int32_t Rows, int32_t Width, const std::function<void(int32_t, int32_t)>& Body);

// The frame becomes a copy of the from picture.
void FrameFromPicture(TEngineFrame& F, const std::vector<const uint8_t*>& Src);
