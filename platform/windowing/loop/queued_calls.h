#pragma once

// Work queued for the GUI thread's event loop, for a control that must not
// act inside the handler it is in (taking the focus back from a focus-loss
// handler, moving the focus on after a key). The call is dropped when the
// control is destroyed before the loop gets to it.

#include <cstdint>
#include <functional>

class TControl;

// Runs Call on the GUI thread once the events being handled are done.
// Target must be alive when queuing; call from the GUI thread.
void QueueCall(TControl* Target, std::function<void()> Call);

// Queues a key press (and its release) of the virtual key Key for Target,
// delivered as if typed: a Tab moves the focus to the next control.
void PostKeyDown(TControl* Target, uint16_t Key);
