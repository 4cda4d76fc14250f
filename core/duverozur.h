#pragma once

// Chief header of the imaging core: the basic types, the library's global
// defaults, the bitmap container and the plane geometry of the vector
// objects.

#include "core/bitmap/iebitmap.h"
#include "core/geometry/vector_geometry.h"
#include "core/hyiedefs.h"
#include "core/defaults/library_defaults.h"
#include "core/util/numeric_routines.h"
