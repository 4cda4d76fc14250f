#pragma once

// Chief header of the imaging core: the basic types, the library's global
// defaults and the bitmap container.

#include "core/hyiedefs.h"
#include "core/iebitmap.h"
#include "core/library_defaults.h"
#include "core/numeric_routines.h"
