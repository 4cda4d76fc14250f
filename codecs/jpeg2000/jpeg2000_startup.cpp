#include "codecs/jpeg2000/jpeg2000_startup.h"

#include "codecs/jpeg2000/jpeg2000_internal.h"

void Jpeg2000StaticInit()
{
    J2kBuildYCbCrTables();
}

void Jpeg2000StaticCleanup() {}
