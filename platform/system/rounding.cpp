// Round and Trunc are inline in rounding.h; this unit only checks that the
// header stands on its own.
#include "platform/system/rounding.h"
