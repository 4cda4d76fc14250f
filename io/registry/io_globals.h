#pragma once

// Library-wide switches of the I/O module. The module's start-up gives them
// their values; they are read without locks afterwards.

#include <cstdint>
#include <string>

// When not empty, the I/O component appends its log lines to this file.
extern std::string IOLogFileName;

// Largest width or height at which a metafile is drawn; a larger one is
// scaled down to it on its longer side.
extern int32_t MetafileMaxSize;

// RelativeOrigin of the read-ahead stream that the TIFF stream loader, the
// camera-raw reader and the parameters-only reads put over their input.
// False: those readers see absolute stream positions.
extern bool DefRelativeOrigin;
