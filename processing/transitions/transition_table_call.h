#pragma once

// How the transition engine asks the effect table for one frame, and the
// shape of a table procedure. The engine composes every frame in its own
// bitmaps; a procedure draws into Frame (through Canvas or on its rows) and
// keeps what earlier frames drew there.

#include <cstdint>

#include "platform/graphics/geometry.h"

class TBitmap;
class TCanvas;
class TTransitionRandom;

struct TTransitionCall {
    TCanvas& Canvas;  // Frame's canvas; stretch mode already HALFTONE
    TBitmap& Frame;   // 24-bit, FrameWidth x FrameHeight, the frame being composed
    TBitmap& From;    // 24-bit, the same size
    TBitmap& To;      // 24-bit, the same size
    TRect Rect;       // (0, 0, frame width, frame height), right and bottom exclusive
    int32_t Extra;    // 1 from the engine; only the triangular wipe reads it
    int32_t Percent;  // 0 to 100: the engine clamps the step before it gets here
    // The running transition's own generator (shreds and speckles draw from
    // it frame after frame); never a process-wide one.
    TTransitionRandom& Random;
    // Fixed for the whole transition: the random shapes and boxes start a
    // local generator from it on every frame, so every frame makes the same
    // draws and a cell once shown stays shown.
    uint32_t PatternSeed;
};

using TTransitionProc = void (*)(const TTransitionCall& Call);

// Draws one frame of table entry Entry (0 to 213) into Call.Frame. Returns
// false, drawing nothing, for an entry without a procedure (the engine's
// own effects, 0 to 29) or outside the table.
bool DrawTableEffect(int32_t Entry, const TTransitionCall& Call);
