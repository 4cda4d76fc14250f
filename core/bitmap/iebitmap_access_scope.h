#pragma once

// Sets a bitmap's access mode for one operation and restores it afterwards,
// also when a row transfer raises. Copy and scan loops use it so that each
// temporary-file row crosses the disk once: sources read-only, fresh targets
// write-only.

#include "core/bitmap/iebitmap.h"

class TAccessModeScope {
public:
    TAccessModeScope(TIEBaseBitmap* Bitmap, uint8_t Mode) : FBitmap(Bitmap), FSaved(Bitmap->AccessMode)
    {
        Bitmap->AccessMode = Mode;
    }
    ~TAccessModeScope() { FBitmap->AccessMode = FSaved; }
    TAccessModeScope(const TAccessModeScope&) = delete;
    TAccessModeScope& operator=(const TAccessModeScope&) = delete;

private:
    TIEBaseBitmap* FBitmap;
    uint8_t FSaved;
};
