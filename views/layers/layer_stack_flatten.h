#pragma once

// A stack of layers composed into one picture without any view: what a view
// shows of its layers at 100% (position, display size, rotation, opacity,
// alpha channel, mask layer, lens, clipping to the base, blend operation),
// drawn with the compositing routines the view itself uses. It touches no
// widget and no shared state, so it runs on any thread: the conversion's
// and the thumbnail grid's workers flatten layers files with it.

#include <cstdint>
#include <vector>

#include "platform/graphics/colors.h"
#include "core/resample/resample_filters.h"

class TIEBitmap;
class TIELayer;

// The view settings the composition depends on; the defaults are those of a
// new view.
struct TLayerFlattenSettings {
    TColor Background = clBtnFace;
    // The filter of stretched layers that do not name their own.
    TResampleFilter ZoomFilter = rfNone;
    bool EnableAlphaChannel = true;
    // The background is one colour (the renderer may then copy the first
    // layer's rows instead of compositing them).
    bool SolidBackground = true;
    // A layer is drawn only when its bitmap is at least this wide or high.
    int32_t MinLayerSize = 2;
    // Outside layer 0: 0 nothing, 1 upper layers faint, 2 grey checker,
    // 3 lightened (by OutsideBaseValue).
    uint8_t OutsideBaseMode = 0;
    int32_t OutsideBaseValue = 60;
};

// The size of the flattened picture: the union of the layers' display
// rectangles (those clipped to the base do not widen it), its corner at the
// leftmost and topmost layer. False for an empty stack or a union that
// does not fit a bitmap.
bool FlattenedLayerSize(const std::vector<TIELayer*>& Layers, int32_t& Width, int32_t& Height);

// Layers (the first is the base; the last is taken as the current one)
// composed into Out, which becomes an ie24RGB picture of FlattenedLayerSize
// filled with the background under the layers. The layers' bitmaps may be
// converted where the composition needs it (a mask to grey, a lens to
// 24 bits) and their drawn geometry is updated, as a view's drawing does.
// False, Out untouched, when the size cannot be had or allocated.
bool FlattenLayerStack(const std::vector<TIELayer*>& Layers, const TLayerFlattenSettings& Settings,
                       TIEBitmap& Out);
