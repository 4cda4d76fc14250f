#pragma once

// The platform's font chooser: a modal dialog that starts at a font and
// gives back the face, height and styles the user picks.

#include <functional>

#include "platform/graphics/graphics.h"

// Shows the chooser starting at Font; true with Font's name, height and
// styles replaced when the user accepts (its colour and other attributes
// stay), false (Font unchanged) when cancelled.
bool ExecuteFontDialog(TFont& Font);

// The test seam: while set, no chooser is shown and the seam answers.
using TFontDialogSeam = std::function<bool(TFont& Font)>;
void SetFontDialogSeam(TFontDialogSeam Seam);
