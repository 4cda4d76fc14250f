#pragma once

// Where top-level windows sit on the screen: the monitors' work areas, the
// active form, and moving a window without touching its size, focus or
// stacking order.

#include <cstdint>

#include "platform/graphics/geometry.h"

class TControl;
class TCustomForm;
class TWinControl;

// The work area (the monitor less its panels and docks) of the monitor that
// shows Window; the first monitor's when Window is null. An empty rectangle
// when there is no screen at all.
TRect MonitorWorkAreaOf(const TControl* Window);

// The form that is the active window of the application, nullptr when none
// of the program's forms is active.
TCustomForm* ActiveForm();

// Puts Window's top-left corner at (X, Y) in screen coordinates. The size,
// the keyboard focus and the stacking order stay as they are.
void MoveWindowOnScreen(TWinControl* Window, int32_t X, int32_t Y);
