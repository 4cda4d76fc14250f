/*
 * Both hooks have empty bodies, so their order and repetition change nothing.
 */
#include "codecs/jpeg2000/jpeg2000_startup.h"

void Jpeg2000StaticInit() {}

void Jpeg2000StaticCleanup() {}
