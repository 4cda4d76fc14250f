#include "processing/startup/proc_startup.h"

#include "core/util/bit_helpers.h"

void VevuzIzProcInit()
{
    BuildBitExpandTable();
}

void VevuzIzProcDone() {}
