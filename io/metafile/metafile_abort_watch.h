#pragma once

// In the decoding program, while a metafile job runs: the renderer and its
// libraries end the program when an allocation is refused (librsvg's Rust
// code and GLib abort, after a line on standard error), where no check of
// ours can come between. What they print goes into a memory file of the
// job's; an abort that follows such a line tells, in the job's head, whose
// want it was: the system's (an address-space limit, a machine out of
// memory: the head's WriteError ENOMEM, the program's failure) or the
// job's own limit (MetafileOwnLimitValue: the drawing's limit reached).

#include <cstddef>
#include <cstdint>

class TDecodeOutput;

// From now until StopWatchingAborts, standard error goes into a memory
// file, and an abort (or the sanitizer's end of the program) is told in
// Out's head as above.
void WatchAborts(TDecodeOutput& Out);
void StopWatchingAborts();

// Whether Text, the last lines a library printed, tells that an allocation
// (a block, a thread's stack) was refused; Bytes receives its size, 0 when
// the line does not tell it.
bool RefusedAllocation(const char* Text, size_t Length, int64_t& Bytes);
