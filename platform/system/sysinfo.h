#pragma once

#include <cstdint>

// Machine facts and time, in place of the Windows queries.

// Total physical memory in bytes; 0 when it cannot be read.
uint64_t PhysicalMemoryBytes();
// Physical memory available for new allocations in bytes (MemAvailable);
// 0 when it cannot be read.
uint64_t AvailablePhysicalMemoryBytes();
// Asks for the whole 2 MB pages inside a freshly allocated block to be
// backed by huge pages. A picture's block is written end to end: with 4 KB
// pages its first pass costs a fault and a TLB miss every 4 KB, which on a
// virtual machine takes longer than a simple reader's own work. Only an
// advice: nothing changes where the system does not take it.
void AdviseHugePages(void* Block, uint64_t Bytes);
// Physical processor cores (hyper-threads of one core count once); at least 1.
int PhysicalProcessorCores();
// Logical processors the system reports online; at least 1.
int LogicalProcessorCount();

// Milliseconds of a steady clock; wraps around like the Windows counter, so
// compare differences (uint32_t arithmetic), not values.
uint32_t GetTickCount();
// Suspends the calling thread; 0 only yields.
void Sleep(uint32_t Milliseconds);
