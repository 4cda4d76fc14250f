/*
 * Reports total or currently available physical memory, the latter capped at the former.
 */
#include <algorithm>

#include "core/storage/tempfile_storage.h"
#include "platform/system/resource_limits.h"
#include "platform/system/sysinfo.h"

int64_t PhysicalMemorySize(bool Available)
{
    // A container's limit counts as the machine's memory.
    const uint64_t Total = UsableMemoryBytes();
    const uint64_t Bytes = Available ? std::min(AvailablePhysicalMemoryBytes(), Total) : Total;
    // Clamped before the cast, which could otherwise turn huge values negative.
    return static_cast<int64_t>(std::min<uint64_t>(Bytes, INT64_MAX));
}
