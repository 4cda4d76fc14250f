#pragma once

// The arithmetic behind the drawing of vector objects, kept apart from the
// canvas so it can be checked on its own: destination coordinates held in
// a drawable range, arrow heads, label and text placement, the walk of a
// text along a curve, the ticks of a graduated ruler (bounded by what can
// be seen), the placement of a dimension line's label and the angle value.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/graphics/geometry.h"

// Destination coordinates are held within +-VectDrawLimit, so that sums
// such as X2 + 1 and a widening by pen widths or margins stay far inside
// 32 bits, whatever a stored object holds.
constexpr int64_t VectDrawLimit = int64_t(1) << 28;
int32_t HoldDrawable(long double V);

// Pixel sizes in ruler ticks and labels are derived from zoom products; a
// zoom is held to this range before it multiplies anything.
double HoldZoom(double Zoom);

// The part [Lo, Hi] of the segment's parameter 0..1 that lies in the
// rectangle; false when none does.
bool ClipParameter(double X1, double Y1, double X2, double Y2, double Left, double Top, double Right, double Bottom,
                   double& Lo, double& Hi);

// The triangle of an arrow head at the end T of a line whose other end is
// O: shape 2 an arrow (tip on T, base of width W centred L pixels back
// towards O), shape 1 inverted (base centred on T, tip L pixels back).
// False (nothing to draw) for other shapes and for a line of no length.
bool ArrowHeadTriangle(uint8_t Shape, TPoint T, TPoint O, int32_t W, int32_t L, std::array<TPoint, 3>& Out);

// The box of a line's label: beyond the end point P, away from the other
// end Q, tw by th pixels (Right and Bottom exclusive).
TRect LineLabelBox(TPoint P, TPoint Q, int32_t TextWidth, int32_t TextHeight);

// Offset of a text of TextWidth x TextHeight turned by Angle (radians) in a
// box of BoxWidth x BoxHeight: alignment 0 left, 1 right, 2 and 3 centred;
// PenAllowance keeps left and right aligned texts off a drawn frame.
TPoint TextOffsetInBox(uint8_t Align, double Angle, int32_t TextWidth, int32_t TextHeight, int32_t BoxWidth,
                       int32_t BoxHeight, int32_t PenAllowance);

// One letter placed by the walk along a curve: drawn at From, turned
// towards To.
struct TCurveLetter {
    size_t Index;  // into the text
    double FromX, FromY, ToX, ToY;
};
// Letters evenly spaced along the path through Points (already scaled to
// the box): spacing = path length / letter count, cut to whole pixels.
// Letters left when the path ends are not placed; a path of fewer than two
// points places none.
std::vector<TCurveLetter> WalkCurve(std::span<const std::array<double, 2>> Points, size_t LetterCount);
// The escapement (tenths of a degree, counter-clockwise) of a letter that
// follows the step From -> To; nearly vertical steps give 900 or 2700.
int32_t LetterEscapement(double FromX, double FromY, double ToX, double ToY);

// A tick of a graduated ruler: its foot on the line, its length, and the
// unit count written beside it at whole units.
struct TRulerTick {
    double X, Y;
    int32_t Length;
    bool Labelled;
    int64_t Units;
};
// The ticks of a ruler from (X1, Y1) to (X2, Y2) (destination pixels)
// measuring Units of its unit: one every tenth of a unit from the start,
// while the distance walked is below the line's length. Only ticks whose
// foot lies within Visible (widened by the ticks and labels) are planned,
// and a level of ticks closer than two pixels apart is left out (tenths,
// then halves, then whole units), so the plan is never larger than the
// visible stretch of the line allows.
std::vector<TRulerTick> PlanRulerTicks(double X1, double Y1, double X2, double Y2, double Units, double Zoom,
                                       const TRect& Visible);

// Where the label of a dimension line goes.
struct TRulerLabel {
    double X, Y;          // top-left corner of the (turned) text
    double DirX, DirY;    // reading direction on the screen
    int32_t Escapement;   // tenths of a degree, counter-clockwise
    std::string Text;     // with the blank the type adds
};
// Type 1 at the start, 2 centred, 3 at the end; Upright turns labels that
// would read upside down.
TRulerLabel PlaceRulerLabel(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint8_t RulerType, bool Upright,
                            const std::string& Text, int32_t TextWidth);

// The value an angle shows for its three points, in degrees: the angle at
// the vertex measured the way the points turn, or 360 minus it when
// ShowInner and it is 180 or more.
double AngleValueDegrees(const TPoint& First, const TPoint& Vertex, const TPoint& Third, bool ShowInner);

// Integer square root, truncated (for arc radii from squared distances).
int64_t IntSqrt(int64_t V);
