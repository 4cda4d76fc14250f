#pragma once

// A picture of a window as it shows on the screen, saved as a PNG file (the
// screenshots of the documentation).

#include <string>

#include "platform/windowing/controls/controls_base.h"

// Grabs Control with its children as the screen shows them and writes the
// picture to FileName as PNG. False when nothing could be grabbed or
// written.
bool GrabControlToPng(TControl& Control, const std::string& FileName);
