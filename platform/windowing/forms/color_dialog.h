#pragma once

// The platform's colour chooser: a modal dialog that starts at a colour and
// gives back the one the user picks.

#include <functional>

#include "platform/graphics/colors.h"

// Shows the chooser starting at Color; true with Color replaced when the
// user accepts, false (Color unchanged) when cancelled.
bool ExecuteColorDialog(TColor& Color);

// The test seam: while set, no chooser is shown and the seam answers.
using TColorDialogSeam = std::function<bool(TColor& Color)>;
void SetColorDialogSeam(TColorDialogSeam Seam);
