#pragma once

// Qt talks to the session's message bus (the accessibility bridge of the
// X11 platform as soon as a window changes, the desktop's services) through
// one thread of its own, started the first time it is needed, and every
// call waits on that thread. A thread the system refuses then (no thread
// left to the user) leaves the call, and the program, waiting for ever. So
// the thread is started with the application, while the system still gives
// threads, and kept: Qt never starts it again.

// Starts Qt's message-bus thread; false when the system refused it (any
// later use of the bus would then wait for ever).
bool StartMessageBusThread();
