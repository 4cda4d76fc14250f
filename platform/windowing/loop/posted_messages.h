#pragma once

// Posted messages: the only way a worker thread reaches the GUI. A message
// (number and two parameters) is queued from any thread and handled later on
// the GUI thread by the event loop (Application->ProcessMessages, Run). A
// target that is gone by then does not get it.

#include <cstdint>
#include <functional>

#include "platform/windowing/loop/messages.h"

class TControl;

// A registered receiver of posted messages. Create and destroy it on the GUI
// thread; messages still queued for it when it is destroyed are dropped.
class TPostedMessageReceiver {
public:
    using THandler = std::function<void(TMessage& Message)>;

    explicit TPostedMessageReceiver(THandler Handler);
    ~TPostedMessageReceiver();
    TPostedMessageReceiver(const TPostedMessageReceiver&) = delete;
    TPostedMessageReceiver& operator=(const TPostedMessageReceiver&) = delete;

private:
    friend struct TPostedMessageAccess;
    THandler FHandler;
};

// Queues the message for Target from any thread; it is delivered as
// Target->Perform(Msg, WParam, LParam) on the GUI thread, unless the control
// has been destroyed by then. Target must be alive when posting. False when
// nothing was queued (no target or no application instance).
bool PostMessage(TControl* Target, uint32_t Msg, intptr_t WParam = 0, intptr_t LParam = 0);

// Queues the message for a registered receiver from any thread. Safe also
// when Target has already been destroyed: then nothing is queued and the
// result is false.
bool PostMessage(TPostedMessageReceiver* Target, uint32_t Msg, intptr_t WParam = 0, intptr_t LParam = 0);
