/*
 * Passes an image on, or throws when it is null.
 */
#include "platform/graphics/image_memory.h"

#include <new>

QImage Allocated(QImage made)
{
    if (made.isNull())
        throw std::bad_alloc();
    return made;
}
