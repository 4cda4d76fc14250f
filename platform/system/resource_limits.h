#pragma once

// What this process may use of the machine: the processors it may run on
// (its affinity mask and its control group's processor quota) and the
// memory its control group allows. A container or a `taskset` gives far
// less than the machine lists; pools and memory budgets size themselves by
// these figures.
//
// The control-group readers take the root of the file tree they read
// ("" for the real one), so that tests can point them at a tree of their
// own holding proc/self/cgroup and sys/fs/cgroup/...

#include <cstddef>
#include <cstdint>
#include <string>

// The smallest memory limit of the process's control group and of the
// groups above it (cgroup v2 memory.max, v1 memory.limit_in_bytes); 0 when
// none is set.
int64_t CgroupMemoryLimit(const std::string& Root = "");

// The processors the control group's quota allows, quota / period, the
// smallest along the groups above it (v2 cpu.max, v1 cpu.cfs_quota_us and
// cpu.cfs_period_us); 0 when there is no quota.
double CgroupCpuLimit(const std::string& Root = "");

// Processors in the calling thread's affinity mask; 0 when it cannot be
// read.
int AffinityProcessorCount();

// Processors this process may keep busy: its affinity mask, cut down to the
// control group's quota rounded up; at least 1.
int UsableProcessorCount();

// Physical memory, cut down to the control group's limit and, under an
// address-space limit, to the room left below it; 0 when none can be read.
uint64_t UsableMemoryBytes();

// The soft limit on this process's address space (RLIMIT_AS: `prlimit
// --as`, `ulimit -v`); 0 when there is none.
uint64_t AddressSpaceLimit();
// The address space this process has mapped now (VmSize); 0 when it
// cannot be read.
uint64_t MappedAddressSpace();

// Under an address-space limit, what the C library merely reserves counts
// as if it were used: each thread that allocates gets a heap arena that
// reserves 64 MB, and each thread a stack of the stack limit's size (8 MB),
// so an idle program with a dozen threads holds a gigabyte of its limit
// while it uses 70 MB, and the next picture's memory or thread is refused.
// Under a limit (Limit, 0 for none) this keeps the heap to two arenas and
// the stacks of threads started afterwards to 2 MB; without one nothing
// changes. Called first thing in main, before any thread starts; true when
// it changed anything.
bool FitReservationsToAddressSpace(uint64_t Limit = AddressSpaceLimit());
// The stack size threads get under an address-space limit: ample for the
// readers' deepest calls, a quarter of the usual reservation.
constexpr size_t LimitedThreadStackBytes = size_t(2) << 20;
