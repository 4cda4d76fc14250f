#pragma once

// Plane geometry of the vector objects and rotated layers: drawing bounds,
// angles, turn direction, polygon membership and hit distances. Integer
// pixel coordinates, y growing downwards as on the screen. Every function
// is pure except PrimaryButtonDown, which asks the system.
//
// Products of coordinates are taken in 64 or 128 bits, so any int32 input
// gives a defined result.

#include <cstdint>
#include <span>

#include "platform/graphics/geometry.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/logfont.h"

// Widens Rect (Left, Top, Right, Bottom, edges included) to contain (X, Y).
TRect& GrowBounds(TRect& Rect, int32_t X, int32_t Y);

// The angle of (X, Y) in -pi..pi.
long double ArcTan2(long double Y, long double X);
// arccos V as ArcTan2(sqrt(1 - V^2), V); 0 for V = 1 and also for V = -1
// (callers rely on a straight line reading as no turn). Values beyond
// -1..1 count as the nearer end, so the result is never NaN.
long double ArcCosGuarded(long double V);

// The angle 0..pi between Q - P and R - Q; 0 when either vector is empty.
long double AngleBetween(const TPoint& P, const TPoint& Q, const TPoint& R);
// Direction from (X1, Y1) to (X2, Y2) in [0, 2pi), counter-clockwise from
// the positive x axis as seen on the screen (straight up is pi/2); 0 for
// two equal points.
long double DirectionAngle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
// Which way R lies from the ray P -> Q: 1 or -1 by the sign of the cross
// product of Q - P and R - P; for collinear points -1 when R lies behind P,
// 1 when R lies beyond Q, 0 otherwise.
int32_t TurnSide(const TPoint& P, const TPoint& Q, const TPoint& R);
// The angle at the vertex Q by the law of cosines (a side of length 0
// counts as 1), measured the other way round (2pi minus it) when
// TurnSide(P, Q, R) is -1.
long double AngleAtVertex(const TPoint& P, const TPoint& Q, const TPoint& R);

// Bold (weight 700 or more), italic, underline and strike-out of a stored
// font description; empty for nullptr.
TFontStyles LogFontStyles(const LOGFONTA* Font);

// Rotates Points[0..N] in place about (CX, CY) by Angle degrees
// (counter-clockwise on the screen), each offset cut toward zero.
void RotatePointsDeg(std::span<TPoint> Points, int32_t N, int32_t CX, int32_t CY, double Angle);

// Even-odd test of (X, Y) against the closed polygon Points[0..N] (an edge
// counts when Y lies in its half-open y range and X lies left of it); false
// for N < 0. N beyond the array is cut to its last point.
bool PointInPolygon(int32_t X, int32_t Y, std::span<const TPoint> Points, int32_t N);
// The same test for the first Count points mapped to
// (OX + SX (x - BX), OY + SY (y - BY)), in floating point.
bool PointInScaledPolygon(int32_t X, int32_t Y, std::span<const TPoint> Points, int32_t Count, double SX, double SY,
                          int32_t OX, int32_t OY, int32_t BX, int32_t BY);

// True while the primary mouse button (left, or right when the buttons are
// swapped) is held down.
bool PrimaryButtonDown();

// Distance from (X, Y) to the outline of the rectangle (X1, Y1)-(X2, Y2)
// drawn with a pen of PenWidth: the rectangle shifted diagonally by every
// k in -(PenWidth div 2)..PenWidth div 2, the nearest edge counting; 0 when
// Filled and the point lies inside one of them. 2147483647.0 when the
// offset range is empty (a negative width).
double BoxDistance(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Filled,
                   int32_t PenWidth);
// Distance from (X, Y) to the ellipse inscribed in (X1, Y1)-(X2, Y2) drawn
// with a pen of PenWidth, measured against the polygon the ellipse is drawn
// with: spokes from the centre (distances cut to whole pixels) when Filled,
// the closed outline otherwise. The radii grow by every k of the pen's
// offset range; 2147483647.0 when that range is empty.
double EllipseDistance(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Filled,
                       int32_t PenWidth);
