#pragma once

// Shapes for the antialiasing 2-D layer of blend_paint.h: figures made of
// lines and elliptical arcs, outlined with a pen that may be dashed and
// joins its segments, and filled (alternate rule) with a solid or hatched
// brush. The coordinate rules are blend_paint's: floating coordinates name
// pixel centres, so a line of width 1 from (2, 5) to (8, 5) covers row 5
// between the centres of columns 2 and 8, ends flat.
//
// Any finite coordinates may be given: what lies far outside the canvas is
// cut away before it reaches the rasteriser, dash patterns keep their phase
// across the cut, and nothing is drawn outside the canvas's surface.
// Coordinates beyond +-2^33 are held there; elements with a coordinate
// that is not finite are left out.

#include <cstdint>
#include <vector>

#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"

// Dash patterns in multiples of the pen width, starting with a dash at the
// start of every figure: dash 3 on 1 off, dot 1 on 1 off, dash-dot
// 3 1 1 1, dash-dot-dot 3 1 1 1 1 1.
enum TBlendDash : uint8_t { bdSolid, bdDash, bdDot, bdDashDot, bdDashDotDot };
// How a pen joins the segments of a figure: mitred (a bevel where the
// miter would reach beyond ten pen widths), bevelled, round, or mitred and
// cut flat at that length.
enum TBlendJoin : uint8_t { bjMiter, bjBevel, bjRound, bjMiterClipped };

struct TBlendPen {
    TColor Color = clBlack;
    uint8_t Alpha = 255;  // 0 draws nothing
    double Width = 1;     // below 1 (or not finite): one pixel
    TBlendDash Dash = bdSolid;
    TBlendJoin Join = bjRound;
};

// Hatches repeat every 8 pixels, aligned to the surface's pixel grid
// (device pixel (x, y), whatever the canvas origin): horizontal lines on
// rows y % 8 == 0, vertical on columns x % 8 == 0, forward diagonals
// (down to the right) where (x - y) % 8 == 0, backward diagonals (up to the
// right) where (x + y) % 8 == 0; cross and diagonal cross combine them.
enum TBlendHatch : uint8_t { bhHorizontal, bhVertical, bhForwardDiagonal, bhBackwardDiagonal, bhCross, bhDiagonalCross };

struct TBlendBrush {
    TColor Color = clWhite;
    uint8_t Alpha = 255;  // of the colour (the hatch lines when hatched)
    bool Hatched = false;
    TBlendHatch Hatch = bhHorizontal;
    TColor BackColor = clBlack;  // between the hatch lines
    uint8_t BackAlpha = 0;
};

// Figures of lines and elliptical arcs. A line or arc added to an open
// figure is joined to the figure's last point by a straight line.
class TBlendPath {
public:
    // Starts a new figure; the next element does not join the last one.
    void StartFigure();
    // Closes the current figure back to its first point; the next element
    // starts a new one.
    void CloseFigure();
    void AddLine(double X1, double Y1, double X2, double Y2);
    // The arc of the ellipse inscribed in (X, Y, Width, Height) from
    // StartAngle through SweepAngle degrees, both clockwise on the screen
    // from the positive x axis and naming true directions from the centre;
    // the sweep is held to -360..360. A negative width or height counts
    // from the other side.
    void AddArc(double X, double Y, double Width, double Height, double StartAngle, double SweepAngle);
    // Closed figures of their own.
    void AddEllipse(double X, double Y, double Width, double Height);
    void AddRectangle(double X, double Y, double Width, double Height);
    void AddPolygon(const std::vector<TPoint>& Points);
    // An open figure through the points.
    void AddLines(const std::vector<TPoint>& Points);

    bool Empty() const { return Figures.empty(); }

    struct TElement {
        bool Arc = false;
        double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  // a line's ends
        // An arc: centre, radii and parametric angles (radians, counter-
        // clockwise in y-up terms, so y = CY - RY sin t).
        double CX = 0, CY = 0, RX = 0, RY = 0, T0 = 0, T1 = 0;
    };
    struct TFigure {
        std::vector<TElement> Elements;
        bool Closed = false;
    };
    const std::vector<TFigure>& FigureList() const { return Figures; }

private:
    TFigure& OpenFigure();
    std::vector<TFigure> Figures;
    bool FigureOpen = false;
};

// Fills the path's figures by the alternate rule (each figure closed).
void FillPathBlended(TCanvas& Canvas, const TBlendPath& Path, const TBlendBrush& Brush, bool Antialias);
// Outlines the path with the pen: flat ends, the pen's joins, closed
// figures joined round their first point.
void StrokePathBlended(TCanvas& Canvas, const TBlendPath& Path, const TBlendPen& Pen, bool Antialias);
