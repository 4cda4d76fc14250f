#pragma once

#include <string>

// The process-wide Qt application object. Created once, before any window,
// font or painter is used; the test programs and the program's main() call it
// first thing.
// When the window system refuses the connection, one line saying so goes
// to the standard error and the process ends with status 1. Qt's
// message-bus thread (dbus_thread.h) and its image pool's threads
// (image_pool.h) are started then, for good; a system that gives no thread
// for the bus, or none for the pool, ends the process the same way.
void CreateApplicationInstance(int& argc, char** argv);

// True once CreateApplicationInstance has run.
bool ApplicationInstanceExists();

// True on the thread that runs the application's windows (and when there is
// no application yet): only there may a window or control be made.
bool OnApplicationThread();

// Why the window system cannot be reached, as one line ("" when a display
// can be expected): the program says so and stops instead of letting the
// platform abort. Only the environment is read; nothing is opened.
std::string DisplayUnavailableReason();
