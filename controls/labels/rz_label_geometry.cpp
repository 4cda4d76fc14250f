/*
 * Pure integer-in, integer-out calculations that keep no state: the label normalizes its angle
 * here when it is set, sizes itself by the turned extent, and takes from here the ellipse its
 * arched text follows.
 */
#include "controls/labels/rz_label_geometry.h"

#include <cmath>
#include <numbers>

#include "platform/system/rounding.h"

int32_t NormalizeLabelAngle(int32_t Degrees)
{
    // A plain "360 + v" would leave angles below -360 negative.
    const int32_t r = Degrees % 360;
    // The remainder takes the sign of the dividend: -450 leaves -90, which becomes 270.
    return r < 0 ? r + 360 : r;
}

// An axis on which the centre lies midway gets half the control's size. For 200 by 100 with a band
// of 5, cpUpperCenter gives centre (100, 5) and radii 90 and 90. Small controls can yield zero or
// negative radii, which the caller must check.
TRzArc ArcForCenterPoint(TCenterPoint CenterPoint, int32_t Width, int32_t Height, int32_t BorderWidth)
{
    const int32_t b = BorderWidth;
    const int32_t W = Width;
    const int32_t H = Height;
    TRzArc arc;
    switch (CenterPoint) {
    case cpUpperLeft:
        arc = {{b, b}, W - 2 * b, H - 2 * b};
        break;
    case cpUpperCenter:
        arc = {{W / 2, b}, W / 2 - 2 * b, H - 2 * b};
        break;
    case cpUpperRight:
        arc = {{W - b, b}, W - 2 * b, H - 2 * b};
        break;
    case cpLeftCenter:
        arc = {{b, H / 2}, W - 2 * b, H / 2 - 2 * b};
        break;
    case cpCenter:
        arc = {{W / 2, H / 2}, W / 2 - 2 * b, H / 2 - 2 * b};
        break;
    case cpRightCenter:
        arc = {{W - b, H / 2}, W - 2 * b, H / 2 - 2 * b};
        break;
    case cpLowerLeft:
        arc = {{b, H - b}, W - 2 * b, H - 2 * b};
        break;
    case cpLowerCenter:
        arc = {{W / 2, H - b}, W / 2 - 2 * b, H - 2 * b};
        break;
    case cpLowerRight:
        arc = {{W - b, H - b}, W - 2 * b, H - 2 * b};
        break;
    }
    return arc;
}

TSize TurnedExtent(int32_t Width, int32_t Height, int32_t Angle)
{
    double d = (Angle % 90) * std::numbers::pi / 180.0;
    // The remainder of a quarter turn is 0, so the turn is put back here: 100 by 20 at 90 degrees
    // becomes 20 by 100.
    if (Angle == 90 || Angle == 270)
        d += std::numbers::pi / 2.0;
    const double W = Width;
    const double H = Height;
    return {Round(std::cos(d) * W + std::sin(d) * H), Round(std::sin(d) * W + std::cos(d) * H)};
}
