/*
 * A per-thread flag, which scopes save, set and restore so that they nest, lowers the file
 * threshold to the bounded size while it is set.
 */
#include "core/bitmap/bounded_storage.h"

#include <algorithm>

namespace {

thread_local bool BoundedStorage = false;

}  // namespace

TIEBoundedStorageScope::TIEBoundedStorageScope() : FSaved(BoundedStorage)
{
    BoundedStorage = true;
}

TIEBoundedStorageScope::~TIEBoundedStorageScope()
{
    BoundedStorage = FSaved;
}

bool IEBoundedStorageActive()
{
    return BoundedStorage;
}

int64_t IEEffectiveMinFileSize(int64_t MinFileSize)
{
    return BoundedStorage ? std::min(MinFileSize, IEBoundedMemoryBytes) : MinFileSize;
}
