/*
 * Start-up fills the bit expansion table; shut-down does nothing.
 */
#include "processing/proc_startup.h"

#include "core/bit_helpers.h"

void VevuzIzProcInit()
{
    BuildBitExpandTable();
}

void VevuzIzProcDone() {}
