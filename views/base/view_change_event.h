#pragma once

// The notice a view gives after its origin or its zoom changed; the
// single-image view and the thumbnail grid both raise it.

#include <cstdint>
#include <functional>

class TObject;

// Change: 0 view origin, 1 zoom.
using TViewChangeEvent = std::function<void(TObject* Sender, int32_t Change)>;
