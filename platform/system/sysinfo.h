#pragma once

#include <cstdint>

// Machine facts and time, in place of the Windows queries.

// Total physical memory in bytes; 0 when it cannot be read.
uint64_t PhysicalMemoryBytes();
// Physical memory available for new allocations in bytes (MemAvailable);
// 0 when it cannot be read.
uint64_t AvailablePhysicalMemoryBytes();
// Physical processor cores (hyper-threads of one core count once); at least 1.
int PhysicalProcessorCores();
// Logical processors the system reports online; at least 1.
int LogicalProcessorCount();

// Milliseconds of a steady clock; wraps around like the Windows counter, so
// compare differences (uint32_t arithmetic), not values.
uint32_t GetTickCount();
// Suspends the calling thread; 0 only yields.
void Sleep(uint32_t Milliseconds);
