#include <algorithm>

#include "core/storage/tempfile_storage.h"
#include "platform/system/sysinfo.h"

int64_t PhysicalMemorySize(bool Available)
{
    const uint64_t Bytes = Available ? AvailablePhysicalMemoryBytes() : PhysicalMemoryBytes();
    return static_cast<int64_t>(std::min<uint64_t>(Bytes, INT64_MAX));
}
