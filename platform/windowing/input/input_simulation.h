#pragma once

// Input as the platform delivers it, for tests: each call sends one event
// through the control's widget, so it reaches the control exactly as real
// input does (disabled controls get nothing, a click needs a release inside).

#include <cstdint>

#include "platform/windowing/controls/controls_base.h"

void SimulateMouseDown(TControl& Control, TMouseButton Button, int32_t X, int32_t Y, TShiftState Shift = {});
void SimulateMouseUp(TControl& Control, TMouseButton Button, int32_t X, int32_t Y, TShiftState Shift = {});
void SimulateMouseMove(TControl& Control, int32_t X, int32_t Y, TShiftState Shift = {});
// Puts the system's pointer at the control's client point (X, Y), where
// GetCursorPos then finds it (the events above leave the pointer alone).
void SimulateCursorPos(TControl& Control, int32_t X, int32_t Y);
// Press and release at the same point.
void SimulateClick(TControl& Control, int32_t X, int32_t Y, TMouseButton Button = mbLeft);
// Press, release, double-click press, release (what a double click sends).
void SimulateDblClick(TControl& Control, int32_t X, int32_t Y);
void SimulateMouseEnter(TControl& Control);
void SimulateMouseLeave(TControl& Control);
// A key by its virtual key code; Text is what the key types (0: nothing).
void SimulateKeyDown(TControl& Control, uint16_t Key, TShiftState Shift = {}, char32_t Text = 0);
void SimulateKeyUp(TControl& Control, uint16_t Key, TShiftState Shift = {});
// A turn of the wheel at (X, Y): Delta 120 a notch up, -120 down; a
// touchpad sends smaller steps.
void SimulateMouseWheel(TControl& Control, int32_t X, int32_t Y, int32_t Delta, TShiftState Shift = {});
// A click on a window scroll bar that the platform turns into the scroll
// code Code (SB_LINEUP ... SB_BOTTOM; SB_THUMBTRACK drags the thumb to
// Pos, SB_THUMBPOSITION releases it there). Nothing when the window has
// no such bar.
void SimulateScrollBarAction(TWinControl& Window, int32_t Bar, int32_t Code, int32_t Pos = 0);
// Focus arriving at or leaving the control, as the platform reports it.
void SimulateFocusIn(TControl& Control);
void SimulateFocusOut(TControl& Control);
