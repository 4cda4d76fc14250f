#pragma once

// The transition effects made of block transfers and stretches: expanding
// pictures and magnified parts, wipes, build-ups and unrolls, slides,
// pushes and squeezes, page flips. Each draws one frame at Percent (0 to
// 100) of the effect table's entry Entry through Blits, over what earlier
// frames left in the frame; Rect is the frame (0, 0, width, height).

#include <cstdint>

#include "platform/graphics/geometry.h"
#include "processing/transitions/transition_effects_blits.h"
#include "processing/transitions/transition_engine.h"

// The effect table's entry for a transition type that the table draws and
// that has an entry of its own name (every type up to iettPageFlipEffect2).
constexpr int32_t EffectEntryOf(TIETransitionType Type)
{
    return int32_t(Type) - 1;
}
// The two page flips that the transition types cannot name.
constexpr int32_t ReversePageFlipEntry = 187;
constexpr int32_t ReversePageFlip2Entry = 188;

// The frame's width W and height H and the size (w, h) at the percent: the
// longer side scaled by the percent, the shorter following the aspect.
struct TEffectGeometry {
    int32_t W = 0;
    int32_t H = 0;
    int32_t w = 0;
    int32_t h = 0;
};
TEffectGeometry EffectGeometry(const TRect& Rect, int32_t Percent);

// True for the entries drawn here (30 to 75, 150 to 157, 185 to 188).
constexpr bool IsBlockTransferEntry(int32_t Entry)
{
    return (Entry >= 30 && Entry <= 75) || (Entry >= 150 && Entry <= 157) || (Entry >= 185 && Entry <= 188);
}

// Draws entry Entry; false (nothing drawn) for an entry not drawn here.
bool DrawBlockTransferEffect(int32_t Entry, TTransitionBlits& Blits, const TRect& Rect, int32_t Percent);

// The families, each answering false for an entry that is not its own.
bool DrawExpandingEffect(int32_t Entry, TTransitionBlits& Blits, const TRect& Rect, int32_t Percent);
bool DrawWipeEffect(int32_t Entry, TTransitionBlits& Blits, const TRect& Rect, int32_t Percent);
bool DrawSlideEffect(int32_t Entry, TTransitionBlits& Blits, const TRect& Rect, int32_t Percent);
