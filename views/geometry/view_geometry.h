#pragma once

// Point and rectangle tests, hit distances and angle snapping shared by the
// views: selections, grips and vector objects. Integer pixels, y growing
// downwards; a rectangle given as four integers is (Left, Top, Right,
// Bottom), edges included, unless a function says otherwise.

#include <cstdint>
#include <span>

#include "platform/graphics/geometry.h"

// What the distances answer for a point out of reach.
constexpr double kOutOfReach = 1000000.0;

// Left <= X <= Right and Top <= Y <= Bottom, the corners taken as given.
bool PointInRect(int32_t X, int32_t Y, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
// The same after putting the corners in order.
bool PointInRectAnyOrder(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
// Whether the rectangle of corners (X1, Y1), (X2, Y2) (any order) meets the
// ordered rectangle; touching edges count.
bool RectsIntersect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Left, int32_t Top, int32_t Right,
                    int32_t Bottom);
// How rectangle B (corners in any order) lies against the ordered
// rectangle A: 1 when B has a corner coordinate pair partly inside A (an
// edge of B crosses A's border), 2 when B lies wholly inside A, 0 otherwise
// (apart, B around A, or B crossing A with both its x or both its y outside).
int32_t RectRelation(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t X1, int32_t Y1, int32_t X2,
                     int32_t Y2);

double PointDistance(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
// Distance from (X, Y) to the infinite line through the two points; the
// distance to the point when they are equal.
double PointToLineDistance(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
// Distance from (X, Y) to the segment; kOutOfReach when the nearest point
// is an end more than 45000 pixels away along either axis.
double SegmentDistance(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
// Smallest distance from (X, Y) to the polyline of the first Count points,
// each mapped to (Round((x - OriginX) ScaleX + OffsetX), Round((y - OriginY)
// ScaleY + OffsetY)), closed back to its first point when Closed. A pen of
// Width covers the segments shifted by up to Width div 2 pixels along each
// axis. kOutOfReach for no points, or one point not closed.
double PolylineDistance(int32_t X, int32_t Y, std::span<const TPoint> Points, int32_t Count, int32_t OriginX,
                        int32_t OriginY, int32_t OffsetX, int32_t OffsetY, double ScaleX, double ScaleY,
                        int32_t Width, bool Closed);

// Moves (X, Y) onto the horizontal, the vertical or a 45-degree diagonal
// through the anchor, whichever it is nearest (within 30 pixels of a
// diagonal counts as the diagonal).
void SnapToAngle(int32_t AnchorX, int32_t AnchorY, int32_t& X, int32_t& Y);
