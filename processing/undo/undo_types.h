#pragma once

// The kinds of state an undo entry can hold, and the event told of a save.

#include <array>
#include <cstdint>
#include <functional>

#include "platform/system/object.h"

enum TIEUndoSource : uint8_t {
    ieuUnknown = 0,
    ieuImage = 1,             // the work bitmap (pixels, palette, alpha)
    ieuSelection = 2,         // the selection of an attached view
    ieuObject = 3,            // the vector objects of an attached view
    ieuLayer = 4,             // every layer's properties
    ieuFullLayer = 5,         // the same, with the current layer's bitmap
    ieuObjectsAndLayers = 6,  // layers (and objects) as one block
};

using TIESaveUndoEvent = std::function<void(TObject* Sender, TIEUndoSource Source)>;

// Identity of a layer (its 16-byte GUID). An image entry taken on a layer
// restores into that layer only, never into whatever now sits at its index.
using TIELayerKey = std::array<uint8_t, 16>;
