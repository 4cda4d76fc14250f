/*
 * Calls glibc's malloc_trim, asking for no slack at the heap's top.
 */
#include "platform/system/memory_release.h"

#include <malloc.h>

void ReturnFreedMemory()
{
    malloc_trim(0);
}
