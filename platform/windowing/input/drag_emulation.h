#pragma once

// Dragging a control's content to a control of the same window, as the
// windowing library does it: BeginDrag makes the control the drag source;
// the mouse then belongs to the drag (no control sees its moves, presses or
// releases) and the pointer shows the drag cursor over a control whose
// OnDragOver accepts and the no-drop cursor elsewhere. Each move asks the
// control under the pointer through OnDragOver (entering, moving over,
// leaving); releasing the button drops on the last control that accepted
// (OnDragDrop) and then tells the source where the drag ended (OnEndDrag,
// with a nil target when nothing took the drop). Escape or EndDrag(false)
// cancels.
//
// A drag begun without Immediate waits until the pointer has moved
// Threshold pixels (5 when Threshold is negative) from where it began;
// releasing before that cancels it and the release reaches the control as
// a plain release.
//
// The drag never leaves the window, so no platform drag and drop is used:
// the mouse is grabbed and the targets are found in the window's own
// control tree.

#include <cstdint>
#include <functional>

class TObject;
class TControl;

enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };

// Sender: the control under the pointer; Source: the drag source; X, Y in
// Sender's client coordinates. Accept comes in True.
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int32_t X, int32_t Y)>;
// Sender: the source; Target: the control that took the drop, or nil.
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int32_t X, int32_t Y)>;

// The pixels a pointer travels before a deferred drag starts.
constexpr int32_t DefaultDragThreshold = 5;

// The control whose drag is under way or pending (nullptr when none).
TControl* DragSourceControl();
// True once the drag has started (Immediate, or past the threshold).
bool DragActive();
// The cursor the drag shows now (crDefault when there is no drag).
int32_t DragCursorNow();

// Internal: where the platform last reported the mouse, in screen
// coordinates (the drag starts from there).
void NoteMouseScreenPosition(int32_t X, int32_t Y);
// Internal: a control going away ends its drag without events.
void ForgetDragOf(TControl* Control);
