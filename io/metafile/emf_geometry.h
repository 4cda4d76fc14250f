#pragma once

// The geometry an EMF's records are played with: the affine transforms of
// GDI (row vectors, [x y 1] times the matrix), figures of lines and cubic
// curves in device space, and the curved shapes GDI draws, built as cubic
// curves so that any transform keeps them exact.

#include <cstdint>
#include <vector>

struct TEmfPoint {
    double X = 0, Y = 0;
};

struct TEmfMatrix {
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;

    TEmfPoint Apply(double X, double Y) const { return {X * M11 + Y * M21 + Dx, X * M12 + Y * M22 + Dy}; }
    // The vector (X, Y) transformed, without the translation.
    TEmfPoint ApplyVector(double X, double Y) const { return {X * M11 + Y * M21, X * M12 + Y * M22}; }
    // This transform, then B.
    TEmfMatrix Then(const TEmfMatrix& B) const;
    // No rotation nor shear: rectangles stay rectangles along the axes.
    bool AxisAligned() const { return M12 == 0 && M21 == 0; }
    bool Finite() const;
};

class TEmfPath;

// The pixels of the device the picture is drawn on, in the SVG's units:
// pixel (I, J) covers from (X0 + I StepX, Y0 + J StepY) to one step on
// along both axes. GDI rounds every point to a whole pixel of its device
// before it draws; a point of pixels (I, J) is the corner the pixel's
// rows and columns start at.
struct TEmfGrid {
    double X0 = 0, Y0 = 0, StepX = 1, StepY = 1;
    // Pixels to a unit: a point is rounded from its units times these, as
    // GDI scales a coordinate (a unit's pixels multiplied, not pixels'
    // units divided), so that a point half way rounds as GDI's does.
    double PerUnitX = 1, PerUnitY = 1;
    // The picture's pixels from (X0, Y0); none when not known.
    double Columns = 0, Rows = 0;

    // P in pixels, rounded to the nearest whole one as GDI rounds (a half
    // up).
    TEmfPoint Round(TEmfPoint P) const;
    // The point (I, J) of pixels, in the SVG's units.
    TEmfPoint At(double I, double J) const { return {X0 + I * StepX, Y0 + J * StepY}; }
    // Every point of Path rounded to whole pixels, then moved by (DX, DY)
    // pixels.
    TEmfPath Snapped(const TEmfPath& Path, double DX, double DY) const;
};

// Figures of device-space segments: a move starts a figure, a cubic takes
// three points (two controls and its end).
class TEmfPath {
public:
    enum class TOp : uint8_t { Move, Line, Cubic, Close };

    void MoveTo(TEmfPoint P);
    void LineTo(TEmfPoint P);
    void CubicTo(TEmfPoint C1, TEmfPoint C2, TEmfPoint P);
    void Close();
    bool Empty() const { return FOps.empty(); }
    void Clear();
    void Append(const TEmfPath& Other);
    // Every point moved by (DX, DY).
    TEmfPath Shifted(double DX, double DY) const;
    // Every figure closed, as a fill takes it.
    TEmfPath AllClosed() const;
    // Every figure run the other way round, from its last point.
    TEmfPath Reversed() const;
    const std::vector<TOp>& Ops() const { return FOps; }
    const std::vector<TEmfPoint>& Points() const { return FPoints; }
    // The figures as closed polygons, curves cut into short lines.
    std::vector<std::vector<TEmfPoint>> Polygons() const;

private:
    friend struct TEmfGrid;

    std::vector<TOp> FOps;
    std::vector<TEmfPoint> FPoints;
};

// The ellipse in the box (L, T)-(R, B) of logical space, through M, as a
// closed figure.
void AddEllipse(TEmfPath& Path, const TEmfMatrix& M, double L, double T, double R, double B);
// A rectangle with corners rounded by ellipses of CornerW x CornerH.
void AddRoundRect(TEmfPath& Path, const TEmfMatrix& M, double L, double T, double R, double B, double CornerW,
                  double CornerH);
// The arc of the ellipse in the box from the ray through Start to the ray
// through End, counter-clockwise on the screen unless Clockwise. The arc
// starts a figure when Join is false, else it is joined to the figure by a
// line. Returns the arc's last point, in logical space.
TEmfPoint AddArc(TEmfPath& Path, const TEmfMatrix& M, double L, double T, double R, double B, TEmfPoint Start,
                 TEmfPoint End, bool Clockwise, bool Join);
// The arc of a circle about (CX, CY) from angle Start through Sweep
// degrees (counter-clockwise on the screen when positive).
void AddAngleArc(TEmfPath& Path, const TEmfMatrix& M, double CX, double CY, double Radius, double Start,
                 double Sweep, bool Join);
