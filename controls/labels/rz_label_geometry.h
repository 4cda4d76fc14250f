#pragma once

// The geometry of a label's turned and arched text, apart from any drawing.

#include <cstdint>

#include "platform/graphics/geometry.h"

enum TRotation : uint8_t { roNone, roFlat, roCurve };

enum TCenterPoint : uint8_t {
    cpUpperLeft,
    cpUpperCenter,
    cpUpperRight,
    cpLeftCenter,
    cpCenter,
    cpRightCenter,
    cpLowerLeft,
    cpLowerCenter,
    cpLowerRight
};

// An angle in whole degrees brought into 0..359 (-90 is 270, 450 is 90).
int32_t NormalizeLabelAngle(int32_t Degrees);

// The ellipse arched text runs on: its centre and radii, for a control of
// Width by Height with a border band BorderWidth wide.
struct TRzArc {
    TPoint Center;
    int32_t RadiusX = 0;
    int32_t RadiusY = 0;
};
TRzArc ArcForCenterPoint(TCenterPoint CenterPoint, int32_t Width, int32_t Height, int32_t BorderWidth);

// The bounding size of a Width by Height box turned by Angle degrees, the
// way auto size grows a turned label (exact for the quarter turns).
TSize TurnedExtent(int32_t Width, int32_t Height, int32_t Angle);
