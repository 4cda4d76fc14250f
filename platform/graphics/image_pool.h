#pragma once

// Qt's own painting (a widget's fills, an image a library converts or
// draws) hands the pieces of a large image to Qt's global thread pool and
// waits for them. A thread the pool cannot start (no thread left to the
// user, no room for its stack) leaves its piece unrun and the caller
// waiting for ever, and the pool ends a thread idle for half a minute, to
// start it again when next needed. So the pool's threads are started once,
// when the application starts, and kept for the life of the process, and
// the pool is held to them: it never starts another, whatever the system
// gives later. The image work of our own does not wait on the pool at all
// (image_strips.h).

// Starts up to Threads threads of Qt's global pool and keeps them; returns
// how many run. None: the system gave none, and Qt's own painting of
// anything but a small area would wait for ever: the application does not
// go on then (application_instance.h).
int KeepImagePoolThreads(int Threads = 2);
