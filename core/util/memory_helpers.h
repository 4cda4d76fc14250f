#pragma once

// Memory blocks of the imaging library.

#include <cstdint>

// The largest single block the library asks the system for: the physical
// memory size (1 TiB when it cannot be read, and never more). A larger block
// could not be used without thrashing, and refusing it here turns an absurd
// size read from a file into a plain allocation failure.
int64_t MaxMemoryBlockSize();

// A zero-filled block of Size bytes from the system allocator; nullptr on
// failure or for a negative size. Free with GlobalFreeNil.
void* GlobalAllocZero(int64_t Size);
// Frees a block of GlobalAllocZero and sets the variable to nullptr.
void GlobalFreeNil(void*& Block);

// A zero-filled block of at least Size bytes (4 spare bytes follow it, so a
// 32-bit read of the last byte stays inside), aligned to 16 bytes for every
// typed access. Blocks below 1 MB come from the library heap, larger ones
// (or when the heap refuses) from the global allocator; a 16-byte header in
// front of the block records which. nullptr on failure or a negative or
// overflowing size. Free with SmallOrGlobalFree.
void* SmallOrGlobalAlloc(int64_t Size);
// Frees a block of SmallOrGlobalAlloc the way its header says and sets the
// variable to nullptr; nullptr is ignored.
void SmallOrGlobalFree(void*& Block);
// Where a block of SmallOrGlobalAlloc came from: 0 library heap, 1 global.
uint8_t SmallOrGlobalAllocMark(const void* Block);

// A library-heap block of Size bytes, or nullptr instead of an exception.
// Free with std::free.
void SafeGetMem(void*& Block, int64_t Size);

// A new heap copy of a zero-terminated string (free with std::free);
// nullptr stays nullptr and is also returned when memory runs out.
char* IEStrDup(const char* S);
