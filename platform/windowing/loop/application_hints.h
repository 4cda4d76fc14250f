#pragma once

// The application's hint: the one small window of text that tells what
// the control under the mouse does (a control's Hint, shown while its
// ShowHint holds). The mouse resting over a control shows it by itself;
// these show it where a program asks and take it away before it would go
// by itself, as a dialog does when its window closes under the hint.

#include <string>

#include "platform/graphics/geometry.h"

// Shows the hint of the control at CursorPos (screen coordinates), as the
// mouse resting there would; nothing when no control there has a hint.
void ActivateApplicationHint(const TPoint& CursorPos);
// Hides the hint shown now, at once; nothing when none is shown.
void CancelApplicationHint();
// The text of the hint on the screen; empty when none is shown.
std::string ShownApplicationHint();
