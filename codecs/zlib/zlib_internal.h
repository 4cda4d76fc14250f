#pragma once

// Shared plumbing of the zlib stream classes and one-shot inflates: zlib's
// memory requests go to the C heap, and one inflate step that refuses the
// preset-dictionary streams we never write.

#include <zlib.h>

// Clears Z and routes its allocations to our heap. An allocation that fails
// makes zlib report Z_MEM_ERROR, which CCheck/DCheck turn into EOutOfMemory:
// no C++ exception ever crosses zlib's frames.
void ZInitRecord(z_stream& Z);

// inflate(Z, Z_NO_FLUSH) through DCheck. A stream that asks for a preset
// dictionary would make no progress on every later call, so it raises.
int ZInflateStep(z_stream& Z);
