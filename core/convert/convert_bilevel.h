#pragma once

// The ordered dither shared by the whole-bitmap conversion and
// DitherToBilevel.

#include "core/params/progress_record.h"

class TIEBitmap;

// Fills Dest (ie1g, Source's size) from Source by the 8 x 8 Bayer matrix on
// grey / 4. With KeepNearWhite, pixels whose red, green and blue are all at
// least 251 stay white (ie24RGB sources). Progress, when given, hears of
// each row.
void OrderedDither(TIEBitmap* Source, TIEBitmap* Dest, bool KeepNearWhite, TIEProgressRecord* Progress);
