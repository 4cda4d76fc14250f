#pragma once

// The process-wide Qt application object. Created once, before any window,
// font or painter is used; the test programs and the program's main() call it
// first thing.
void CreateApplicationInstance(int& argc, char** argv);

// True once CreateApplicationInstance has run.
bool ApplicationInstanceExists();
