#pragma once

// The mouse buttons as the system knows them at this moment, outside any
// event: what a drag loop asks to learn whether the user still holds the
// button.

#include <functional>

#include "platform/windowing/loop/messages.h"

// True while Button is held down.
bool MouseButtonIsDown(TMouseButton Button);
// True when the user has exchanged the left and right buttons. The desktop
// applies a left-handed setting before the program sees any button, so the
// buttons reported here are already the logical ones and this is false.
bool MouseButtonsSwapped();

// The test seam: while set, the seam answers which buttons are held instead
// of the system (a headless test cannot hold a real button).
using TMouseButtonsSeam = std::function<bool(TMouseButton Button)>;
void SetMouseButtonsSeam(TMouseButtonsSeam Seam);
