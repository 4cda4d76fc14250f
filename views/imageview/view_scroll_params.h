#pragma once

// What the mouse wheel does over a single-image view.

#include <cstdint>

#include "platform/system/object.h"

class TIEMouseWheelParams : public TObject {
public:
    bool ReverseWheel = false;
    // 0 nothing, 1 scroll, 2 zoom.
    uint8_t WheelAction = 2;
    // 0 absolute step, 1 percent step.
    uint8_t StepKind = 1;
    int32_t StepValue = 8;
    // Zoom keeps the pixel under the pointer (else the view centre).
    bool ZoomAtPointer = false;
};
