#pragma once

// Colour routines of the processing unit that work on a bitmap without the
// component around it.

#include <cstdint>

#include "core/hyiedefs.h"
#include "core/params/progress_record.h"

class TIEBitmap;
class TObject;

// Reduces an ie24RGB Bitmap to at most NColors colours (1 or more; the
// quantizer makes at most 256): a palette is built for the picture and every
// pixel replaced by its palette colour. The bitmap stays ie24RGB. Palette,
// when not nullptr, receives the colours (it holds NColors entries, of
// which at most 256 are written). Other formats, or NColors below 1:
// nothing.
void QuantizeColors(TIEBitmap* Bitmap, int32_t NColors, TRGB* Palette, TObject* Sender,
                    const TIEProgressEvent& OnProgress);
