/*
 * Defines the I/O switches, preset to the values the start-up assigns again.
 */
#include "io/registry/io_globals.h"

std::string IOLogFileName;
int32_t MetafileMaxSize = 8000;
bool DefRelativeOrigin = false;
