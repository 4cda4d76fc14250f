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

// Physical memory, cut down to the control group's limit; 0 when neither
// can be read.
uint64_t UsableMemoryBytes();
