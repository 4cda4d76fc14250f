#pragma once

// Chief header of the imaging core: the basic types, the library's global
// defaults and the bitmap container.

#include "core/bitmap/iebitmap.h"
#include "core/hyiedefs.h"
#include "core/startup/library_defaults.h"
#include "core/util/numeric_routines.h"
